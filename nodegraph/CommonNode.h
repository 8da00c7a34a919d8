#pragma once

#include "data/ComputationAborted.h"
#include "data/Matrix.h"
#include "data/PlatformExport.h"
#include "nodegraph/Node.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <atomic>
#include <utility>

class QComboBox;

// The base of this library's concrete nodes: adds the cancellation checkpoint, a progress
// throttle that keeps a fast computation from flooding the GUI thread, and the builders of the
// port information maps and property records a node's description is made of.
class PLATFORM_EXPORT CommonNode : public nodeweft::Node
{
    Q_OBJECT
public:
    // Ticks of 100 ns.
    using TickSource = qint64 (*)();

    CommonNode();
    ~CommonNode() override;

    static QVariantMap portInfo(QString name, QString description);
    // "placeholder" is present only when not empty.
    static QVariantMap shownProperty(QString name, QString title, QVariant value, QString placeholder);
    static QVariantMap hiddenProperty(QString name, QVariant value);

    // Refills `box` with the dataset's metadata column names and then `extra`, keeping the
    // current text when an item still has it. Emits nothing; the box's signals end unblocked.
    static void fillComboBox(QComboBox* box, Matrix dataset, QVector<QString> extra);

    // Runs `work`. An abort raised by a checkpoint inside it ends it quietly: the thrown object
    // is freed here and false returned. Anything else thrown passes through.
    template <typename F>
    static bool runAbortable(F&& work)
    {
        try {
            std::forward<F>(work)();
            return true;
        } catch (ComputationAborted* aborted) {
            delete aborted;
            return false;
        }
    }

    // The system clock since the epoch, in ticks of 100 ns.
    static qint64 systemTicks();

    // Overrides of Node's slots, not slots of their own: the host reaches them through Node's
    // meta-object, and CommonNode adds no methods to it.

    // Intermediate reports closer than 50 ms to the last accepted one are dropped; 0.0 and 1.0
    // always pass, so the start and the end of a computation always reach the host.
    void setComputationProgress(double p) override;
    // Throws a new ComputationAborted (by pointer; the catcher owns it, see runAbortable) once
    // the node is no longer running or is disabled, unless `nothrow`. Runs no event loop.
    bool processEvents(bool nothrow = false) override;

protected:
    // Lets a test drive the throttle with its own clock; resets the last-progress time to it.
    void setTickSource(TickSource source);

private:
    static constexpr qint64 progressInterval = 500000; // 50 ms in ticks

    TickSource m_ticks = &systemTicks;
    // Only the reporting thread uses it, but that thread may change between computations.
    std::atomic<qint64> m_lastProgressTicks;
};
