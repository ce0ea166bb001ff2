// The memory manager: budgets, the two passes that make consumers give memory back, and the
// reorganisation that lets them grow again.
#include "Basic/APP/memoryhub/MemMgr.h"

#include <algorithm>
#include <exception>

#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/allocators/LargeAllocator.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Clock.h"
#include "platform/win32/MemoryStatus.h"

// One registered consumer. The figures are the manager's copies, read and written under the
// lock; `removed` tells a walk that holds the entry that it has left the list.
struct CMemMgr::Entry {
    // Unique in the list: AddMemObject ignores a second registration of the same id. The passes
    // also use it to leave the requester itself out.
    ULONG id = 0;
    // The first sort key. Numerically smaller levels come first in the list.
    _EPriorityLevel prio = PriorityLevel_High;
    // Megabytes, like every figure compared with the budget. `low` is the floor that the consumer
    // asks to keep.
    UINT amount = 0;
    UINT low = 0;
    bool removed = false;
    // The consumer: registered in the Global Interface Table (which holds the counted
    // reference) so that every apartment calls it through a pointer valid there; held directly
    // only when the table refuses it.
    DWORD cookie = 0;
    CComPtr<IMemObject> direct;
};

namespace {

// An entry is shrunk only when its level is numerically greater than this one, so consumers at
// PriorityLevel_High itself are never asked to give memory back.
constexpr _EPriorityLevel kNeverShrunk = PriorityLevel_High;

// A byte count as megabytes, held at 0xFFFFFFFF when it does not fit.
UINT Megabytes(uint64_t bytes)
{
    // The shift rounds down: 1,572,864 bytes (one and a half megabytes) count as 1.
    const uint64_t mb = bytes >> 20;
    return mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(mb);
}

// What a consumer can give back. An amount below the low demand counts as nothing: the
// difference would wrap to a huge number and grant memory that nobody can give back.
UINT Freeable(UINT amount, UINT low)
{
    // With amount 300 and low 100 this gives 200; with amount 80 and low 100 it gives 0.
    return amount > low ? amount - low : 0;
}

[[noreturn]] void ThrowNullPointer(int line)
{
    // Exceptions of this family are thrown as pointers, so whoever catches one has to call Delete
    // on it, as FinalConstruct does.
    throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), line);
}

}  // namespace

std::atomic<DWORD> CMemMgr::s_readingInterval{10};

template <class Body>
HRESULT CMemMgr::MethodBody(int line, Body&& body)
{
    // The exception is parked here so that the body has unwound, and its locks and consumer
    // pointers are released, before m_errorLock is taken. The error lock is therefore never held
    // while a consumer runs.
    std::exception_ptr failure;
    try {
        body();
        return S_OK;
    } catch (...) {
        failure = std::current_exception();
    }
    // Two threads that fail at once would otherwise replace the one record together.
    std::lock_guard<std::mutex> guard(m_errorLock);
    // Rethrowing inside the framework's method body lets its handlers see the exception with its
    // original type. `line` is the line of the calling method, not of this helper.
    return OmbraMethodBody(this, __FILE__, line, [&] { std::rethrow_exception(failure); });
}

HRESULT CMemMgr::GetError(int* u_pinErrNumber)
{
    // The same lock that MethodBody writes the record under, so a reader never sees a half-written
    // one.
    std::lock_guard<std::mutex> guard(m_errorLock);
    return ITDErrorImpl::GetError(u_pinErrNumber);
}

HRESULT CMemMgr::GetAllInfo(_TDComError* u_pComError)
{
    std::lock_guard<std::mutex> guard(m_errorLock);
    return ITDErrorImpl::GetAllInfo(u_pComError);
}

void CMemMgr::SetReadingInterval(DWORD milliseconds)
{
    // Relaxed order is enough because the value stands alone: no other data is published through
    // it.
    s_readingInterval.store(milliseconds, std::memory_order_relaxed);
}

CMemMgr::CMemMgr() = default;

CMemMgr::~CMemMgr()
{
    // The table holds a counted reference for each cookie, so consumers still registered here
    // would stay alive if their cookies were not revoked.
    IGlobalInterfaceTable* git = com::GlobalInterfaceTable();
    for (const EntryRef& entry : m_entries)
        if (entry->cookie)
            git->RevokeInterfaceFromGlobal(entry->cookie);
}

