// The model's IImageModel methods: handing lines out and taking them back, with the waits for
// held lines, and the properties and main-file reads.
#include <algorithm>
#include <new>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Defines/AtlExt.h"
#include "Defines/ObserverItf.h"
#include "Includes/OmbraException.h"
#include "Includes/PatternItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/mfc/Exception.h"
#include "platform/utilities/ErrorCodes.h"

namespace {

constexpr const char* kSource = "ModelContainer";

// Throws a heap-allocated exception by pointer, in the MFC manner. Whoever catches it for good
// must call Delete on it, as the handlers of Guarded do; a handler that only cleans up rethrows
// it.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// The result counts stored units of T, not bytes; callers multiply by kBytesPerPixel before they
// touch a file.
uint32_t UsedSize(ILineData* line)
{
    unsigned int used = 0;
    ThrowIfFailed(line->GetUsedSize(&used), line);
    return used;
}

// Taken means the slot now owns a locked line. Busy means the line is cached but somebody else
// holds it. NoBlock means it is not cached and every block holds a locked line, so nothing can be
// reused. Take treats the two failures differently.
enum class Attempt { Taken, Busy, NoBlock };

}  // namespace

// Runs the body and turns whatever it throws into an error record plus E_FAIL, so that no C++
// exception crosses the COM boundary. The body's own lock guards are already unwound when a
// handler runs, so taking the package lock for the record cannot upset the order of file lock
// before package lock.
template <class T>
template <class Body>
HRESULT CImageModel<T>::Guarded(int line, Body&& body)
{
    // Records into the package's error record under the package lock: models of one package
    // fail on many threads at once.
    auto record = [&](auto&& write) {
        CModelLock lock(m_pPackage);
        // Without an error record the failure is reported by E_FAIL alone.
        if (m_pPackage->m_pErrorRecord) {
            write(m_pPackage->m_pErrorRecord);
        }
    };
    try {
        body();
        return S_OK;
    } catch (COmbraException* e) {
        record([&](ITDErrorImpl* errors) { OmbraExc2Error(&errors->m_pError, e); });
        // The exception is deleted only after its contents have gone into the record.
        e->Delete();
    } catch (CMemoryException* e) {
        record([&](ITDErrorImpl* errors) { errors->SetError(OMBRA_E_OUTOFMEMORY, line, kSource); });
        e->Delete();
    } catch (const std::bad_alloc&) {
        record([&](ITDErrorImpl* errors) { errors->SetError(OMBRA_E_OUTOFMEMORY, line, kSource); });
    } catch (CException* e) {
        // This handler stands after the one for CMemoryException, which derives from CException;
        // placed earlier, it would take memory failures too and report them under the general
        // code.
        record([&](ITDErrorImpl* errors) { errors->SetError(OMBRA_E_EXCEPTION, line, kSource); });
        e->Delete();
    } catch (...) {
        record([&](ITDErrorImpl* errors) { errors->SetError(OMBRA_E_EXCEPTION, line, kSource); });
    }
    return E_FAIL;
}

