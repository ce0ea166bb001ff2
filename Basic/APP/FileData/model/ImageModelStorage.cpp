// The model's storage operations the package and the header drive: the cache load and resize,
// the bitmap write of a save with its staged records and their commit, the exported table, the
// model's size, and the switch between the compressed and the expanded storage form.
#include <algorithm>
#include <limits>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/AtlExt.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ServiceItf.h"
#include "Basic/APP/FileData/model/StagingAllocator.h"
#include "platform/mfc/Exception.h"
#include "platform/utilities/ErrorCodes.h"

namespace {

constexpr const char* kSource = "ModelContainer";
constexpr int kErrorInvalidValue = 6;
// Raised by SaveLineTable and SaveBitmap when an exported model's offsets or sizes would not fit
// in 32 bits.
constexpr int kErrorTableTooLarge = 0x1043;
// 33,554,432 bytes. SaveBitmap may still ask for more when two full-height expanded lines need it.
constexpr uint64_t kMaxStagingBytes = uint64_t{32} << 20;

// Throws a heap-allocated exception by pointer, the MFC way, so whoever finally handles it also
// has to dispose of it. The line argument lets a helper such as RefuseWhileHeld report its
// caller's position.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// The result counts units of T, not bytes; callers multiply by kBytesPerPixel where they need
// bytes.
uint32_t UsedUnits(ILineData* line)
{
    unsigned int used = 0;
    ThrowIfFailed(line->GetUsedSize(&used), line);
    return used;
}

// The megabytes the memory manager has in one piece; 32 when there is none to ask.
uint64_t ContinuousMegabytes()
{
    CComPtr<IMemMgr> memMgr;
    DllGetMemMgr(&memMgr);
    unsigned int megabytes = 32;
    if (memMgr && FAILED(memMgr->GetContinuousPhysicalMemory(&megabytes))) {
        // Set again because the failed call may already have written to the variable.
        megabytes = 32;
    }
    return megabytes;
}

// The header's progress face, asked before any lock is taken; null when it shows none.
CComPtr<IModelLoadProgress> ShownProgress(const CGITCookie& header)
{
    if (header.m_dwCookie == 0) {
        return nullptr;
    }
    CComPtr<IImageModelContainerHeader> h = header.GetInterface<IImageModelContainerHeader>();
    CComPtr<IModelLoadProgress> progress;
    // A header without this interface is no error, just a load or save without progress. A failing
    // IsProgressShown, however, is raised.
    if (FAILED(h->QueryInterface(IID_IModelLoadProgress, reinterpret_cast<void**>(&progress))) || !progress) {
        return nullptr;
    }
    char shown = 0;
    ThrowIfFailed(progress->IsProgressShown(&shown), progress);
    return shown ? progress : nullptr;
}

// The percentages of model k of n over `steps` steps, each passed once it exceeds the last.
class CProgressSteps {
public:
    // Model index k out of n models, each taking the given number of steps: lines in the cache for
    // a load, lines of the model for a save.
    CProgressSteps(bool shown, uint64_t k, uint64_t n, uint64_t steps) : m_shown(shown), m_k(k), m_n(n), m_steps(steps) {}
    // Collects without calling out, so it can run under the locks; Report delivers the values
    // later. With k = 1, n = 4 and 200 steps, step 50 gives (100 × 200 + 50 × 100) / 800 = 31.
    // Steps that truncate to the same percentage add nothing, so the list rises strictly.
    void At(uint64_t step)
    {
        // Besides skipping work nobody will see, this keeps the division below from having a zero
        // divisor.
        if (!m_shown || m_n == 0 || m_steps == 0) {
            return;
        }
        // k × 100 / n + step × 100 / (n × steps), truncated.
        const int percent = static_cast<int>((m_k * 100 * m_steps + step * 100) / (m_n * m_steps));
        if (percent > m_last) {
            m_values.push_back(percent);
            m_last = percent;
        }
    }
    // Reported with no lock held.
    void Report(IModelLoadProgress* progress) const
    {
        for (int value : m_values) {
            ThrowIfFailed(progress->StepProgress(value), progress);
        }
    }

private:
    bool m_shown;
    uint64_t m_k, m_n, m_steps;
    // Starts below zero so that 0 percent counts as a new value.
    int m_last = -1;
    std::vector<int> m_values;
};

// The staging buffer of a bitmap write: from the staging allocator, halved while it raises
// a memory exception down to the floor, from the heap when it gives nothing.
template <class T>
class CStagingBuffer {
public:
    // With 4096 units wanted and a floor of 1000, failures at 4096, 2048 and 1024 end the loop,
    // because 512 is under the floor, and the heap then supplies 1000 units. If the allocator
    // returns null without raising, the heap supplies the size last asked for. The caller must use
    // Capacity(), which can be smaller than the request.
    CStagingBuffer(uint64_t units, uint64_t floorUnits)
    {
        while (units > 0) {
            try {
                m_pData = static_cast<T*>(g_pStagingAllocator->Allocate(static_cast<size_t>(units * sizeof(T))));
                break;
            } catch (CMemoryException* e) {
                // An MFC exception caught by pointer belongs to the handler, which has to delete
                // it before trying again.
                e->Delete();
                if (units / 2 < floorUnits) {
                    units = 0;
                    break;
                }
                units /= 2;
            }
        }
        if (units == 0) {
            // Reached when nothing was requested or the floor was hit. At least one unit is kept,
            // so Data() is not null even for an empty model.
            units = std::max<uint64_t>(floorUnits, 1);
        }
        if (m_pData) {
            m_boLarge = true;
        } else {
            m_heap.resize(static_cast<size_t>(units));
            m_pData = m_heap.data();
        }
        m_uiCapacity = units;
    }
    ~CStagingBuffer()
    {
        // Memory from the vector is released by the vector itself; handing it to the staging
        // allocator would free a block that allocator did not give out.
        if (m_boLarge) {
            g_pStagingAllocator->Free(m_pData);
        }
    }
    // A copy would hold the same pointer and free it a second time.
    CStagingBuffer(const CStagingBuffer&) = delete;
    CStagingBuffer& operator=(const CStagingBuffer&) = delete;

