/*
 * Helpers behind the node base: builders of the maps a description is made of, a combo-box refill
 * that keeps the selection, and a progress throttle whose clock a test may swap before reports
 * pass on to Node.
 */
#include "nodegraph/CommonNode.h"

#include "data/MetadataTable.h"

#include <QComboBox>

#include <chrono>

CommonNode::CommonNode()
    : m_lastProgressTicks(systemTicks())
{
}

CommonNode::~CommonNode() = default;

qint64 CommonNode::systemTicks()
{
    using Ticks = std::chrono::duration<qint64, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void CommonNode::setTickSource(TickSource source)
{
    // A null source falls back to the system clock, so m_ticks is never null when
    // setComputationProgress calls it.
    m_ticks = source ? source : &systemTicks;
    m_lastProgressTicks.store(m_ticks());
}

QVariantMap CommonNode::portInfo(QString name, QString description)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("description"), description}};
}

QVariantMap CommonNode::shownProperty(QString name, QString title, QVariant value, QString placeholder)
{
    QVariantMap property{
        {QStringLiteral("name"), name}, {QStringLiteral("title"), title}, {QStringLiteral("value"), value}};
    if (!placeholder.isEmpty())
        property.insert(QStringLiteral("placeholder"), placeholder);
    return property;
}

QVariantMap CommonNode::hiddenProperty(QString name, QVariant value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}, {QStringLiteral("visible"), false}};
}

void CommonNode::fillComboBox(QComboBox* box, Matrix dataset, QVector<QString> extra)
{
    if (!box)
        return;
    // Blocked so that clearing and refilling emit no change signals for the passing selections.
    box->blockSignals(true);
    const QString current = box->currentText();
    box->clear();
    if (!dataset.isNull()) {
        const MetadataTable& metadata = dataset.metadata();
        // The count is read on every pass: another thread may append a column meanwhile.
        for (int column = 0; column < metadata.columnCount(); ++column)
            box->addItem(metadata.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    for (const QString& text : qAsConst(extra))
        box->addItem(text);
    // When no item has the old text, a non-editable box stays on whatever the refill left
    // selected.
    box->setCurrentText(current);
    box->blockSignals(false);
}

void CommonNode::setComputationProgress(double p)
{
    const qint64 now = m_ticks();
    if (p != 0.0 && p != 1.0) {
        // A system clock set back must not silence the reports until it catches up again.
        const qint64 elapsed = now - m_lastProgressTicks.load();
        // With 500000 ticks (50 ms): a report 300000 ticks after the last accepted one is dropped,
        // one at exactly 500000 too, and one at 500001 passes.
        if (elapsed >= 0 && elapsed <= progressInterval)
            return;
    }
    // Only accepted reports, 0.0 and 1.0 included, move the reference time.
    m_lastProgressTicks.store(now);
    Node::setComputationProgress(p);
}

bool CommonNode::processEvents(bool nothrow)
{
    if (isRunning() && !isDisabled())
        return true;
    if (nothrow)
        return false;
    throw new ComputationAborted;
}