// One ReadLines of model lines: the range checked whole, its lines taken in ascending order, and
// everything it took given back when it fails.
template <class T>
class CImageModel<T>::ReadCall {
public:
    // With `mapShape`, design lines of a secondary package's shape: their model lines are taken
    // and each slot gets a design-height copy; lines outside the shape get a fill line.
    ReadCall(CImageModel& model, int start, int width, ILineData** out, bool mapShape)
        : m_model(model), m_out(out), m_mapShape(mapShape)
    {
        if (!out) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        if (width < 0) {
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        const uint32_t n = model.m_uiNumberOfLines;
        // A width of zero passes even with an empty cache: the call then takes nothing and
        // succeeds.
        if (width > 0 && (n == 0 || model.m_vBlocks.empty())) {
            Raise(kModelErrorNotCached, __LINE__);
        }
        // A range that names a line twice, or whose lines can never all be held at once, would
        // wait for itself.
        const uint32_t span = mapShape ? model.m_pPackage->m_uiDesignWidth : n;
        if (static_cast<uint32_t>(width) > span) {
            Raise(OMBRA_E_INDEX, __LINE__);
        }
        // Reserving the full width now means that the push_back into m_taken, which follows a
        // successful take, needs no memory. If it could throw there, the line would stay locked
        // without GiveBack knowing of it.
        m_lines.reserve(static_cast<size_t>(width));
        m_order.reserve(static_cast<size_t>(width));
        m_taken.reserve(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i) {
            // The sum is formed in 64 bits because start plus i can exceed an int. Plain model
            // lines wrap round at n; a design line outside the shape maps to a negative number and
            // stays out of m_order, so nothing is locked for it.
            const int64_t line = mapShape ? model.ToModelLine(static_cast<int32_t>(int64_t{start} + i))
                                          : int64_t{ReduceLine(int64_t{start} + i, n)};
            m_lines.push_back(line);
            if (line >= 0) {
                m_order.push_back(static_cast<size_t>(i));
            }
            // Every slot is cleared before the first take, because GiveBack releases whatever
            // non-null pointer it finds in the caller's array.
            out[i] = nullptr;
        }
        std::sort(m_order.begin(), m_order.end(), [this](size_t a, size_t b) { return m_lines[a] < m_lines[b]; });
        // The blocks the range touches, counted along the sorted lines.
        size_t blocks = 0;
        int64_t lastBlock = -1;
        for (size_t slot : m_order) {
            const int64_t block = m_lines[slot] / model.m_geometry.uiLinesPerBlock;
            if (block != lastBlock) {
                ++blocks;
                lastBlock = block;
            }
        }
        // A block with a locked line cannot be reused, so a range that touches more blocks than
        // the cache has could never be held whole, however long the call waited.
        if (blocks > model.m_vBlocks.size()) {
            Raise(OMBRA_E_INDEX, __LINE__);
        }
    }

    // Control runs through m_order until every line is held. A restart goes back to its first
    // element, since Take has then given up all earlier lines as well. Design copies are made only
    // after the whole range is locked, so a restart never has copies to undo.
    void Run()
    {
        try {
            for (size_t k = 0; k < m_order.size();) {
                const size_t slot = m_order[k];
                if (Take(static_cast<uint32_t>(m_lines[slot]), slot)) {
                    ++k;
                } else {
                    k = 0;  // gave back what it held: start over
                }
            }
            if (m_mapShape) {
                HandOutDesignLines();
            }
        } catch (...) {
            GiveBack();
            throw;
        }
        // Loading a block can find that the variable tags need saving, but it does so under both
        // locks. The flag carries that request here, where this call has left its own locks and
        // may call the pattern.
        if (m_saveTags) {
            m_model.SavePatternVariableTags();
        }
    }

private:
    // Takes the line into its slot; false when the call gave back its lines to start over.
    bool Take(uint32_t line, size_t slot)
    {
        CModelContainerRoot* package = m_model.m_pPackage;
        // Each round tries once without registering, then registers as a waiter and tries again
        // before it sleeps. The second try is needed because a line released between the first try
        // and the registration would otherwise go unnoticed, and the thread could sleep although
        // the line is free.
        for (;;) {
            if (TryTake(line, slot) == Attempt::Taken) {
                return true;
            }
            // A wait that an outer call of this thread would outlast could never end.
            if (package->m_csPackage.HeldByThisThread() ||
                (package->GetFileLock() && package->GetFileLock()->HeldByThisThread())) {
                Raise(kModelErrorWouldDeadlock, __LINE__);
            }
            const uint64_t seen = package->BeginWaitForRelease();
            const Attempt again = TryTake(line, slot);
            if (again == Attempt::Taken) {
                package->EndWaitForRelease();
                return true;
            }
            // A Busy line is waited for with the earlier lines still held, which the ascending
            // order permits. NoBlock has no such order: two reads could each pin the blocks the
            // other needs, so this one lets go of everything first.
            if (again == Attempt::NoBlock && !m_taken.empty()) {
                // No block can be reused: give back this call's lines so that the blocks they
                // hold can serve others, and start over after the next release by anyone else.
                package->EndWaitForRelease();
                GiveBack();
                const uint64_t after = package->BeginWaitForRelease();
                // Registration comes after GiveBack, so this call's own releases do not end the
                // wait. They may already have freed a block, though, or another thread may have
                // cached the line, and then there is nothing to wait for.
                if (!CanFaultIn(line)) {
                    package->WaitForRelease(after);
                }
                package->EndWaitForRelease();
                return false;
            }
            package->WaitForRelease(seen);
            package->EndWaitForRelease();
        }
    }

    // Tries the cheap way first, a hit under the package lock alone. Only a miss or an unreadable
    // line goes on to take the file lock, which must come before the package lock, so the package
    // lock is left and taken again.
    Attempt TryTake(uint32_t line, size_t slot)
    {
        CModelContainerRoot* package = m_model.m_pPackage;
        {
            CModelLock lock(package);
            CModelLineEntry* entry = m_model.Entry(line);
            if (entry && !entry->boUnreadable) {
                return TakeCached(line, slot, *entry);
            }
        }
        // A miss: the file lock first, then the package lock, and a second look.
        CRecursiveLockGuard fileLock(package->GetFileLock());
        CModelLock lock(package);
        // Between the two lock scopes another thread may have brought the block in. Without this
        // second look the same block could be loaded twice, into two places of the cache.
        if (CModelLineEntry* entry = m_model.Entry(line)) {
            // The line is reloaded only while nobody holds it. A held one falls through to
            // TakeCached, which reports it as busy or as the caller's own.
            if (entry->boUnreadable && entry->uiLockCount.load() == 0) {
                m_model.ReloadUnreadableLine(line);
            }
            return TakeCached(line, slot, *entry);
        }
        // No reader may take a line of the block chosen for reuse before it is refilled.
        CLookupWriteGuard lookup(package->m_lookupLock);
        const int32_t victim = m_model.ChooseVictimBlock(line);
        if (victim < 0) {
            const std::thread::id self = std::this_thread::get_id();
            // The wait is hopeless only if this thread holds a line in every block. This call
            // alone cannot cause that: the constructor limits it to as many blocks as the cache
            // has, and the wanted line lies in a block not yet cached. At least one block is
            // therefore pinned by an earlier read that this thread has not given back.
            const bool allMine = std::all_of(m_model.m_vBlocks.begin(), m_model.m_vBlocks.end(),
                                             [&](const CModelLineBlock& block) {
                                                 for (const CModelLineEntry& e : block.entries) {
                                                     if (e.IsHeldBy(self)) {
                                                         return true;
                                                     }
                                                 }
                                                 return false;
                                             });
            if (allMine) {
                Raise(kModelErrorWouldDeadlock, __LINE__);
            }
            return Attempt::NoBlock;
        }
        m_model.LoadBlockForLine(line, victim, m_saveTags);
        // No TryTake is needed here, because LoadBlockForLine leaves the line's entry locked for
        // this thread. Detach hands the reference to the slot, and the caller has to release it.
        m_out[slot] = m_model.GetCachedLine(line).Detach();
        m_taken.push_back(slot);
        return Attempt::Taken;
    }

    Attempt TakeCached(uint32_t line, size_t slot, CModelLineEntry& entry)
    {
        // Readers on the lookup road take free lines beside this one: the take is a swap.
        if (!entry.TryTake()) {
            // The caller holds the line itself: it would wait for its own release.
            if (entry.IsHeldBy(std::this_thread::get_id())) {
                Raise(kModelErrorWouldDeadlock, __LINE__);
            }
            return Attempt::Busy;
        }
        m_out[slot] = m_model.GetCachedLine(line).Detach();
        m_taken.push_back(slot);
        return Attempt::Taken;
    }

    // Tells whether another try has a chance right now, without taking anything. The answer can be
    // out of date as soon as the lock is left, so it only decides between sleeping and starting
    // over.
    bool CanFaultIn(uint32_t line)
    {
        CModelLock lock(m_model.m_pPackage);
        const CModelLineEntry* entry = m_model.Entry(line);
        return entry ? entry->uiLockCount.load() == 0 : m_model.ChooseVictimBlock(line) >= 0;
    }

    // Each slot of a model line gets a design-height copy of it (the model line stays locked,
    // and the kept list holds the copy until it comes back); each slot outside the shape a fill
    // line of its own, since a reader may change the line it gets.
    void HandOutDesignLines()
    {
        CModelLock lock(m_model.m_pPackage);
        for (size_t slot = 0; slot < m_lines.size(); ++slot) {
            CComPtr<ILineData> design = m_model.CreatePackageLine();
            if (m_lines[slot] >= 0) {
                const uint32_t line = static_cast<uint32_t>(m_lines[slot]);
                const CLinePlacement place = m_model.PlacementOf(line);
                ILineData* modelLine = m_out[slot];
                // Copies model units into the design line, in two pieces when the model line wraps
                // round the design height. With start 70, first count 30 and second count 20,
                // model units 0 to 29 go to design units 70 to 99, and model units 30 to 49 go to
                // design units 0 to 19.
                ThrowIfFailed(modelLine->CopyPart(0, design, place.uiStart, place.uiFirstCount, OptimizeMode_None),
                              modelLine);
                if (place.uiSecondCount != 0) {
                    ThrowIfFailed(modelLine->CopyPart(place.uiFirstCount, design, 0, place.uiSecondCount,
                                                      OptimizeMode_None),
                                  modelLine);
                }
                m_model.m_vKeptLineNrs.push_back(line);
                m_model.m_vKeptLines.push_back(design);
                // Remembers the copy as this call's own, so that a failure in a later slot takes
                // exactly these copies out of the kept list again.
                m_kept.push_back(line);
                // This drops the reader's reference but not the lock count, so the block stays in
                // the cache until the copy comes back. Nothing between here and the new slot value
                // can throw; otherwise GiveBack would release the old pointer a second time.
                modelLine->Release();
            }
            m_out[slot] = design.Detach();
        }
    }

    // A failed or restarted read holds nothing: every line it took is unlocked and released.
    void GiveBack() noexcept
    {
        CModelLock lock(m_model.m_pPackage);
        for (uint32_t line : m_kept) {
            m_model.TakeKeptLine(line);
        }
        m_kept.clear();
        // The locks are released by slot through m_lines, while the references go by the caller's
        // array, whose slots may already hold design copies instead of model lines. m_lines and
        // m_order are kept, as Run needs them to start over.
        for (size_t slot : m_taken) {
            m_model.UnlockLine(m_lines[slot]);
        }
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_out[i]) {
                m_out[i]->Release();
                m_out[i] = nullptr;
            }
        }
        m_taken.clear();
    }

    CImageModel& m_model;
    // The caller's array. During the call a non-null slot owns one reference.
    ILineData** m_out;
    bool m_mapShape;
    std::vector<int64_t> m_lines;   // the model line of each slot, -1 outside the shape
    std::vector<uint32_t> m_kept;   // model lines whose copies this call put into the kept list
    std::vector<size_t> m_order;    // slots in ascending line order
    std::vector<size_t> m_taken;    // slots this call holds
    // Collected over all blocks this call loads and acted on once, at the end of Run.
    bool m_saveTags = false;
};

