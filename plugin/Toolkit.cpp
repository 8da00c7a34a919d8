/*
 * Base of every toolkit: holds the availability flag and signals only real changes to it, and
 * copies the shared node registry into a vector on request.
 */
#include "plugin/Toolkit.h"

#include "plugin/AbstractMetaNode.h"

Toolkit::Toolkit(QObject* parent)
    : QObject(parent)
{
}

QString Toolkit::versionString()
{
    return QStringLiteral("201810.00");
}

int Toolkit::versionNumber()
{
    return 20181000;
}

bool Toolkit::isAvailable()
{
    return m_available;
}

void Toolkit::setAvailable(bool available)
{
    // Setting the value it already has returns here, so availableChanged never fires without a
    // change.
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged(available);
}

QVector<nodeweft::FactoryInfo> Toolkit::nodeFactories()
{
    const nodeweft::AbstractMetaNode& registry = nodeweft::AbstractMetaNode::instance();
    QVector<nodeweft::FactoryInfo> factories;
    factories.reserve(static_cast<int>(registry.count()));
    for (qint64 i = 0; i < registry.count(); ++i)
        factories.append(registry.value(i));
    return factories;
}
