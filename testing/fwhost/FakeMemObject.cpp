/*
 * Feeds scripted memory figures to the system's readings and shifts them as fake consumers grow or
 * shrink. A consumer's interface calls pass through Enter, which records them and decides on
 * failure; only then are figures read or changed. Size changes go on to MoveTo, which reports the
 * difference to ScriptedMemoryStatus, and Fill shows it at the next reading. Each object guards
 * its figures with its own mutex. The status is held by plain pointer, so it must outlive the size
 * changes of its consumers.
 */
#include "testing/fwhost/FakeMemObject.h"

#include <atomic>
#include <utility>

#include "platform/win32/Thread.h"

// ---- ScriptedMemoryStatus ------------------------------------------------------------------

ScriptedMemoryStatus::ScriptedMemoryStatus()
{
    // The source keeps a pointer to this object, which therefore must stay in place until the
    // destructor puts the former source back. Nested instances have to end in reverse order.
    previous_ = win32::SetMemoryReadingsSource([this](win32::MemoryReadings& readings) { return Fill(readings); });
}

ScriptedMemoryStatus::~ScriptedMemoryStatus()
{
    win32::SetMemoryReadingsSource(std::move(previous_));
}

void ScriptedMemoryStatus::Set(uint64_t memTotal, uint64_t memAvailable, uint64_t swapTotal, uint64_t swapFree)
{
    std::lock_guard<std::mutex> guard(lock_);
    memTotal_ = memTotal;
    memAvailable_ = memAvailable;
    swapTotal_ = swapTotal;
    swapFree_ = swapFree;
}

void ScriptedMemoryStatus::SetAddressSpace(uint64_t limit, uint64_t mapped)
{
    std::lock_guard<std::mutex> guard(lock_);
    addressLimit_ = limit;
    mapped_ = mapped;
}

void ScriptedMemoryStatus::Give(int64_t megabytes)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Signed, so that taking more than is left shows as negative and ends at 0: 1000 available and
    // -1200 give 0, not a huge number.
    const int64_t next = static_cast<int64_t>(memAvailable_) + megabytes;
    memAvailable_ = next < 0 ? 0 : static_cast<uint64_t>(next);
}

uint64_t ScriptedMemoryStatus::Available() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return memAvailable_;
}

int ScriptedMemoryStatus::Readings() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return readings_;
}

bool ScriptedMemoryStatus::Fill(win32::MemoryReadings& readings)
{
    std::lock_guard<std::mutex> guard(lock_);
    ++readings_;
    auto kb = [](uint64_t mb) { return std::to_string(mb * 1024); };
    // Written as the text of /proc/meminfo, in kB: 4000 megabytes become 4096000. Free and
    // available memory show the same figure.
    readings.meminfo = "MemTotal:       " + kb(memTotal_) + " kB\nMemFree:        " + kb(memAvailable_) +
                       " kB\nMemAvailable:   " + kb(memAvailable_) + " kB\nSwapTotal:      " + kb(swapTotal_) +
                       " kB\nSwapFree:       " + kb(swapFree_) + " kB\n";
    readings.pageSize = 4096;
    // The size is in pages: 256 pages of 4096 bytes make one megabyte.
    readings.statm = std::to_string(mapped_ * 256) + " 0 0 0 0 0 0\n";
    readings.addressSpaceLimit = addressLimit_ ? addressLimit_ << 20 : UINT64_MAX;
    return true;
}

// ---- FakeMemObject -------------------------------------------------------------------------

CComPtr<FakeMemObject> FakeMemObject::Make(_EPriorityLevel priority, UINT amount, UINT low, UINT maximum,
                                           ScriptedMemoryStatus* status)
{
    CComObject<FakeMemObject>* made = nullptr;
    CComObject<FakeMemObject>::CreateInstance(&made);
    CComPtr<FakeMemObject> held(made);
    held->SetFigures(priority, amount, low, maximum);
    held->status_ = status;
    return held;
}

