#include "data/Runnable.h"

Runnable::Runnable(std::function<void()> function, bool autoDelete)
    : m_function(std::move(function))
{
    setAutoDelete(autoDelete);
}

Runnable::~Runnable()
{
    std::lock_guard<std::mutex> waitForRun(m_runMutex);
}

void Runnable::run()
{
    // finished() is emitted under the lock, so the destructor's wait covers it too.
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_function();
    emit finished();
}