    T* Data() { return m_pData; }
    uint64_t Capacity() const { return m_uiCapacity; }

private:
    T* m_pData = nullptr;
    bool m_boLarge = false;
    uint64_t m_uiCapacity = 0;
    std::vector<T> m_heap;
};

}  // namespace

// Raises the wrong-state error at the first block with a locked line. The callers here hold the
// model lock around the check and the cache change that follows, so the check belongs to the same
// locked section.
template <class T>
void CImageModel<T>::RefuseWhileHeld(int line) const
{
    for (const CModelLineBlock& block : m_vBlocks) {
        if (block.HoldsLockedLine()) {
            Raise(kModelErrorWrongState, line);
        }
    }
}

// Rebuilds the whole cache from the files. LoadModel calls it with the file lock and the model
// lock held and after RefuseWhileHeld; the lookup lock comes last, which is the order the other
// methods here follow too.
template <class T>
void CImageModel<T>::FillCache()
{
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    // Nothing of the old array serves once the first block is rebuilt.
    m_vBlocks.assign(m_geometry.uiBlockCount, CModelLineBlock{});
    const uint32_t lpb = m_geometry.uiLinesPerBlock;
    // Rounds up so that a short last block gets a number: 1000 lines at 64 per block give 1063 /
    // 64 = 16 blocks. The test for 0 avoids dividing by zero when there is no geometry.
    const uint32_t blockNumbers = lpb == 0 ? 0 : (m_uiNumberOfLines + lpb - 1) / lpb;
    m_vBlockOfStart.assign(blockNumbers, -1);
    for (size_t b = 0; b < m_vBlocks.size(); ++b) {
        CModelLineBlock& block = m_vBlocks[b];
        BuildBlock(block);
        const uint32_t start = static_cast<uint32_t>(b) * lpb;
        // The last block may be short: block 15 of 1000 lines at 64 starts at 960 and holds 40.
        // The subtraction is unsigned, so the start must not lie past the last line.
        const uint32_t held = std::min(lpb, m_uiNumberOfLines - start);
        for (uint32_t j = 0; j < held; ++j) {
            LoadLineFromFile(start + j, block.lines[j]);
        }
        block.uiStartLine = start;
        block.uiLinesHeld = held;
        // Comes after the lines are loaded and the start and count are set, so a read that throws
        // leaves this block unmapped.
        MapBlock(b);
    }
}