namespace {

// Holds the lookup lock's shared section for a scope.
class CLookupReadGuard {
public:
    // The guard asks for the shared section without insisting on it. Callers must check Entered
    // before they touch the block table, and the destructor leaves only a section that was really
    // entered.
    explicit CLookupReadGuard(CLookupLock& lock) : m_lock(lock), m_entered(lock.TryEnterShared()) {}
    ~CLookupReadGuard()
    {
        if (m_entered) {
            m_lock.LeaveShared();
        }
    }
    CLookupReadGuard(const CLookupReadGuard&) = delete;
    CLookupReadGuard& operator=(const CLookupReadGuard&) = delete;
    bool Entered() const { return m_entered; }

private:
    CLookupLock& m_lock;
    bool m_entered;
};

}  // namespace

template <class T>
bool CImageModel<T>::TryReadCached(int start, int width, ILineData** out)
{
    const uint32_t n = m_uiNumberOfLines;
    const uint32_t perBlock = m_geometry.uiLinesPerBlock;
    // Nothing is reported from here. Bad or empty arguments just send the caller to the package
    // lock's road, where ReadCall raises the proper error or accepts a width of zero. The check
    // for perBlock also keeps the divisions below from dividing by zero.
    if (width <= 0 || !out || n == 0 || perBlock == 0 || static_cast<uint32_t>(width) > n) {
        return false;
    }
    CLookupReadGuard lookup(m_pPackage->m_lookupLock);
    if (!lookup.Entered()) {
        return false;
    }
    const uint32_t first = ReduceLine(start, n);
    auto entryOf = [&](uint32_t line, ILineData** pLine) -> CModelLineEntry* {
        const uint32_t blockNr = line / perBlock;
        const int32_t b = m_vBlockOfStart[blockNr];
        if (b < 0) {
            return nullptr;
        }
        CModelLineBlock& block = m_vBlocks[static_cast<size_t>(b)];
        const uint32_t j = line - blockNr * perBlock;
        *pLine = block.lines[j];
        return &block.entries[j];
    };
    int taken = 0;
    // Lines are taken in the order of the range, wrapping at n, and not in ascending order as in
    // ReadCall. That is sound because this road never waits: the first line it cannot have ends
    // the attempt.
    for (uint32_t line = first; taken < width; ++taken) {
        ILineData* pLine = nullptr;
        CModelLineEntry* entry = entryOf(line, &pLine);
        // Not cached, unreadable, held: the package lock's road faults in, reloads or waits.
        if (!entry || entry->boUnreadable || !entry->TryTake()) {
            break;
        }
        // The lock count keeps the block from being reused; this separate reference belongs to the
        // caller, who releases it.
        pLine->AddRef();
        out[taken] = pLine;
        if (++line == n) {
            line = 0;
        }
    }
    if (taken == width) {
        return true;
    }
    // Nothing was waited for while these were held; they go back before the slow road starts.
    for (int i = 0; i < taken; ++i) {
        ILineData* pLine = nullptr;
        // Repeats the wrap of the loop above from the slot number: with first 98, slot 3 and n =
        // 100, the line is 1. The sum is made in 64 bits so that it cannot wrap before the
        // remainder is taken.
        const uint32_t line = static_cast<uint32_t>((uint64_t{first} + static_cast<uint32_t>(i)) % n);
        entryOf(line, &pLine)->Release();
        out[i]->Release();
        out[i] = nullptr;
    }
    // Another thread may have met one of these lines during the short hold and gone to sleep over
    // it, so even an abandoned attempt has to wake the waiters.
    if (taken != 0) {
        m_pPackage->NotifyLineReleasedToWaiters();
    }
    return false;
}