HRESULT FakeMemObject::Enter(const char* method, UINT argument)
{
    std::lock_guard<std::mutex> guard(lock_);
    static std::atomic<uint64_t> sequence{0};
    // The counter is shared by all the fakes, each of which has its own lock, hence the atomic; it
    // lets a test order calls across several consumers. The call is recorded before the failure
    // check, so failed calls show too.
    calls_.push_back({method, argument, GetCurrentThreadId(), ++sequence});
    if (failing == method) {
        SetError(failError, __LINE__, "FakeMemObject.cpp");
        return E_FAIL;
    }
    return S_OK;
}

void FakeMemObject::MoveTo(UINT amount)
{
    int64_t given;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Widened before subtracting, as UINT would wrap: going from 300 to 250 gives back 50,
        // from 250 to 300 gives -50.
        given = static_cast<int64_t>(amount_) - static_cast<int64_t>(amount);
        amount_ = amount;
    }
    if (status_)
        status_->Give(given);
    // Runs with the lock released, since the callback may come back into this object and the mutex
    // cannot be taken twice by one thread.
    if (onChange)
        onChange();
}

HRESULT FakeMemObject::GetPriority(_EPriorityLevel* u_pePriority)
{
    // The figure goes by reference, so Answer reads it under the lock, after Enter has let the
    // call pass.
    return Answer("GetPriority", u_pePriority, priority_);
}

HRESULT FakeMemObject::SetPriority(_EPriorityLevel u_ePriority)
{
    HRESULT hr = Enter("SetPriority", static_cast<UINT>(u_ePriority));
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> guard(lock_);
        priority_ = u_ePriority;
    }
    return hr;
}

HRESULT FakeMemObject::GetMaxMemDemand(UINT* u_puiMegaBytes)
{
    return Answer("GetMaxMemDemand", u_puiMegaBytes, maximum_);
}

HRESULT FakeMemObject::GetLowMemDemand(UINT* u_puiMegaBytes)
{
    return Answer("GetLowMemDemand", u_puiMegaBytes, low_);
}

HRESULT FakeMemObject::GetMemoryAmount(UINT* u_puiMegaBytes)
{
    return Answer("GetMemoryAmount", u_puiMegaBytes, amount_);
}

HRESULT FakeMemObject::ChangeToLowMemDemand()
{
    HRESULT hr = Enter("ChangeToLowMemDemand");
    if (SUCCEEDED(hr)) {
        UINT low;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Copied out so that the lock is free again when MoveTo takes it.
            low = low_;
        }
        MoveTo(low);
    }
    return hr;
}

HRESULT FakeMemObject::UpdateMemoryDemand(UINT u_uiMegaBytes)
{
    HRESULT hr = Enter("UpdateMemoryDemand", u_uiMegaBytes);
    if (SUCCEEDED(hr))
        MoveTo(u_uiMegaBytes);
    return hr;
}

_MemoryObject FakeMemObject::Record(ULONG id)
{
    std::lock_guard<std::mutex> guard(lock_);
    return _MemoryObject{this, id, priority_, amount_, low_};
}

std::vector<FakeMemObject::Call> FakeMemObject::Calls() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<std::string> FakeMemObject::CallNames() const
{
    std::vector<std::string> names;
    // Calls returns a copy taken under the lock, so calls arriving meanwhile cannot disturb the
    // loop.
    for (const Call& call : Calls())
        names.push_back(call.method == "UpdateMemoryDemand" ? call.method + "(" + std::to_string(call.argument) + ")"
                                                            : call.method);
    return names;
}

void FakeMemObject::ClearCalls()
{
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}

void FakeMemObject::SetFigures(_EPriorityLevel priority, UINT amount, UINT low, UINT maximum)
{
    // Sets the figures together under one lock, so Record cannot see a mix; neither the status nor
    // onChange hears of it, unlike MoveTo.
    std::lock_guard<std::mutex> guard(lock_);
    priority_ = priority;
    amount_ = amount;
    low_ = low;
    maximum_ = maximum;
}

UINT FakeMemObject::Amount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return amount_;
}