template <class T>
void CImageModel<T>::LoadModel()
{
    // Uses the line count of the cache as its step count, not that of the model, because that is
    // what a load reads.
    CComPtr<IModelLoadProgress> progress = ShownProgress(m_pPackage->m_gitHeader);
    CProgressSteps steps(progress != nullptr, m_usModelIndex, m_pPackage->m_vModelProperties.size(),
                         m_geometry.uiCacheLines);
    {
        CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
        CModelLock lock(m_pPackage);
        // A worker holding a line would find no block to give it back to.
        RefuseWhileHeld(__LINE__);
        FillCache();
        for (uint64_t line = 0; line < m_geometry.uiCacheLines; ++line) {
            steps.At(line);
        }
    }
    if (progress) {
        steps.Report(progress);
    }
}

// Resizes the cache for a new width: store the edits, compute the geometry, then load again. An
// unloaded model just drops its cache, whatever the width passed.
template <class T>
void CImageModel<T>::ReallocMemLineData(unsigned int uWidth_in)
{
    bool stored = false;
    bool loaded = false;
    {
        CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
        CModelLock lock(m_pPackage);
        loaded = Properties().boLoaded != 0;
        if (!loaded) {
            DropCache();
            return;
        }
        // A loaded model has no geometry for a width of 0: it keeps its cache.
        if (uWidth_in == 0) {
            Raise(kErrorInvalidValue, __LINE__);
        }
        RefuseWhileHeld(__LINE__);
        // Must come before the geometry changes and the reload: FillCache discards the blocks and
        // reads the lines from file, so edits still sitting in the cache would be lost.
        stored = FlushDirtyLines();
        m_geometry = ComputeCacheGeometry(uWidth_in, m_uiNumberOfLines);
        m_pPackage->m_uiCacheWidth = m_geometry.uiCacheLines;
        m_pPackage->m_uiLinesPerBlock = m_geometry.uiLinesPerBlock;
    }
    // The tags are saved and the model reloaded after the locks are released. LoadModel takes them
    // again and repeats the check for held lines, since a line may have been taken in between.
    if (stored) {
        SavePatternVariableTags();
    }
    LoadModel();
}

// Returns bytes, and 0 for a model that is not loaded. It also changes records: a line without a
// size gets that of a freshly initialised one. If a fresh line uses 500 units, three such lines
// and one of 200 make 1700 units, or 3400 bytes at two bytes per unit.
template <class T>
uint64_t CImageModel<T>::GetModelSize()
{
    if (!Properties().boLoaded) {
        return 0;
    }
    LineDataCreateInfo info{static_cast<int32_t>(kBytesPerPixel), 1};
    CComPtr<ILineData> fresh;
    CreateTemplateComponent(fresh, CLSID_LineData, &info);
    ThrowIfFailed(fresh->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), fresh);
    const uint64_t s = UsedUnits(fresh);
    CModelLock lock(m_pPackage);
    uint64_t units = 0;
    for (uint32_t i = 0; i < m_vLineInfo.size(); ++i) {
        CModelLineInfo& r = m_vLineInfo[i];
        if (r.ui64SavedSize == 0) {
            r.ui64StoredSize = r.ui64SavedSize = s;
            r.ui64MainFileSize = 0;
            r.uiLineNr = i;
            r.boInTmpFile = 1;
            // The count tells CommitSavedLines that a record changed after it was staged, so each
            // change of a line's size has to raise it.
            ++r.uiChangeCount;
        }
        units += r.ui64SavedSize;
    }
    return units * kBytesPerPixel;
}

// Writes two arrays, all byte offsets first and then all sizes in units. Offsets count from the
// start of the table, so the first equals the table's own length. Three lines of 10, 20 and 30
// units at two bytes give offsets 24, 44 and 84.
template <class T>
void CImageModel<T>::SaveLineTable(CBinFileArchiver* archiver)
{
    CheckArchiver(archiver);
    CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
    CModelLock lock(m_pPackage);
    const uint64_t n = m_vLineInfo.size();
    std::vector<uint32_t> offsets(n);
    std::vector<uint32_t> sizes(n);
    // Two 32-bit fields per line.
    uint64_t at = 8 * n;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t saved = m_vLineInfo[i].ui64SavedSize;
        // The exported table has 32-bit fields: a model they cannot describe is refused before
        // anything is written.
        if (at > std::numeric_limits<uint32_t>::max() || saved > std::numeric_limits<uint32_t>::max()) {
            Raise(kErrorTableTooLarge, __LINE__);
        }
        offsets[i] = static_cast<uint32_t>(at);
        sizes[i] = static_cast<uint32_t>(saved);
        at += saved * kBytesPerPixel;
    }
    // The loop tests where each line starts; this tests where the last one ends.
    if (at > std::numeric_limits<uint32_t>::max()) {
        Raise(kErrorTableTooLarge, __LINE__);
    }
    archiver->SaveValueA(offsets.data(), static_cast<int>(n));
    archiver->SaveValueA(sizes.data(), static_cast<int>(n));
}

