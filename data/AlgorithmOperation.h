#pragma once

#include "data/PlatformExport.h"

#include <QObject>

#include <atomic>
#include <mutex>

// A cancellable computation: start() runs run() in the calling thread (normally a pool thread),
// stop() may come from any thread and is noticed at the next processEvents() checkpoint.
// finished() is emitted exactly once per start(), after the running flag is cleared and before
// the run lock is released, so wait() covers both. Runs of one object are serialised; a start()
// supersedes the run before it, which ends at its next checkpoint.
class PLATFORM_EXPORT AlgorithmOperation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setComputationProgress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY started)
public:
    explicit AlgorithmOperation(QObject* parent = nullptr);
    ~AlgorithmOperation() override;

    virtual double progress() const;
    bool isRunning() const;

signals:
    void started();
    void stopped();
    void progressChanged(double d);
    void finished();

public slots:
    void start();
    void stop();
    void wait();
    void stopAndWait();

protected slots:
    virtual void onStarted();
    virtual void onStopped();
    virtual void setComputationProgress(double p);
    // Throws AlgorithmOperationStopped once stop() was called; runs no event loop.
    virtual void processEvents();

protected:
    virtual void run() = 0;

private:
    // Written by the computing thread and by whoever sets it between runs: atomic.
    std::atomic<double> m_progress{0.0};
    // The running flag (lowest bit) and the number of start() calls (the bits above it) in one
    // word, so that a run's end can clear the flag only if no newer start() has set it since.
    static constexpr quint64 runningBit = 1;
    static constexpr quint64 generationStep = 2;
    std::atomic<quint64> m_state{0};
    std::mutex m_runMutex;       // held for the whole of one computation
    quint64 m_runGeneration = 0; // guarded by m_runMutex: the state of the run holding it, flag cleared
};
