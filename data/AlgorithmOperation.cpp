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
    return m_running.load();
}

void AlgorithmOperation::start()
{
    m_running.exchange(true);
    emit started();
    std::lock_guard<std::mutex> lock(m_runMutex);
    // Declared after the lock, so it fires before the unlock on both exits: once wait() returns,
    // this run no longer touches the object, and its "not running" cannot cancel a later start().
    ScopeDestroyTrigger done([this] {
        m_running.exchange(false);
        emit finished();
    });
    run();
}

void AlgorithmOperation::stop()
{
    m_running.exchange(false);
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
    if (!m_running.load())
        throw AlgorithmOperationStopped(QString());
}