// Writes the lines in order through the staging buffer and prepares a new record for each, leaving
// the live records' positions alone. CommitSavedLines later puts the staged records in force, so a
// save that fails before the end leaves the model pointing at its old data.
template <class T>
void CImageModel<T>::SaveBitmap(CBinFileArchiver* archiver)
{
    CheckArchiver(archiver);
    // Records staged by an earlier save must not survive if this one throws, or a commit would
    // apply positions from the wrong write.
    DropSavedLines();
    const bool exported = m_pPackage->m_usMainId == kExportedModelMainId;
    // Only in this case is a line tested for being empty and recorded with a main file size of 0.
    const bool normal = !exported && !m_pPackage->IsLegacyPackage();
    // Called before staging because it fills in missing sizes and raises change counts; done
    // later, the staged counts would no longer match.
    const uint64_t total = GetModelSize();
    const uint64_t n = m_uiNumberOfLines;
    if (exported && 8 * n + total > std::numeric_limits<uint32_t>::max()) {
        Raise(kErrorTableTooLarge, __LINE__);
    }
    // At most 32 MiB (less when the memory manager has less in one piece), at least two
    // full-height expanded lines, never more than the model.
    const uint64_t floorBytes = 2 * uint64_t{m_pPackage->m_uiDesignHeight} * kBytesPerPixel;
    // With 16 MB in one piece, a small floor and a 100 MiB model, this is 16 MiB, or 8,388,608
    // units of two bytes. A 5 MiB model gets 5 MiB.
    const uint64_t wanted = std::min(total, std::max(std::min(ContinuousMegabytes() << 20, kMaxStagingBytes), floorBytes));
    CStagingBuffer<T> buffer(wanted / kBytesPerPixel, std::min(total, floorBytes) / kBytesPerPixel);

    CComPtr<IModelLoadProgress> progress = ShownProgress(m_pPackage->m_gitHeader);
    CProgressSteps steps(progress != nullptr, m_usModelIndex, m_pPackage->m_vModelProperties.size(), n);

    // Two lines: one to read uncached lines into, one to take the shifted copy of an exported
    // line.
    LineDataCreateInfo info{static_cast<int32_t>(kBytesPerPixel), 2};
    CComPtr<IUnknown> scratchData;
    CreateTemplateComponent(scratchData, CLSID_LineData, &info);
    CComPtr<IQueryLine> query;
    ThrowIfFailed(scratchData->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&query)), scratchData);
    CComPtr<ILineData> scratch;
    CComPtr<ILineData> shifted;
    ThrowIfFailed(query->QueryLine(&scratch, 0), query);
    ThrowIfFailed(query->QueryLine(&shifted, 1), query);
    ThrowIfFailed(scratch->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), scratch);
    ThrowIfFailed(shifted->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), shifted);

    {
        CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
        CModelLock lock(m_pPackage);
        // No reader takes a cached line while its bytes are copied out.
        CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
        const size_t index = m_usModelIndex;
        std::vector<uint64_t>& firsts = m_pPackage->m_vui64FirstBitmapOffsets;
        if (firsts.size() <= index) {
            firsts.resize(index + 1, 0);
        }
        // An offset of 0 means the start is not known yet, so the model begins at the archive's
        // current position. Otherwise it begins where the previous model's save, or an earlier
        // save of this one, recorded it.
        if (firsts[index] == 0) {
            firsts[index] = archiver->GetPosition();
        } else {
            archiver->Seek(static_cast<LONGLONG>(firsts[index]), 0, true);
        }
        const uint64_t first = firsts[index];
        if constexpr (sizeof(T) == 4) {
            if (exported) {
                const uint32_t pixmapType = Properties().usPixmapType;
                // A shifter is made for one pixmap type, so it is replaced when the type has
                // changed since it was created.
                if (m_pLineShifter && m_uiShifterPixmapType != pixmapType) {
                    m_pLineShifter.Release();
                }
                if (!m_pLineShifter) {
                    int32_t shifterInfo = static_cast<int32_t>(pixmapType);
                    CreateTemplateComponent(m_pLineShifter, CLSID_LineShifter, &shifterInfo);
                    m_uiShifterPixmapType = pixmapType;
                }
            }
        }
        auto write = [&](const T* units, uint64_t count) {
            if (count == 0) {
                return;
            }
            // An exported model is a file of the archive's byte order; a saved bitmap is bytes.
            if (exported) {
                archiver->SaveValueA(units, static_cast<int>(count));
            } else {
                archiver->SaveBuffer(reinterpret_cast<const char*>(units), static_cast<UINT>(count * kBytesPerPixel));
            }
        };
        // Kept local until every line is written; an exception on the way leaves m_vStaged empty.
        std::vector<StagedLine> staged(n);
        uint64_t used = 0;     // units in the buffer
        uint64_t written = 0;  // units of the model written so far
        // The new record of a line written next, beside its live one.
        auto stage = [&](uint32_t L, uint64_t units, bool empty, bool held) {
            const CModelLineInfo& live = m_vLineInfo[L];
            StagedLine& s = staged[L];
            s.record = live;
            s.record.ui64Offset = first + kBytesPerPixel * written;
            s.record.ui64StoredSize = s.record.ui64SavedSize = units;
            s.record.ui64MainFileSize = empty ? 0 : units;
            s.record.uiLineNr = L;
            s.record.boInTmpFile = 0;
            s.record.boCompressed = IsCompressedPixmap() ? 1 : 0;
            s.record.boLegacyForm = 0;
            // Both counts are taken as they are now; CommitSavedLines compares them with the live
            // ones to see what happened to the line since.
            s.uiStoreCount = live.uiStoreCount;
            s.uiChangeCount = live.uiChangeCount;
            s.boKeepDirty = held;
            written += units;
            steps.At(L);
        };
        for (uint32_t L = 0; L < n; ++L) {
            const CModelLineInfo& live = m_vLineInfo[L];
            const CModelLineEntry* entry = Entry(L);
            CComPtr<ILineData> line = GetCachedLine(L);
            bool held = false;
            // A cached line can be used directly only if no one holds it and its content was
            // readable; otherwise the stored version is written.
            const bool freeCached = line && entry && entry->uiLockCount.load() == 0 && !entry->boUnreadable;
            // A stored line in the model's own form goes from its file into the buffer as it is.
            const uint64_t stored = live.ui64StoredSize;
            // Copying raw needs a stored line of the same form and a plausible length that fits
            // the buffer. Exported lines are excluded because they may need shifting and are
            // written in the archive's byte order, legacy ones because they have another form.
            if (!freeCached && !exported && !live.boLegacyForm && live.ui64Offset != 0 &&
                (live.boCompressed != 0) == IsCompressedPixmap() && stored <= buffer.Capacity() &&
                IsPossibleLineLength(stored, CLineInfoShape{m_uiLineLength, IsCompressedPixmap()})) {
                held = line != nullptr;
                CBinFileArchiver* source = live.boInTmpFile ? m_pPackage->m_pTmpArchiver : m_pPackage->m_pArchiver;
                CheckArchiver(source);
                // Makes room first, since the read goes straight into the buffer behind the lines
                // already waiting there.
                if (stored > buffer.Capacity() - used) {
                    write(buffer.Data(), used);
                    used = 0;
                }
                T* at = buffer.Data() + used;
                source->Seek(static_cast<LONGLONG>(live.ui64Offset), 0, false);
                source->LoadBuffer(reinterpret_cast<char*>(at), static_cast<UINT>(stored * kBytesPerPixel));
                bool empty = false;
                if constexpr (sizeof(T) != 4) {
                    // An empty compressed line is exactly two zero units; an empty expanded one is
                    // zero throughout.
                    empty = normal && (IsCompressedPixmap() ? stored == 2 && at[0] == 0 && at[1] == 0
                                                            : std::all_of(at, at + stored, [](T u) { return u == 0; }));
                }
                used += stored;
                stage(L, stored, empty, held);
                continue;
            }
            if (!freeCached) {
                // A line another thread holds is written as it is stored, never while in use.
                held = line && entry && entry->uiLockCount.load() != 0;
                ThrowIfFailed(scratch->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), scratch);
                LoadLineFromFile(L, scratch);
                line = scratch;
            }
            const bool empty = normal && IsLineEmpty(line);
            if constexpr (sizeof(T) == 4) {
                if (exported) {
                    // The shift goes into a copy: the cache keeps its pixels.
                    ThrowIfFailed(shifted->CopyFrom(line), shifted);
                    ThrowIfFailed(m_pLineShifter->Do(shifted, ShiftMode_8BitLeft, FALSE), m_pLineShifter);
                    line = shifted;
                }
            }
            const uint64_t units = UsedUnits(line);
            void* data = nullptr;
            ThrowIfFailed(line->GetLine(&data), line);
            // Flushing before the size test below keeps the lines in order. With a capacity of 100
            // and 60 used, a line of 150 first sends out the 60 and then goes out directly, while
            // one of 50 sends out the 60 and is copied to the start of the buffer.
            if (units > buffer.Capacity() - used) {
                write(buffer.Data(), used);
                used = 0;
            }
            if (units > buffer.Capacity()) {
                // A line longer than the whole buffer goes out from its own bytes.
                write(static_cast<const T*>(data), units);
            } else {
                std::copy_n(static_cast<const T*>(data), units, buffer.Data() + used);
                used += units;
            }
            stage(L, units, empty, held);
        }
        write(buffer.Data(), used);
        // The next model starts where this one ends; its own SaveBitmap will seek to this
        // position.
        if (index + 1 < m_pPackage->m_vModelProperties.size()) {
            if (firsts.size() <= index + 1) {
                firsts.resize(index + 2, 0);
            }
            firsts[index + 1] = archiver->GetPosition();
        }
        m_vStaged = std::move(staged);
    }
    if (progress) {
        steps.Report(progress);
    }
}

