#include "plugin/AbstractMetaNode.h"

namespace nodeweft {

void AbstractMetaNode::clear()
{
    // Keeps the capacity; the factories stay alive, they are never freed.
    m_entries.resize(0);
}

void AbstractMetaNode::add(const QString& name, AbstractNodeFactory* factory, const QString& category,
                           const QString& title, const QString& description, Toolkit* toolkit)
{
    // Factories live for the whole process, entered or not and also after clear(). This list
    // is never freed (not even at exit), so they stay reachable and out of leak reports.
    static auto* const factories = new QVector<AbstractNodeFactory*>();
    if (factory && !factories->contains(factory))
        factories->append(factory);
    for (const FactoryInfo& entry : qAsConst(m_entries)) {
        if (entry.name == name)
            return;
    }
    m_entries.append(FactoryInfo(name, factory, category, title, description, toolkit));
}

qint64 AbstractMetaNode::count() const
{
    return m_entries.size();
}

FactoryInfo AbstractMetaNode::value(qint64 index) const
{
    return m_entries.at(static_cast<int>(index));
}

} // namespace nodeweft

template <>
nodeweft::AbstractMetaNode& Singleton<nodeweft::AbstractMetaNode>::instance()
{
    static nodeweft::AbstractMetaNode registry;
    return registry;
}
