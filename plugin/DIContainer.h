#pragma once

#include "data/PlatformExport.h"
#include "plugin/static_string.h"

#include <map>
#include <string>

// Shared services by interface name: the host registers objects, nodes and widgets look them
// up by type without linking to them. Holds plain pointers; owns neither services nor itself.
class PLATFORM_EXPORT DIContainer
{
public:
    struct Entry
    {
        DIContainer* container = nullptr;
        void* reserved = nullptr; // the host's word; zero in every entry made here
        void* object = nullptr;   // the registered service, null until the host sets it

        // The service; throws std::logic_error "No service." while none is registered.
        void* service() const;
    };

    // The entry of an interface name. A missing name throws std::runtime_error, or is inserted
    // empty when create is true.
    Entry& entry(const std::string& name, bool create);

    template <typename T>
    T* get()
    {
        return static_cast<T*>(entry(type_name<T>(), false).service());
    }

private:
    std::map<std::string, Entry> m_entries;
};

// The process-wide container that widgets fall back on; empty unless a host fills it.
PLATFORM_EXPORT DIContainer* defaultContainer();