HRESULT CMemMgr::FinalConstruct()
{
    // Every exception must end here as an HRESULT, because this runs while COM creates the object
    // and none may cross that boundary.
    try {
        CComPtr<IGeneralSettings> store;
        DllGetOmbraRegistry(&store);
        if (!store)
            ThrowNullPointer(__LINE__);
        CComPtr<IMemorySettings> memory;
        ThrowIfFailed(store->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), store);
        ThrowIfFailed(memory->GetMaxMemoryUsage(&m_flMaxUsage), memory);
        ThrowIfFailed(memory->GetThresholdValueForReorgMem(&m_uiThreshold), memory);
        ThrowIfFailed(memory->GetMinVirtualSpace(&m_uiMinVirtualSpace), memory);
        return S_OK;
    } catch (COmbraException* e) {
        // Caught by pointer, so the exception object has to be deleted by hand.
        e->Delete();
        return E_UNEXPECTED;
    } catch (CMemoryException* e) {
        e->Delete();
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ---- Budget ------------------------------------------------------------------------------

const CMemMgr::Reading& CMemMgr::CurrentReading()
{
    // The caller holds m_lock and must keep it while it uses the returned reference, since a later
    // call overwrites the same m_reading.
    const ULONGLONG now = GetTickCount64();
    const DWORD interval = s_readingInterval.load(std::memory_order_relaxed);
    // With an interval of 10, a reading made at tick 1000 serves up to tick 1009 and is replaced
    // at 1010. An interval of 0 turns the reuse off.
    if (m_readingValid && interval != 0 && now - m_readingTick < interval)
        return m_reading;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // On failure all figures become zero, so the fresh budget is 0 and requests go the way of a
    // full machine. The zero reading is kept for the interval like any other.
    if (!GlobalMemoryStatusEx(&status))
        status = MEMORYSTATUSEX{};
    const UINT phys = Megabytes(status.ullTotalPhys);
    // Limit minus available is the memory committed system-wide, which can exceed the physical
    // size. With 8192 MB physical, 6000 committed leaves 2192 free and no overload; 9000 committed
    // leaves 0 free and an overload of 808.
    const uint64_t inUseBytes =
        status.ullTotalPageFile > status.ullAvailPageFile ? status.ullTotalPageFile - status.ullAvailPageFile : 0;
    const UINT inUse = Megabytes(inUseBytes);
    m_reading.freePhys = phys > inUse ? phys - inUse : 0;
    m_reading.overload = inUse > phys ? inUse - phys : 0;
    m_reading.spareVirtual = Megabytes(status.ullAvailVirtual);
    m_readingValid = true;
    m_readingTick = now;
    // The baseline for GetFreeMemory: whatever m_sum moves away from this value happened after the
    // reading.
    m_sumAtReading = m_sum;
    return m_reading;
}

UINT CMemMgr::GetFreeMemory(bool addressSpace)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const Reading& reading = CurrentReading();
    // Between two readings the consumers' own changes count: what they gave back since is
    // free, what they took is not.
    const int64_t change = static_cast<int64_t>(m_sumAtReading) - static_cast<int64_t>(m_sum);
    // Example: 500 was free when the consumers held 300 together. If they now hold 200 the result
    // is 600; if they hold 900 it would be -100 and is held at 0. The 64-bit signed type keeps
    // both directions from wrapping.
    auto corrected = [change](UINT value) {
        const int64_t v = static_cast<int64_t>(value) + change;
        return v < 0 ? 0u : v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<UINT>(v);
    };
    const UINT freePhys = corrected(reading.freePhys);
    if (!addressSpace)
        return freePhys;
    const UINT spare = corrected(reading.spareVirtual);
    // Also guards the subtraction below, which would wrap if the spare address space were smaller
    // than the reserve.
    if (spare <= m_uiMinVirtualSpace)
        return 0;
    // The smaller limit wins. With 1000 MB free and a usage of 75 percent this is 750; with 900
    // spare and a reserve of 200 the address space allows 700, so the budget is 700.
    const UINT byUsage = static_cast<UINT>(static_cast<float>(freePhys) * m_flMaxUsage * 0.01);
    return std::min(spare - m_uiMinVirtualSpace, byUsage);
}

UINT CMemMgr::GetPageFileOverload()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return CurrentReading().overload;
}

// ---- The list ----------------------------------------------------------------------------

void CMemMgr::SortLocked()
{
    // The caller holds m_lock. Larger amounts come first within a level so that a walk from the
    // front meets the biggest holder first; the stable sort keeps equal entries from changing
    // places at each refresh.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const EntryRef& a, const EntryRef& b) {
        if (a->prio != b->prio)
            return a->prio < b->prio;
        return a->amount > b->amount;
    });
}

