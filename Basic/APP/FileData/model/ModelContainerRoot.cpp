/*
 * Counts references to a package and lets readers sleep until some line is released.
 * BeginWaitForRelease supplies the counter value that WaitForRelease compares against, and
 * EndWaitForRelease must balance each Begin, or later releases keep paying for a wake-up.
 */
#include "Basic/APP/FileData/model/ModelContainerRoot.h"

#include "platform/com/HResult.h"

ULONG CModelContainerRoot::ReleasePackage()
{
    // Kept in a local because OnFinalRelease may delete this object, after which the member can't
    // be read.
    const ULONG count = --m_ulRefCount;
    if (count == 0) {
        OnFinalRelease();
    }
    return count;
}

HRESULT CModelContainerRoot::QueryPackageInterface(REFIID, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint64_t CModelContainerRoot::BeginWaitForRelease()
{
    m_inWaiters.fetch_add(1, std::memory_order_seq_cst);
    return m_ui64ReleaseCounter.load(std::memory_order_seq_cst);
}

uint64_t CModelContainerRoot::WaitForRelease(uint64_t seen)
{
    std::unique_lock<std::mutex> lock(m_releaseMutex);
    // If seen is 5 and a release has already made the counter 6, this returns 6 without sleeping;
    // a spurious wake-up at 5 sleeps again.
    m_released.wait(lock, [&] { return m_ui64ReleaseCounter.load(std::memory_order_seq_cst) != seen; });
    return m_ui64ReleaseCounter.load(std::memory_order_seq_cst);
}

void CModelContainerRoot::EndWaitForRelease()
{
    m_inWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void CModelContainerRoot::NotifyLineReleased()
{
    m_ui64ReleaseCounter.fetch_add(1, std::memory_order_seq_cst);
    if (m_inWaiters.load(std::memory_order_seq_cst) != 0) {
        // Taking the mutex orders the notification after any waiter's look at the counter.
        { std::lock_guard<std::mutex> lock(m_releaseMutex); }
        // The counter doesn't tell which line was freed, so every waiter wakes.
        m_released.notify_all();
    }
}

void CModelContainerRoot::NotifyLineReleasedToWaiters()
{
    if (m_inWaiters.load(std::memory_order_seq_cst) != 0) {
        NotifyLineReleased();
    }
}
