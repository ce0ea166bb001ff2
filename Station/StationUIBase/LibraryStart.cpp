// The start of a station library.
#include "Station/StationUIBase/LibraryStart.h"

#include <type_traits>

#include "Station/StationUIBase/RegistryKey.h"

namespace station_ui_base {

// Libraries end it from the destructor of a static object of theirs, in any order.
static_assert(std::is_trivially_destructible_v<LibraryStart>);

// Plain writes without a lock, so this must come before the first Start; work set later is never
// run, because the once flag is already used up, even by a null start.
void LibraryStart::SetWork(StartWork start, EndWork end)
{
    start_ = start;
    end_ = end;
}

void LibraryStart::Enter()
{
    Start();
    KeyApplication();
}

void LibraryStart::Start()
{
    // Pairs with the release store below: a thread that reads true also sees endDue_ and whatever
    // the start work wrote.
    if (startDone_.load(std::memory_order_acquire))
        return;
    std::call_once(started_, [this] {
        if (start_ == nullptr)
            return;
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        endDue_ = start_();
    });
    // Skipped when the start work throws; call_once then leaves its flag unset, and the next call
    // tries again.
    startDone_.store(true, std::memory_order_release);
}

void LibraryStart::KeyApplication()
{
    if (registryKey_ == nullptr)
        return;
    CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp;
    if (app == keyedApplication_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(keyMutex_);
    // Another thread may have keyed the same object while this one waited for the mutex.
    if (app == keyedApplication_.load(std::memory_order_relaxed))
        return;
    InitRegistryKey(registryKey_);
    keyedApplication_.store(app, std::memory_order_release);
}

void LibraryStart::NoteApplicationKeyed()
{
    std::lock_guard<std::mutex> lock(keyMutex_);
    keyedApplication_.store(AfxGetAppModuleState()->m_pCurrentWinApp, std::memory_order_release);
}

void LibraryStart::End()
{
    // endDue_ stays false when no start ran or the start returned false.
    if (!endDue_ || end_ == nullptr)
        return;
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    end_();
}

}  // namespace station_ui_base
