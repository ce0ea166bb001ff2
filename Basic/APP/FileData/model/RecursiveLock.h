// CRecursiveLock: a recursive mutex that knows how deep the calling thread holds it, so that a
// caller about to wait can tell whether an outer call of its own would keep the lock through the
// wait (and then fail instead of waiting for ever), and can leave a lock held once for the wait.
//
// Threads: any; Unlock only by the holding thread.
#pragma once

#include <atomic>
#include <cstdint>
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

    // Lock without waiting; false when another thread holds the lock.
    bool TryLock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        if (!m_mutex.try_lock()) {
            return false;
        }
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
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

// CLookupLock: the lock under which a model's readers look up a cached line without the package
// lock. Any number of readers share it; a writer (who holds the package lock, so there is one at a
// time) changes the block table, the blocks' lines and the entries' flags with no reader inside.
// A reader never waits here: while a writer holds or wants the lock, TryEnterShared fails and the
// reader takes the package lock's slow road instead, on which the writer is already excluded.
//
// Threads: any. Writers only with the package lock held; never nested in a shared section.
class CLookupLock {
public:
    bool TryEnterShared()
    {
        if (m_state.fetch_add(1, std::memory_order_acquire) & kWriter) {
            m_state.fetch_sub(1, std::memory_order_release);
            return false;
        }
        return true;
    }
    void LeaveShared() { m_state.fetch_sub(1, std::memory_order_release); }

    // Recursive for the thread that holds it, so that a writer may call another writer.
    void EnterExclusive()
    {
        if (m_writer.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            ++m_depth;
            return;
        }
        m_state.fetch_or(kWriter, std::memory_order_acq_rel);
        // Readers inside leave after a few instructions; new ones turn back.
        while ((m_state.load(std::memory_order_acquire) & ~kWriter) != 0) {
            std::this_thread::yield();
        }
        m_writer.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_depth = 1;
    }
    void LeaveExclusive()
    {
        if (--m_depth == 0) {
            m_writer.store(std::thread::id(), std::memory_order_relaxed);
            m_state.fetch_and(~kWriter, std::memory_order_release);
        }
    }

private:
    static constexpr uint32_t kWriter = 0x80000000u;
    std::atomic<uint32_t> m_state{0};  // readers inside, plus kWriter while a writer holds it
    std::atomic<std::thread::id> m_writer{};
    unsigned m_depth = 0;  // the writer's only
};

// Holds a CLookupLock exclusively for a scope.
class CLookupWriteGuard {
public:
    explicit CLookupWriteGuard(CLookupLock& lock) : m_lock(lock) { m_lock.EnterExclusive(); }
    ~CLookupWriteGuard() { m_lock.LeaveExclusive(); }
    CLookupWriteGuard(const CLookupWriteGuard&) = delete;
    CLookupWriteGuard& operator=(const CLookupWriteGuard&) = delete;

private:
    CLookupLock& m_lock;
};