template <class T>
bool CImageModel<T>::TryDiscardCached(int start, int width)
{
    const uint32_t n = m_uiNumberOfLines;
    const uint32_t perBlock = m_geometry.uiLinesPerBlock;
    // A width above n is not an error here; it goes to GiveBackRange, which limits it to one pass
    // over the lines.
    if (width <= 0 || n == 0 || perBlock == 0 || static_cast<uint32_t>(width) > n) {
        return false;
    }
    CLookupReadGuard lookup(m_pPackage->m_lookupLock);
    if (!lookup.Entered()) {
        return false;
    }
    const bool compressed = IsCompressedPixmap();
    const uint32_t first = ReduceLine(start, n);
    auto entryOf = [&](uint32_t line, ILineData** pLine) -> CModelLineEntry* {
        const uint32_t blockNr = line / perBlock;
        const int32_t b = m_vBlockOfStart[blockNr];
        if (b < 0) {
            return nullptr;
        }
        CModelLineBlock& block = m_vBlocks[static_cast<size_t>(b)];
        const uint32_t j = line - blockNr * perBlock;
        *pLine = block.lines[j];
        return &block.entries[j];
    };
    // A record whose form changes is the package lock's: look before anything is given back.
    for (uint32_t i = 0, line = first; i < static_cast<uint32_t>(width); ++i) {
        ILineData* pLine = nullptr;
        const CModelLineEntry* entry = entryOf(line, &pLine);
        if (entry && entry->uiLockCount.load() != 0 && (m_vLineInfo[line].boCompressed != 0) != compressed) {
            return false;
        }
        if (++line == n) {
            line = 0;
        }
    }
    bool released = false;
    for (uint32_t i = 0, line = first; i < static_cast<uint32_t>(width); ++i) {
        ILineData* pLine = nullptr;
        CModelLineEntry* entry = entryOf(line, &pLine);
        if (entry && entry->uiLockCount.load() != 0) {
            // The reader may have changed the form of the line while it held it. The storage form
            // is restored before the release, because another reader can take the line the moment
            // its count drops.
            ThrowIfFailed(compressed ? pLine->Compress() : pLine->Uncompress(), pLine);
            // Release stands on the left so that it runs for every held line; with the operands
            // the other way round, the first success would short-circuit the rest and leave them
            // locked.
            released = entry->Release() || released;
        }
        if (++line == n) {
            line = 0;
        }
    }
    if (released) {
        m_pPackage->NotifyLineReleasedToWaiters();
    }
    return true;
}

