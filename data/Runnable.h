#pragma once

#include "data/PlatformExport.h"

#include <QObject>
#include <QRunnable>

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
    void finished();

private:
    std::function<void()> m_function;
    std::mutex m_runMutex; // held for the whole of run()
};
