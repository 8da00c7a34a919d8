#include "data/AlgorithmOperation.h"

#include "data/AlgorithmOperationStopped.h"
#include "data/ScopeDestroyTrigger.h"

#include <cmath>

AlgorithmOperation::AlgorithmOperation(QObject* parent)
    : QObject(parent)
{
    // Direct: the reset to 0 happens inside start(), on the computing thread, before any report
    // of the run. Queued to the operation's thread it could arrive after the run had finished
    // and overwrite its final progress.
    connect(this, &AlgorithmOperation::started, this, &AlgorithmOperation::onStarted, Qt::DirectConnection);
    connect(this, &AlgorithmOperation::stopped, this, &AlgorithmOperation::onStopped);
}

AlgorithmOperation::~AlgorithmOperation() = default;

double AlgorithmOperation::progress() const
{
    return m_progress.load();
}

bool AlgorithmOperation::isRunning() const
{
    return (m_state.load() & runningBit) != 0;
}

void AlgorithmOperation::start()
{
    // A new generation with the running bit set: an older run still waiting for the lock or
    // still computing is superseded and ends at its next checkpoint.
    quint64 state = m_state.load();
    quint64 begun;
    do {
        begun = (state & ~runningBit) + generationStep + runningBit;
    } while (!m_state.compare_exchange_weak(state, begun));
    emit started();
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_runGeneration = begun & ~runningBit;
    // Declared after the lock, so it fires before the unlock on both exits: once wait() returns,
    // this run no longer touches the object. It clears the running bit only while no newer
    // start() came in, so a finished run never cancels its successor.
    ScopeDestroyTrigger done([this] {
        quint64 current = m_state.load();
        while ((current & ~runningBit) == m_runGeneration
               && !m_state.compare_exchange_weak(current, current & ~runningBit)) {
        }
        emit finished();
    });
    run();
}

void AlgorithmOperation::stop()
{
    m_state.fetch_and(~runningBit);
}

void AlgorithmOperation::wait()
{
    std::lock_guard<std::mutex> lock(m_runMutex);
}

void AlgorithmOperation::stopAndWait()
{
    stop();
    wait();
}

void AlgorithmOperation::onStarted()
{
    setComputationProgress(0.0);
}

void AlgorithmOperation::onStopped()
{
    setComputationProgress(0.0);
}

void AlgorithmOperation::setComputationProgress(double p)
{
    const double previous = m_progress.exchange(p);
    // NaN compares unequal to everything, so a NaN on either side counts as a change.
    if (!(previous == p))
        emit progressChanged(p);
}

void AlgorithmOperation::processEvents()
{
    // Called by the run itself, so m_runGeneration is this run's.
    if (m_state.load() != (m_runGeneration | runningBit))
        throw AlgorithmOperationStopped(QString());
}