template <class T>
HRESULT CImageModel<T>::ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray)
{
    // The quick road hands out the cached lines themselves, which suits only package zero. In any
    // other package the numbers are design lines, which must be mapped and copied to the design
    // height.
    if (IsPackageZero() && TryReadCached(u_inStartX, u_inWidth, u_ppLineArray)) {
        return S_OK;
    }
    return Guarded(__LINE__, [&] {
        ReadCall call(*this, u_inStartX, u_inWidth, u_ppLineArray, !IsPackageZero());
        call.Run();
    });
}

template <class T>
HRESULT CImageModel<T>::ReadLinesFromSecondaryPackages(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray)
{
    return Guarded(__LINE__, [&] {
        if (IsPackageZero()) {
            Raise(kModelErrorPackageZero, __LINE__);
        }
        // The numbers here are the model's own, and the cached lines go out without a kept copy.
        // They must come back through WriteLinesIntoSecondaryPackages or
        // DiscardLinesFromSecondaryPackages; WriteLines and DiscardLines pass over a line that has
        // no kept copy.
        if (TryReadCached(u_inStartX, u_inWidth, u_ppLineArray)) {
            return;
        }
        ReadCall call(*this, u_inStartX, u_inWidth, u_ppLineArray, false);
        call.Run();
    });
}

// Supplies both the target of a design copy and the line for a slot outside the shape. Filling it
// whole matters for the copies too: a model line shorter than the design height leaves the
// remaining units at the fill value.
template <class T>
CComPtr<ILineData> CImageModel<T>::CreatePackageLine() const
{
    LineDataCreateInfo info{static_cast<int32_t>(kBytesPerPixel), 1};
    CComPtr<ILineData> line;
    CreateTemplateComponent(line, CLSID_LineData, &info);
    ThrowIfFailed(line->InitLine(m_pPackage->m_uiDesignHeight, IsCompressedPixmap() ? 1 : 0), line);
    ThrowIfFailed(line->FillLine(m_uiFillValue), line);
    return line;
}

template <class T>
CComPtr<ILineData> CImageModel<T>::TakeKeptLine(uint32_t line)
{
    for (size_t i = 0; i < m_vKeptLineNrs.size(); ++i) {
        if (m_vKeptLineNrs[i] == line) {
            // Takes a reference before the erase, which would otherwise drop the one the list
            // holds. Both vectors are erased at the same index, because a number and its line are
            // matched by position alone.
            CComPtr<ILineData> kept = m_vKeptLines[i];
            m_vKeptLineNrs.erase(m_vKeptLineNrs.begin() + static_cast<std::ptrdiff_t>(i));
            m_vKeptLines.erase(m_vKeptLines.begin() + static_cast<std::ptrdiff_t>(i));
            return kept;
        }
    }
    return nullptr;
}

// Worked out afresh on hand-out and on return. The two copies mirror each other only while the
// package's design size, drop and offsets stay the same, so these must not change while lines are
// out.
template <class T>
CLinePlacement CImageModel<T>::PlacementOf(uint32_t line) const
{
    CShapePlacement shape;
    shape.uiDesignWidth = m_pPackage->m_uiDesignWidth;
    shape.uiDesignHeight = m_pPackage->m_uiDesignHeight;
    shape.inDrop = m_pPackage->m_inDrop;
    shape.uiOffsetX = m_pPackage->m_uiShapeOffsetX;
    shape.uiOffsetY = m_pPackage->m_uiShapeOffsetY;
    shape.uiLineLength = m_uiLineLength;
    return PlaceModelLine(shape, line);
}

template <class T>
void CImageModel<T>::GiveBackLine(uint32_t line, bool changed, bool direct)
{
    CComPtr<ILineData> pLine = GetCachedLine(line);
    ToStorageForm(line, pLine);
    UnlockLine(line);
    if (!changed) {
        return;
    }
    const uint32_t units = UsedSize(pLine);
    CModelLineInfo& r = m_vLineInfo[line];
    if (direct) {
        CheckArchiver(m_pPackage->m_pArchiver);
        void* buffer = nullptr;
        ThrowIfFailed(pLine->GetLine(&buffer), pLine);
        // The position is read before SaveBuffer moves the archiver on; it becomes the line's
        // offset in the main file. The buffer size is in bytes, so 500 units of a 16-bit model
        // write 1000 bytes.
        const uint64_t position = m_pPackage->m_pArchiver->GetPosition();
        m_pPackage->m_pArchiver->SaveBuffer(static_cast<const char*>(buffer), units * kBytesPerPixel);
        r.boInTmpFile = 0;
        r.ui64Offset = position;
        r.ui64StoredSize = r.ui64MainFileSize = r.ui64SavedSize = units;
        ++r.uiStoreCount;
        // An empty line gets a main-file size of zero, although its units were written and the
        // other sizes keep their count. ReadLineBuffer and GetLineLengths then report a length of
        // 0 for it.
        if (IsLineEmpty(pLine)) {
            r.ui64MainFileSize = 0;
        }
    } else {
        // Only the dirty mark and the size in use are noted. The offset and the stored size go on
        // describing the last stored version until the line is really stored.
        SetLineDirty(line, true);
        r.ui64SavedSize = units;
    }
    // Counts every change, whichever way it was kept. A staged record remembers this count from
    // the time of the save, so a later difference shows that the line has changed since.
    ++r.uiChangeCount;
}