void CMemMgr::UpdateSumLocked()
{
    uint64_t sum = 0;
    for (const EntryRef& entry : m_entries)
        sum += entry->amount;
    m_sum = sum;
}

std::vector<CMemMgr::EntryRef> CMemMgr::Snapshot()
{
    // The copied references keep every entry alive while the caller walks without the lock, even
    // if RemoveMemObject drops one meanwhile. Entries added later are not in the copy.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_entries;
}

CMemMgr::EntryRef CMemMgr::First()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_entries.empty() ? nullptr : m_entries.front();
}

size_t CMemMgr::IndexOf(const EntryRef& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto at = std::find(m_entries.begin(), m_entries.end(), entry);
    // For an entry no longer in the list this is the list's size.
    return static_cast<size_t>(at - m_entries.begin());
}

CMemMgr::EntryRef CMemMgr::After(const EntryRef& entry, size_t index)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto at = std::find(m_entries.begin(), m_entries.end(), entry);
    // Removal moves the following entries up by one, so the old index already names the next one.
    // If B leaves A, B, C, then C stands at B's index 1, and adding one would skip it.
    const size_t next = at != m_entries.end() ? static_cast<size_t>(at - m_entries.begin()) + 1 : index;
    return next < m_entries.size() ? m_entries[next] : nullptr;
}

CMemMgr::EntryRef CMemMgr::Before(const EntryRef& entry, size_t index)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto at = std::find(m_entries.begin(), m_entries.end(), entry);
    // The entries in front of a removed one have not moved. If C leaves A, B, C, its index 2 still
    // leads to B at 1. The minimum keeps the index inside a list that has shrunk further.
    const size_t here = at != m_entries.end() ? static_cast<size_t>(at - m_entries.begin())
                                              : std::min(index, m_entries.size());
    return here > 0 ? m_entries[here - 1] : nullptr;
}

CComPtr<IMemObject> CMemMgr::Consumer(const Entry& entry)
{
    CComPtr<IMemObject> consumer;
    // A cookie of 0 marks an entry that the table refused.
    if (!entry.cookie) {
        consumer = entry.direct;
        return consumer;
    }
    // The cookie is set before the entry joins the list and does not change afterwards, so it is
    // read without the lock.
    HRESULT hr = com::GlobalInterfaceTable()->GetInterfaceFromGlobal(entry.cookie, IID_IMemObject,
                                                                     reinterpret_cast<void**>(&consumer));
    // RemoveMemObject sets `removed` under the lock before it revokes the cookie. A lookup that
    // fails because of that revocation therefore finds the flag set here, and anything else is a
    // real failure that is thrown.
    if (FAILED(hr)) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (entry.removed)
            return nullptr;  // removed while the walk held it: skipped
        ThrowIfFailedChecked(hr, nullptr);
    }
    return consumer;
}

void CMemMgr::ReadAmountAndLow(const EntryRef& entry)
{
    CComPtr<IMemObject> consumer = Consumer(*entry);
    if (!consumer)
        return;
    // Read into locals with the lock free, then stored together, so a call that fails halfway
    // leaves the entry as it was.
    UINT amount = 0;
    UINT low = 0;
    ThrowIfFailed(consumer->GetMemoryAmount(&amount), consumer);
    ThrowIfFailed(consumer->GetLowMemDemand(&low), consumer);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The entry may have been removed during the calls. Its amount has then already left m_sum,
    // and applying the difference would count a consumer that is gone.
    if (entry->removed)
        return;
    // Replaces the old share by the new one: 1000 - 300 + 200 = 900. m_sumAtReading stays, so the
    // 100 given back raises the budget before the next system reading.
    m_sum = m_sum - entry->amount + amount;
    entry->amount = amount;
    entry->low = low;
}

void CMemMgr::RefreshAndSort()
{
    for (const EntryRef& entry : Snapshot()) {
        {
            // Held only for the check: the calls below can re-enter the manager from another
            // thread.
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (entry->removed)
                continue;
        }
        CComPtr<IMemObject> consumer = Consumer(*entry);
        if (!consumer)
            continue;
        UINT amount = 0;
        UINT low = 0;
        _EPriorityLevel prio = PriorityLevel_High;
        ThrowIfFailed(consumer->GetMemoryAmount(&amount), consumer);
        ThrowIfFailed(consumer->GetLowMemDemand(&low), consumer);
        // The consumer's own answer replaces the level stored in the entry.
        ThrowIfFailed(consumer->GetPriority(&prio), consumer);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (entry->removed)
            continue;
        m_sum = m_sum - entry->amount + amount;
        entry->amount = amount;
        entry->low = low;
        entry->prio = prio;
    }
    // Sorting waits until all figures are in, and the walk is over the snapshot, so the new order
    // cannot disturb it.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SortLocked();
}