// Puts the staged records in force and returns true if the temporary file still holds a newer
// version of some line. A line staged at store 3, change 7 and still there takes its record and
// becomes clean. At store 3, change 9 it takes the record but stays dirty. At store 4 it keeps its
// live record. With nothing staged it returns false.
template <class T>
bool CImageModel<T>::CommitSavedLines()
{
    CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
    CModelLock lock(m_pPackage);
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    bool keepTmpFile = false;
    for (size_t L = 0; L < m_vStaged.size() && L < m_vLineInfo.size(); ++L) {
        const StagedLine& s = m_vStaged[L];
        CModelLineInfo& live = m_vLineInfo[L];
        if (live.uiStoreCount != s.uiStoreCount) {
            // Stored again after the save: its newest version is in the temporary file.
            keepTmpFile = true;
            continue;
        }
        // The old copy's space is given back while the live record still says where it is; the
        // assignment below overwrites that.
        if (live.boInTmpFile && live.ui64Offset != 0 && !live.boLegacyForm) {
            ReleaseFileSpace(live.ui64Offset, live.ui64StoredSize);
        }
        const bool changed = live.uiChangeCount != s.uiChangeCount;
        CModelLineInfo next = s.record;
        // Counted on from the live values, not the staged ones, so the counts do not go backwards.
        next.uiChangeCount = live.uiChangeCount + 1;
        next.uiStoreCount = live.uiStoreCount + 1;
        if (changed) {
            next.ui64SavedSize = live.ui64SavedSize;  // the cached line's size, which goes out next
        }
        live = next;
        // A line changed since, or held during the save, was not written in its cached state, so
        // it has to remain dirty for a later store.
        if (!changed && !s.boKeepDirty) {
            SetLineDirty(static_cast<int64_t>(L), false);
        }
    }
    m_vStaged.clear();
    return keepTmpFile;
}