template <class T>
void CImageModel<T>::GiveBackRange(int start, int width, bool changed, bool ownLines)
{
    if (width < 0) {
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    }
    const bool mapShape = !ownLines && !IsPackageZero();
    // Direct writing applies only to changed lines given back by design line number. Lines given
    // back under the model's own numbers are marked dirty even if the package writes directly.
    const bool direct = changed && !ownLines && m_pPackage->m_boWriteDirectly != 0;
    // Writing directly moves the main archiver: the file lock comes first.
    CRecursiveLockGuard fileLock(direct ? m_pPackage->GetFileLock() : nullptr);
    if (direct && !m_pPackage->m_boDirectRecordOpen) {
        // Outside its package's record a direct write would land in front of or between the
        // records of the main file: the lines are given back unwritten and the write is refused.
        GiveBackRange(start, width, false, ownLines);
        Raise(kModelErrorWrongState, __LINE__);
    }
    CModelLock lock(m_pPackage);
    const uint32_t span = mapShape ? m_pPackage->m_uiDesignWidth : m_uiNumberOfLines;
    // Limits the range to one pass: a width of 150 over 100 lines handles 100, so no line is met
    // twice and released for a holder who did not ask for it.
    const int count = static_cast<int>(std::min<int64_t>(width, span));
    for (int i = 0; i < count; ++i) {
        const int64_t x = int64_t{start} + i;
        const int64_t mapped = mapShape ? ToModelLine(static_cast<int32_t>(x)) : int64_t{ReduceLine(x, m_uiNumberOfLines)};
        if (mapped < 0) {
            continue;  // outside the shape: the reader's fill line is its own
        }
        const uint32_t line = static_cast<uint32_t>(mapped);
        const CModelLineEntry* entry = Entry(line);
        if (!entry || entry->uiLockCount.load() == 0) {
            continue;  // not cached, or nobody holds it
        }
        if (mapShape) {
            // A line handed out without a kept copy was never this reader's: it stays as it is.
            CComPtr<ILineData> kept = TakeKeptLine(line);
            if (!kept) {
                continue;
            }
            if (changed) {
                CComPtr<ILineData> modelLine = GetCachedLine(line);
                const CLinePlacement place = PlacementOf(line);
                // The reverse of the copy in HandOutDesignLines: with start 70, first count 30 and
                // second count 20, design units 70 to 99 return to model units 0 to 29, and design
                // units 0 to 19 to model units 30 to 49. Design units outside these pieces are not
                // carried back.
                ThrowIfFailed(kept->CopyPart(place.uiStart, modelLine, 0, place.uiFirstCount, OptimizeMode_None), kept);
                if (place.uiSecondCount != 0) {
                    ThrowIfFailed(kept->CopyPart(0, modelLine, place.uiFirstCount, place.uiSecondCount,
                                                 OptimizeMode_None),
                                  kept);
                }
            }
        }
        GiveBackLine(line, changed, direct);
    }
}

template <class T>
HRESULT CImageModel<T>::WriteLines(int u_inStartX, int u_inWidth)
{
    const HRESULT hr = Guarded(__LINE__, [&] { GiveBackRange(u_inStartX, u_inWidth, true, false); });
    // The pattern is told after the lines are given back and both locks are left.
    if (m_pPackage->m_boWriteDirectly == 0 && m_pPackage->m_uiBitmapModified == 0) {
        const HRESULT told = Guarded(__LINE__, [&] { SetPatternModified(); });
        if (FAILED(told)) {
            return told;
        }
    }
    return hr;
}

template <class T>
HRESULT CImageModel<T>::WriteLinesIntoSecondaryPackages(int u_inStartX, int u_inWidth)
{
    const HRESULT hr = Guarded(__LINE__, [&] {
        if (IsPackageZero()) {
            Raise(kModelErrorPackageZero, __LINE__);
        }
        // With ownLines set, the numbers are taken as model lines and no kept copy is looked for.
        GiveBackRange(u_inStartX, u_inWidth, true, true);
    });
    if (SUCCEEDED(hr) && m_pPackage->m_boWriteDirectly == 0 && m_pPackage->m_uiBitmapModified == 0) {
        return Guarded(__LINE__, [&] { SetPatternModified(); });
    }
    return hr;
}

template <class T>
HRESULT CImageModel<T>::DiscardLines(int u_inStartX, int u_inWidth)
{
    return Guarded(__LINE__, [&] {
        // A secondary package always takes the locked road, because its copies have to leave the
        // kept lists, which the package lock guards.
        if (!IsPackageZero() || !TryDiscardCached(u_inStartX, u_inWidth)) {
            GiveBackRange(u_inStartX, u_inWidth, false, false);
        }
    });
}

