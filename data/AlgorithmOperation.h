#pragma once

#include "data/PlatformExport.h"

#include <QObject>

#include <atomic>
#include <mutex>

// A cancellable computation: start() runs run() in the calling thread (normally a pool thread),
// stop() may come from any thread and is noticed at the next processEvents() checkpoint.
// finished() is emitted exactly once per start(), after the running flag is cleared.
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
    // Written by the computing thread and, through the queued onStarted(), by the operation's
    // own thread: atomic so that both may write it.
    std::atomic<double> m_progress{0.0};
    std::atomic<bool> m_running{false};
    std::mutex m_runMutex; // held for the whole of one computation
};