template <class T>
void CImageModel<T>::DropSavedLines()
{
    CModelLock lock(m_pPackage);
    m_vStaged.clear();
}

// Converts every line through the cache, loading blocks as needed, and marks each dirty. The
// direction is fixed before the loop from the form at the start. The converted lines reach a file
// later, when dirty lines are stored.
template <class T>
void CImageModel<T>::ToggleStorageForm()
{
    bool saveTags = false;
    {
        CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
        CModelLock lock(m_pPackage);
        // Under the package's own load a held line would make this wait for ever.
        RefuseWhileHeld(__LINE__);
        if (m_vBlocks.empty() && m_uiNumberOfLines != 0) {
            Raise(kModelErrorNotCached, __LINE__);
        }
        m_boToggling = true;
        int64_t taken = -1;  // the line this thread holds, if any
        try {
            const bool toExpanded = IsCompressedPixmap();
            for (uint32_t L = 0; L < m_uiNumberOfLines; ++L) {
                CModelLineEntry* entry = Entry(L);
                if (!entry) {
                    // The line is not cached, so a block has to give way to the one that contains
                    // it.
                    const int32_t victim = ChooseVictimBlock(L);
                    if (victim < 0) {
                        Raise(kModelErrorWrongState, __LINE__);
                    }
                    LoadBlockForLine(L, victim, saveTags);  // takes the line
                    entry = Entry(L);
                } else if (!entry->TryTake()) {
                    Raise(kModelErrorWrongState, __LINE__);
                }
                taken = L;
                CComPtr<ILineData> line = GetCachedLine(L);
                {
                    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
                    // An unreadable line has to be loaded again first, or the conversion would
                    // work on content that was never read properly.
                    if (entry->boUnreadable) {
                        ReloadUnreadableLine(L);
                    }
                    ThrowIfFailed(toExpanded ? line->Uncompress() : line->Compress(), line);
                    entry->boDirty = 1;
                    CModelLineInfo& r = m_vLineInfo[L];
                    // The size differs between the two forms, so it is measured again after the
                    // conversion; GetModelSize and SaveLineTable add up these values.
                    r.ui64SavedSize = UsedUnits(line);
                    r.boCompressed = toExpanded ? 0 : 1;
                    ++r.uiChangeCount;
                }
                // Cleared before the unlock so that an exception from UnlockLine does not make the
                // handler unlock the line again.
                taken = -1;
                UnlockLine(L);
            }
        } catch (...) {
            if (taken >= 0) {
                UnlockLine(taken);
            }
            m_boToggling = false;
            throw;
        }
        m_boToggling = false;
    }
    // Done once the locks are released, as in ReallocMemLineData.
    if (saveTags) {
        SavePatternVariableTags();
    }
}

