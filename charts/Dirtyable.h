#pragma once

#include <atomic>

// A mix-in flag saying that a cached rendering is out of date. Writers on any thread set it after
// a change; the painter takes it (reads and clears at once), so no change is ever lost.
class Dirtyable
{
public:
    bool isDirty() const { return m_dirty.load(std::memory_order_acquire); }
    void setDirty(bool dirty = true) { m_dirty.store(dirty, std::memory_order_release); }
    // True when the flag was set; it is clear afterwards.
    bool takeDirty() { return m_dirty.exchange(false, std::memory_order_acq_rel); }

protected:
    Dirtyable() = default;
    ~Dirtyable() = default;

private:
    std::atomic<bool> m_dirty{false};
};
