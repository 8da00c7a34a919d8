#include "data/Runnable.h"

Runnable::Runnable(std::function<void()> function, bool autoDelete)
    : m_function(std::move(function))
{
    setAutoDelete(autoDelete);
    m_published.store(true, std::memory_order_release);
}

Runnable::~Runnable()
{
    std::lock_guard<std::mutex> waitForRun(m_runMutex);
}

void Runnable::run()
{
    // Pairs with the constructor: whatever the creating thread set up is visible here, also to
    // tools that cannot see the thread pool's own locking.
    m_published.load(std::memory_order_acquire);
    // finished() is part of the run: emitted outside the lock, it could reach an object that a
    // destructor waiting for the lock has already torn down.
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_function();
    emit finished();
}