// ---- The two passes ----------------------------------------------------------------------

UINT CMemMgr::EstimateFreeable(ULONG id, UINT request, _EPriorityLevel prio)
{
    // The estimate behind QueryMemObject without immediate unloading: it looks for what
    // ShrinkOthers could obtain but asks no consumer to shrink.
    const UINT budget = GetFreeMemory(true);
    EntryRef entry = First();
    if (!entry)
        return budget;
    for (; entry; ) {
        const size_t at = IndexOf(entry);
        Entry figures;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            figures.id = entry->id;
            figures.prio = entry->prio;
        }
        // Only other consumers whose level is numerically no greater than the requester's are
        // asked for fresh figures.
        if (figures.id != id && figures.prio <= prio) {
            ReadAmountAndLow(entry);
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // One consumer is enough if it and the budget together exceed the request. With budget
            // 100, request 250 and 200 to free, 250 < 300 holds and the whole request is reported.
            if (!entry->removed && request < budget + Freeable(entry->amount, entry->low) && entry->prio > kNeverShrunk)
                return request;
        }
        entry = After(entry, at);
    }
    // No single consumer is enough, so the shares of all the others are added up. The stored
    // figures serve here and no consumer is called, which is why the lock can stay held for the
    // whole loop.
    UINT sum = 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const EntryRef& e : m_entries) {
        if (e->id == id)
            continue;
        if (e->prio > kNeverShrunk)
            sum += Freeable(e->amount, e->low);
        // Caps the answer at the request: shares of 120 and 200 reach 320, so a request of 250 is
        // answered with 250.
        if (request < sum)
            return request;
    }
    return sum;
}

void CMemMgr::ShrinkOthers(ULONG id, UINT request, _EPriorityLevel prio)
{
    const UINT budget = GetFreeMemory(true);
    // First pass: one consumer that can cover the shortfall gives exactly that back.
    for (EntryRef entry = First(); entry;) {
        const size_t at = IndexOf(entry);
        bool candidate;
        {
            // The lock covers the test only and is released before ReadAmountAndLow calls the
            // consumer.
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            candidate = entry->id != id && entry->prio <= prio;
        }
        if (candidate) {
            ReadAmountAndLow(entry);
            UINT keep = 0;
            bool trim;
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                trim = !entry->removed && request < budget + Freeable(entry->amount, entry->low) &&
                       entry->prio > kNeverShrunk;
                // Leaves the consumer everything but the shortfall. With amount 400, low 100,
                // budget 100 and request 250 it keeps 250 and frees 150. The value means something
                // only when `trim` is true; the test above then keeps it over the low demand.
                keep = entry->amount + budget - request;
            }
            if (trim) {
                // A null consumer was removed in the meantime, and the walk goes on to the next
                // candidate.
                if (CComPtr<IMemObject> consumer = Consumer(*entry)) {
                    ThrowIfFailed(consumer->UpdateMemoryDemand(keep), consumer);
                    // Brings the lower amount into m_sum, so the caller's next GetFreeMemory
                    // counts the gain even if the system is not read again.
                    RefreshAndSort();
                    return;
                }
            }
        }
        entry = After(entry, at);
    }
    // Second pass: whole consumers go down to their low demand, in list order, until what they
    // could give back together covers the request. Consumers of priority 10 count, unshrunk.
    UINT sum = 0;
    for (EntryRef entry = First(); entry;) {
        const size_t at = IndexOf(entry);
        bool shrink = false;
        bool enough = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (entry->id != id && !entry->removed) {
                // Added before the consumer shrinks; afterwards its amount would be close to the
                // low demand and the share would be lost from the sum.
                sum += Freeable(entry->amount, entry->low);
                enough = request < sum;
                shrink = entry->prio > kNeverShrunk;
            }
        }
        if (shrink) {
            if (CComPtr<IMemObject> consumer = Consumer(*entry)) {
                ThrowIfFailed(consumer->ChangeToLowMemDemand(), consumer);
                RefreshAndSort();
                // Tested only after a consumer has shrunk. If an unshrunk entry takes the sum past
                // the request, the walk goes on until the next one that does shrink.
                if (enough)
                    return;
            }
        }
        entry = After(entry, at);
    }
}