template <class T>
HRESULT CImageModel<T>::DiscardLinesFromSecondaryPackages(int u_inStartX, int u_inWidth)
{
    return Guarded(__LINE__, [&] {
        if (IsPackageZero()) {
            Raise(kModelErrorPackageZero, __LINE__);
        }
        if (!TryDiscardCached(u_inStartX, u_inWidth)) {
            GiveBackRange(u_inStartX, u_inWidth, false, true);
        }
    });
}

template <class T>
HRESULT CImageModel<T>::GetBlockSizeForLine(int u_inCrtLine, int* u_pinStartLine, int* u_pinBlockLen)
{
    return Guarded(__LINE__, [&] {
        if (!u_pinStartLine || !u_pinBlockLen) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        // Only looks and never loads, so a line outside the cache is an error. The answer stays
        // true after the lock is left only if the caller holds a line of the block, since a held
        // line keeps its block from being reused.
        const int32_t b = FindCachedBlock(u_inCrtLine);
        if (b < 0) {
            Raise(kModelErrorNotCached, __LINE__);
        }
        *u_pinStartLine = static_cast<int>(m_vBlocks[static_cast<size_t>(b)].uiStartLine);
        *u_pinBlockLen = static_cast<int>(m_vBlocks[static_cast<size_t>(b)].uiLinesHeld);
    });
}

template <class T>
HRESULT CImageModel<T>::GetBytesPerPixel(int* u_inBytesPerPixel)
{
    return Guarded(__LINE__, [&] {
        if (!u_inBytesPerPixel) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        *u_inBytesPerPixel = static_cast<int>(kBytesPerPixel);
    });
}

template <class T>
HRESULT CImageModel<T>::GetModelOpacity(unsigned short* u_pusOpacity)
{
    return Guarded(__LINE__, [&] {
        if (!u_pusOpacity) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        *u_pusOpacity = Properties().usOpacity;
    });
}

template <class T>
HRESULT CImageModel<T>::SetModelOpacity(unsigned short u_usOpacity)
{
    return Guarded(__LINE__, [&] {
        {
            CModelLock lock(m_pPackage);
            // An unchanged value ends the body here with success, so observers, pattern and header
            // hear nothing.
            if (Properties().usOpacity == u_usOpacity) {
                return;
            }
        }
        // Observers hear of the change before it happens, and the new value is in place before the
        // pattern recalculates and saves its tags. The package lock is held only round the
        // property itself, because these outside calls must run without it.
        CComPtr<IPattern> pattern;
        if (m_pPackage->m_gitPattern.m_dwCookie != 0) {
            pattern = m_pPackage->m_gitPattern.GetInterface<IPattern>();
            CComQIPtr<IObserving> observing(pattern.p);
            if (observing) {
                ThrowIfFailed(observing->InformObservers(ObserverEvent_BeforeDocChanged, nullptr, 0), observing);
            }
        }
        {
            CModelLock lock(m_pPackage);
            Properties().usOpacity = u_usOpacity;
        }
        if (pattern) {
            ThrowIfFailed(pattern->UpdateStructForOverlayCalc(TRUE), pattern);
            ThrowIfFailed(pattern->SaveVariableTags(TRUE), pattern);
        }
        if (m_pPackage->m_gitHeader.m_dwCookie != 0) {
            CComPtr<IImageModelContainerHeader> header =
                m_pPackage->m_gitHeader.GetInterface<IImageModelContainerHeader>();
            ThrowIfFailed(header->SetModifiedExceptBitmap(TRUE), header);
        }
    });
}

template <class T>
HRESULT CImageModel<T>::SetModelColor(unsigned int u_uiColor)
{
    return Guarded(__LINE__, [&] {
        CModelLock lock(m_pPackage);
        // Sets the member alone; unlike the opacity, this tells neither observers nor pattern nor
        // header.
        m_uiModelColor = u_uiColor;
    });
}

template <class T>
HRESULT CImageModel<T>::GetModelColor(unsigned int* u_puiColor)
{
    return Guarded(__LINE__, [&] {
        if (!u_puiColor) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        *u_puiColor = m_uiModelColor;
    });
}

template <class T>
HRESULT CImageModel<T>::GetColorFromPosition(unsigned int u_inX, unsigned int u_inY, unsigned int* u_puiColor)
{
    if (!u_puiColor) {
        return Guarded(__LINE__, [] { Raise(OMBRA_E_NULLPOINTER, __LINE__); });
    }
    *u_puiColor = 0;
    // No lock across the read: a line another thread holds is waited for like any other.
    ILineData* line = nullptr;
    HRESULT hr = ReadLines(static_cast<int>(u_inX), 1, &line);
    if (FAILED(hr)) {
        return hr;
    }
    T pixel = 0;
    // The result is kept aside while the line is released and given back; returning at once on a
    // failure would leave the line locked. The failure is raised afterwards, so that it still
    // reaches the error record.
    hr = line->GetPixel(u_inY, &pixel);
    line->Release();
    const HRESULT given = DiscardLines(static_cast<int>(u_inX), 1);
    if (FAILED(hr)) {
        return Guarded(__LINE__, [&] { ThrowIfFailed(hr, nullptr); });
    }
    *u_puiColor = pixel;
    return given;
}

