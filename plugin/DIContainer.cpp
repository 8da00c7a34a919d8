/*
 * Looks up services by interface name in a map of entries, inserting empty ones on request.
 */
#include "plugin/DIContainer.h"

#include <stdexcept>

void* DIContainer::Entry::service() const
{
    if (!object)
        throw std::logic_error("No service.");
    return object;
}

DIContainer::Entry& DIContainer::entry(const std::string& name, bool create)
{
    auto it = m_entries.find(name);
    if (it != m_entries.end())
        return it->second;
    if (!create)
        throw std::runtime_error("No interface '" + name + "' was registered.");
    // Inserted empty, then found again; the back pointer to this container is set only after
    // insertion.
    m_entries.emplace(name, Entry{});
    it = m_entries.find(name);
    if (it == m_entries.end())
        throw std::runtime_error("Can not insert interface '" + name + "'.");
    it->second.container = this;
    return it->second;
}

DIContainer* defaultContainer()
{
    // Created on the first call and shared by every caller after it.
    static DIContainer container;
    return &container;
}