// ---- IMemMgr -----------------------------------------------------------------------------

HRESULT CMemMgr::AddMemObject(_MemoryObject u_structMemObj)
{
    return MethodBody(__LINE__, [&] {
        if (!u_structMemObj.pIMemoryObj)
            ThrowNullPointer(__LINE__);
        {
            // Looks for the id first so that a repeated registration costs no entry in the table.
            // The lock is then released, because registering the interface can call out to other
            // code.
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            for (const EntryRef& entry : m_entries)
                if (entry->id == u_structMemObj.ulUniqueID)
                    return;  // the first registration and its figures stay
        }
        auto entry = std::make_shared<Entry>();
        entry->id = u_structMemObj.ulUniqueID;
        entry->prio = u_structMemObj.ePriorityLevel;
        entry->amount = u_structMemObj.uiMemoryAmount;
        entry->low = u_structMemObj.uiLowMemory;
        // Registered from the caller's apartment, where the pointer is valid.
        if (FAILED(com::GlobalInterfaceTable()->RegisterInterfaceInGlobal(u_structMemObj.pIMemoryObj, IID_IMemObject,
                                                                          &entry->cookie))) {
            // Zero is what tells Consumer to use the direct pointer, which here holds its own
            // counted reference.
            entry->cookie = 0;
            entry->direct = u_structMemObj.pIMemoryObj;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            const bool duplicate = std::any_of(m_entries.begin(), m_entries.end(),
                                               [&](const EntryRef& e) { return e->id == entry->id; });
            if (!duplicate) {
                m_entries.push_back(entry);
                // Held before the registration, so no change to count against the budget.
                m_sum += entry->amount;
                m_sumAtReading += entry->amount;
                // An entry still set after this block means that it was not taken into the list.
                entry.reset();
            }
        }
        if (entry) {  // another thread registered the id meanwhile
            // The losing registration has its own cookie, and its reference would otherwise stay
            // in the table.
            if (entry->cookie)
                com::GlobalInterfaceTable()->RevokeInterfaceFromGlobal(entry->cookie);
            return;
        }
        // The new consumer already holds its memory, so a budget below that amount makes the
        // others give way. Its own id keeps it from being shrunk for itself.
        if (GetFreeMemory(true) < u_structMemObj.uiMemoryAmount)
            ShrinkOthers(u_structMemObj.ulUniqueID, u_structMemObj.uiMemoryAmount, u_structMemObj.ePriorityLevel);
        // The entry was appended at the end; this moves it to its sorted place.
        RefreshAndSort();
    });
}

HRESULT CMemMgr::QueryMemObject(ULONG u_ulUniqueID, UINT u_uiMaxMem, _EPriorityLevel u_ePrioLevel,
                                BYTE u_boImmediatelyUnload, UINT* u_puiAvailMem, UINT* u_puiOverloadMem)
{
    return MethodBody(__LINE__, [&] {
        if (!u_puiAvailMem || !u_puiOverloadMem)
            ThrowNullPointer(__LINE__);
        const UINT budget = GetFreeMemory(true);
        // Strictly greater: a budget equal to the request takes the longer way below.
        if (budget > u_uiMaxMem) {
            *u_puiAvailMem = u_uiMaxMem;
            *u_puiOverloadMem = 0;
            return;
        }
        // Wide enough for the sum of two 32-bit figures, which is cut to the request afterwards.
        uint64_t granted;
        if (u_boImmediatelyUnload) {
            ShrinkOthers(u_ulUniqueID, u_uiMaxMem, u_ePrioLevel);
            granted = GetFreeMemory(true);
        } else {
            const UINT freeable = EstimateFreeable(u_ulUniqueID, u_uiMaxMem, u_ePrioLevel);
            // With a request of 250, 100 free and 120 freeable, 220 is offered; with 200 freeable
            // the offer stops at 250.
            granted = uint64_t{GetFreeMemory(true)} + freeable;
        }
        *u_puiAvailMem = static_cast<UINT>(std::min<uint64_t>(u_uiMaxMem, granted));
        *u_puiOverloadMem = GetPageFileOverload();
    });
}

HRESULT CMemMgr::UpdateMemObject()
{
    return MethodBody(__LINE__, [&] { RefreshAndSort(); });
}