template <class T>
HRESULT CImageModel<T>::GetPixmapType(_EPixmapType* u_pePixmapType)
{
    return Guarded(__LINE__, [&] {
        if (!u_pePixmapType) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        *u_pePixmapType = static_cast<_EPixmapType>(Properties().usPixmapType);
    });
}

template <class T>
HRESULT CImageModel<T>::GetModelType(_EModelType* u_peModelType)
{
    return Guarded(__LINE__, [&] {
        if (!u_peModelType) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        *u_peModelType = static_cast<_EModelType>(Properties().usModelType);
    });
}

template <class T>
HRESULT CImageModel<T>::IsTemporary(char* u_pboTemporary)
{
    return Guarded(__LINE__, [&] {
        if (!u_pboTemporary) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        *u_pboTemporary = Properties().boTemporary;
    });
}

template <class T>
HRESULT CImageModel<T>::ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer, unsigned int* u_puiLineLength,
                                       char u_boForceUncompress)
{
    // Reads straight from the main file and passes the cache by, so changes that are only in
    // memory do not show. It moves the main archiver, which is why it needs the file lock as well.
    // On entry the length argument is the buffer's capacity in units; on return it is the number
    // of units delivered.
    return Guarded(__LINE__, [&] {
        if (!u_puiLineLength || !u_pvLineBuffer) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
        CModelLock lock(m_pPackage);
        CBinFileArchiver* tag = m_pPackage->m_pTagArchiver;
        if (u_uiLineNr >= m_uiNumberOfLines || (tag && tag->IsOpen() && tag->GetLength() != 0)) {
            Raise(kModelErrorLineNumber, __LINE__);
        }
        const CModelLineInfo& r = m_vLineInfo[u_uiLineNr];
        const uint64_t units = r.ui64MainFileSize;
        const unsigned int capacity = *u_puiLineLength;
        // A line without main-file data succeeds with length 0 and leaves the buffer untouched.
        if (units == 0) {
            *u_puiLineLength = 0;
            return;
        }
        CheckArchiver(m_pPackage->m_pArchiver);
        const bool expand = IsCompressedPixmap() && u_boForceUncompress;
        // The caller's buffer holds `capacity` units: a longer line is refused, nothing copied.
        if ((expand ? uint64_t{m_uiLineLength} : units) > capacity) {
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        m_pPackage->m_pArchiver->Seek(static_cast<LONGLONG>(r.ui64Offset), 0, false);
        if (expand) {
            // Bounds the temporary buffer before it is allocated: for a line length of 1000, more
            // than 2000 stored units are refused.
            if (units > 2 * uint64_t{std::max<uint32_t>(m_uiLineLength, 1)}) {
                Raise(kModelLineLengthError, __LINE__);
            }
            std::vector<T> stored(units);
            m_pPackage->m_pArchiver->LoadBuffer(reinterpret_cast<char*>(stored.data()),
                                                static_cast<UINT>(units * kBytesPerPixel));
            UncompressLine(stored.data(), static_cast<uint32_t>(units), static_cast<T*>(u_pvLineBuffer),
                                    m_uiLineLength);
            *u_puiLineLength = m_uiLineLength;
        } else {
            m_pPackage->m_pArchiver->LoadBuffer(static_cast<char*>(u_pvLineBuffer),
                                                static_cast<UINT>(units * kBytesPerPixel));
            *u_puiLineLength = static_cast<unsigned int>(units);
        }
    });
}

template <class T>
HRESULT CImageModel<T>::GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines,
                                       unsigned int* u_puiLineLengths, char u_boForceUncompress)
{
    return Guarded(__LINE__, [&] {
        if (!u_puiLineLengths && u_uiNrOfLines != 0) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(m_pPackage);
        CBinFileArchiver* tag = m_pPackage->m_pTagArchiver;
        if (u_uiFirstLine >= m_uiNumberOfLines || uint64_t{u_uiFirstLine} + u_uiNrOfLines > m_uiNumberOfLines ||
            (tag && tag->IsOpen() && tag->GetLength() != 0)) {
            Raise(kModelErrorLineNumber, __LINE__);
        }
        for (unsigned int i = 0; i < u_uiNrOfLines; ++i) {
            const uint64_t size = m_vLineInfo[u_uiFirstLine + i].ui64MainFileSize;
            // A forced length is the full line length for a line that has data, while a line
            // without any stays at 0, as ReadLineBuffer reports it.
            u_puiLineLengths[i] = u_boForceUncompress ? (size != 0 ? m_uiLineLength : 0) : static_cast<unsigned int>(size);
        }
    });
}

template <class T>
HRESULT CImageModel<T>::GetLineNrFromSecondaryPackage(int u_inLineNrP0, int* u_pinLineNr)
{
    return Guarded(__LINE__, [&] {
        // A package-zero number comes back unchanged and is not reduced to the line count;
        // elsewhere the result is the model line, or -1 for a design line outside the shape.
        if (!u_pinLineNr) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        *u_pinLineNr = IsPackageZero() ? u_inLineNrP0 : ToModelLine(u_inLineNrP0);
    });
}

// The header declares these three instantiations extern, so other translation units rely on this
// one for the members defined above. A further pixel type needs a line here and one in the header.
template class CImageModel<uint8_t>;
template class CImageModel<uint16_t>;
template class CImageModel<uint32_t>;
