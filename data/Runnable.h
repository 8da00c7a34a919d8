#pragma once

#include "data/PlatformExport.h"

#include <QObject>
#include <QRunnable>

#include <atomic>
#include <functional>
#include <mutex>

// Carries a function to the Qt thread pool. Its destructor waits for a run in progress, so the
// object is never torn down while its function runs.
class PLATFORM_EXPORT Runnable : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit Runnable(std::function<void()> function, bool autoDelete = true);
    ~Runnable() override;

    void run() override;

signals:
    // Emitted at the end of run(), still within it: a receiver connected directly must not
    // delete the runnable (its destructor would wait for this very run).
    void finished();

private:
    std::function<void()> m_function;
    std::mutex m_runMutex;                // held for the whole of run()
    std::atomic<bool> m_published{false}; // set last by the constructor
};
