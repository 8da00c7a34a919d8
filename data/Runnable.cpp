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
    // finished() is part of the run: emitted outside the lock, it could reach an object that a
    // destructor waiting for the lock has already torn down.
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_function();
    emit finished();
}