HRESULT CMemMgr::RemoveMemObject(ULONG u_ulUniqueID)
{
    return MethodBody(__LINE__, [&] {
        // Keeps the entry alive beyond the lock, so that the consumer can be released after the
        // lock is gone.
        EntryRef removed;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const EntryRef& e) { return e->id == u_ulUniqueID; });
            // Removing an unknown id succeeds and changes nothing.
            if (at == m_entries.end())
                return;
            removed = *at;
            removed->removed = true;
            m_entries.erase(at);
            m_sum -= removed->amount;
            // The amount leaves both sums, so removal alone does not change the budget before the
            // next reading. An entry that grew since the reading may hold more than the old sum:
            // 100 then and 150 now would wrap, and is held at 0.
            m_sumAtReading -= std::min<uint64_t>(m_sumAtReading, removed->amount);
        }
        // The consumer's reference goes outside the lock: its release may call back.
        if (removed->cookie)
            com::GlobalInterfaceTable()->RevokeInterfaceFromGlobal(removed->cookie);
        removed->direct.Release();
    });
}

HRESULT CMemMgr::ChangePriority(ULONG u_ulUniqueID, _EPriorityLevel u_ePrioLevel)
{
    return MethodBody(__LINE__, [&] {
        bool found = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            for (const EntryRef& entry : m_entries) {
                if (entry->id == u_ulUniqueID) {
                    entry->prio = u_ePrioLevel;
                    found = true;
                    // Ids are unique in the list, so the first match is the only one.
                    break;
                }
            }
        }
        // Runs after the lock is released because it calls the consumers. An unknown id does
        // nothing and still succeeds.
        if (found)
            RefreshAndSort();
    });
}

HRESULT CMemMgr::ReorganizeMemory()
{
    return MethodBody(__LINE__, [&] {
        const UINT budget = GetFreeMemory(true);
        EntryRef entry;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Signed, since the budget may have fallen since the last reorganisation.
            const int64_t rise = static_cast<int64_t>(budget) - static_cast<int64_t>(m_uiLastReorgBudget);
            // With a threshold of 50 and a last budget of 200, a budget of 250 is a rise of
            // exactly 50 and stops here; 251 goes on. This keeps small swings from making
            // consumers reallocate again and again.
            if (budget < m_uiThreshold || rise <= static_cast<int64_t>(m_uiThreshold) || m_entries.empty())
                return;
            // Growth starts at the back of the list, with the numerically greatest level and,
            // within it, the smallest amount.
            entry = m_entries.back();
        }
        while (entry) {
            const size_t at = IndexOf(entry);
            if (CComPtr<IMemObject> consumer = Consumer(*entry)) {
                UINT amount = 0;
                UINT maximum = 0;
                ThrowIfFailed(consumer->GetMemoryAmount(&amount), consumer);
                ThrowIfFailed(consumer->GetMaxMemDemand(&maximum), consumer);
                // Grown to the maximum or not at all: with amount 100, maximum 250 and budget 200,
                // the 150 needed fits. The first comparison keeps the difference from wrapping.
                if (amount < maximum && maximum - amount <= budget) {
                    ThrowIfFailed(consumer->UpdateMemoryDemand(maximum), consumer);
                    RefreshAndSort();
                    const UINT after = GetFreeMemory(true);
                    std::lock_guard<std::recursive_mutex> guard(m_lock);
                    // The next call measures its rise from what is left after this growth. If no
                    // consumer grew, the old mark stays.
                    m_uiLastReorgBudget = after;
                }
            }
            entry = Before(entry, at);
        }
    });
}

HRESULT CMemMgr::GetContinuousPhysicalMemory(UINT* u_puiAvailableMem)
{
    // A null pointer is accepted: nothing is written and the call succeeds.
    if (!u_puiAvailableMem)
        return S_OK;
    // Plain free physical memory, without the usage percentage and the address space reserve.
    const UINT freePhys = GetFreeMemory(false);
    // Without the large allocator the block counts as 0, and so does the answer.
    const UINT block = g_pLargeAllocator ? Megabytes(g_pLargeAllocator->GetLargestFreeBlock()) : 0;
    *u_puiAvailableMem = std::min(freePhys, block);
    return S_OK;
}

char CMemMgr::Synchronize(ULONG)
{
    // Waits until any other thread has left its locked section.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return false;
}

HRESULT CMemMgr::InformedAction(ULONG, _EObserverEvent, void*, int)
{
    return S_OK;
}
