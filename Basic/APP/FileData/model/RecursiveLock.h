// CRecursiveLock: a recursive mutex that knows how deep the calling thread holds it, so that a
// caller about to wait can tell whether an outer call of its own would keep the lock through the
// wait (and then fail instead of waiting for ever), and can leave a lock held once for the wait.
//
// Threads: any; Unlock only by the holding thread.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class CRecursiveLock {
public:
    void Lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        m_mutex.lock();
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void Unlock()
    {
        if (--m_depth == 0) {
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
            m_mutex.unlock();
        }
    }

    // How many times the calling thread holds the lock (0 when it does not).
    unsigned DepthOfThisThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id() ? m_depth : 0;
    }
    bool HeldByThisThread() const { return DepthOfThisThread() != 0; }

private:
    std::mutex m_mutex;
    // Only the holder stores its own id here, so a thread reading its own id is the holder.
    std::atomic<std::thread::id> m_owner{};
    unsigned m_depth = 0;  // read and written by the holder only
};

// Holds a CRecursiveLock for a scope; null holds nothing.
class CRecursiveLockGuard {
public:
    explicit CRecursiveLockGuard(CRecursiveLock* lock) : m_pLock(lock)
    {
        if (m_pLock) {
            m_pLock->Lock();
        }
    }
    ~CRecursiveLockGuard() { Unlock(); }
    CRecursiveLockGuard(const CRecursiveLockGuard&) = delete;
    CRecursiveLockGuard& operator=(const CRecursiveLockGuard&) = delete;

    void Unlock()
    {
        if (m_pLock) {
            m_pLock->Unlock();
            m_pLock = nullptr;
        }
    }

private:
    CRecursiveLock* m_pLock;
};
