#pragma once

#include "data/PlatformExport.h"

#include <functional>
#include <utility>

// Runs its function once when it goes out of scope, also during stack unwinding.
class PLATFORM_EXPORT ScopeDestroyTrigger
{
public:
    explicit ScopeDestroyTrigger(std::function<void()> function)
        : m_function(std::move(function))
    {
    }
    virtual ~ScopeDestroyTrigger() noexcept(false) { m_function(); }

    ScopeDestroyTrigger(const ScopeDestroyTrigger&) = delete;
    ScopeDestroyTrigger& operator=(const ScopeDestroyTrigger&) = delete;

private:
    std::function<void()> m_function;
};