// Builds records for a model without using a line table: each line is passed to the decoder with
// offset 0 and the full line length, along with the position of the raw bitmap. Decoding finishes
// before the records are replaced, so an exception there leaves the old ones in place.
template <class T>
void CImageModel<T>::SetLegacyLinesByPosition()
{
    const size_t n = m_uiNumberOfLines;
    std::vector<CModelLineInfo> records = DecodeLegacyLineInfo(
        std::vector<uint32_t>(n, 0), std::vector<uint32_t>(n, m_uiLineLength), m_pPackage->m_ui64RawBitmapPos,
        CLineInfoShape{m_uiLineLength, IsCompressedPixmap()});
    CModelLock lock(m_pPackage);
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    m_vLineInfo = std::move(records);
    // Staged records describe the lines just replaced, and a later commit would write them over
    // the new ones.
    m_vStaged.clear();
}

// True as soon as one block is in use, false without blocks. It takes no lock itself, unlike
// IsModelModified.
template <class T>
bool CImageModel<T>::IsResident() const
{
    return std::any_of(m_vBlocks.begin(), m_vBlocks.end(), [](const CModelLineBlock& b) { return !b.IsEmpty(); });
}

template <class T>
bool CImageModel<T>::IsModelModified() const
{
    CModelLock lock(m_pPackage);
    for (const CModelLineBlock& block : m_vBlocks) {
        // Stops at the lines held, because a short last block has fewer lines than the others.
        for (uint32_t j = 0; j < block.uiLinesHeld; ++j) {
            if (block.entries[j].boDirty) {
                return true;
            }
        }
    }
    return false;
}

// The member bodies are in this source file, so other sources can link only to the pixel types
// instantiated here; a new type needs its own line.
template class CImageModel<uint8_t>;
template class CImageModel<uint16_t>;
template class CImageModel<uint32_t>;
