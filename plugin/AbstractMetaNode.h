#pragma once

#include "plugin/FactoryInfo.h"
#include "plugin/IIterateableConst.h"
#include "plugin/Singleton.h"

#include <QVector>

namespace nodeweft {

// The registry of node types that this library's toolkit offers, in registration order. Not
// locked: registration and reading happen on the GUI thread.
class AbstractMetaNode : public Singleton<AbstractMetaNode>, public IIterateableConst<FactoryInfo>
{
public:
    void clear();
    // Enters a type unless one of exactly this name is present already.
    void add(const QString& name, AbstractNodeFactory* factory, const QString& category,
             const QString& title, const QString& description, Toolkit* toolkit);

    qint64 count() const override;
    FactoryInfo value(qint64 index) const override;

private:
    friend class Singleton<AbstractMetaNode>;
    AbstractMetaNode() = default;

    QVector<FactoryInfo> m_entries;
};

} // namespace nodeweft
