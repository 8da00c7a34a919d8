#pragma once

#include "data/PlatformExport.h"
#include "plugin/FactoryInfo.h"
#include "plugin/IIterateableConst.h"
#include "plugin/Singleton.h"

#include <QVector>

namespace nodeweft {

// The registry of node types that the toolkits offer, in registration order; one per process,
// shared by the host and every plug-in. Not locked: registration and reading happen on the GUI
// thread.
class PLATFORM_EXPORT AbstractMetaNode : public Singleton<AbstractMetaNode>, public IIterateableConst<FactoryInfo>
{
public:
    void clear();
    // Enters a type unless one of exactly this name is present already.
    void add(const QString& name, AbstractNodeFactory* factory, const QString& category, const QString& title,
             const QString& description, Toolkit* toolkit);

    qint64 count() const override;
    FactoryInfo value(qint64 index) const override;

private:
    friend class Singleton<AbstractMetaNode>;
    AbstractMetaNode() = default;

    QVector<FactoryInfo> m_entries;
};

} // namespace nodeweft

// Defined in the platform library only, so that no plug-in inlines a registry of its own.
template <>
PLATFORM_EXPORT nodeweft::AbstractMetaNode& Singleton<nodeweft::AbstractMetaNode>::instance();
