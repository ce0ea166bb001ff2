// The model's construction, its IUnknown, the cache operations, and the transfers of single
// lines between the cache and the files.
#include "Basic/APP/FileData/model/ImageModel.h"

#include <algorithm>
#include <cstdlib>

#include "Basic/APP/FileData/model/LegacyPixels.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Defines/AtlExt.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/PatternItf.h"
#include "Includes/SettingsItf.h"
#include "platform/utilities/ErrorCodes.h"

namespace {

constexpr const char* kSource = "ModelContainer";

// Throws a heap-allocated COmbraException by pointer, so a handler has to catch `COmbraException*`
// and call Delete() on it, as the refill loop in LoadBlockForLine does. Callers pass their own
// __LINE__ so that the exception names the place of the failed check and not this helper.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Units of a legacy line from the archiver's current position. The earlier generation's files
// store 16-bit pixels and run units most significant byte first whatever byte order their header
// names, so these are never read in the archiver's order; other widths are.
template <class T>
void LoadLegacyUnits(CBinFileArchiver* archiver, T* units, uint32_t count)
{
    // The bytes are read into the caller's own buffer and combined in place. This works because
    // both bytes of unit i are read before unit i is written, and no later unit overlaps them. The
    // bytes 0x0A 0xBC become 0x0ABC on a host of either byte order.
    if constexpr (sizeof(T) == 2) {
        archiver->LoadBuffer(reinterpret_cast<char*>(units), count * 2U);
        auto* bytes = reinterpret_cast<const uint8_t*>(units);
        for (uint32_t i = 0; i < count; ++i) {
            units[i] = static_cast<T>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        }
    } else {
        archiver->LoadValueA(units, static_cast<int>(count));
    }
}

// The value with every used bit set for a unit of this width: 8 of 8 bits, 12 of 16, or 24 of 32.
template <class T>
constexpr uint32_t DefaultModelColor()
{
    if constexpr (sizeof(T) == 1) {
        return 0xFF;
    } else if constexpr (sizeof(T) == 2) {
        return 0xFFF;
    } else {
        return 0xFFFFFF;
    }
}

// The settings store's check-lines setting, read with no lock held. The check is a diagnostic
// whose results nobody looks at, so a store that is missing or cannot answer leaves it off.
bool ReadCheckLineSetting()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings) {
        return false;
    }
    char check = 0;
    return SUCCEEDED(settings->GetCheckLine(&check)) && check != 0;
}

// The result counts units of T, not bytes. Code that needs a file length multiplies it by
// kBytesPerPixel.
uint32_t UsedSize(ILineData* line)
{
    unsigned int used = 0;
    ThrowIfFailed(line->GetUsedSize(&used), line);
    return used;
}

}  // namespace

// A model line runs along the shape's height: the shape's width gives the number of lines and its
// height the length of each. The check setting is read before any lock is taken. Creation kind 2
// starts with filled, mapped blocks; any other kind leaves them without line objects until
// LoadBlockForLine first uses them.
template <class T>
CImageModel<T>::CImageModel(CModelContainerRoot* package, uint32_t cacheWidth, uint32_t creationKind,
                            uint16_t modelIndex, uint32_t fillValue)
    : m_pPackage(package),
      m_usModelIndex(modelIndex),
      m_uiFillValue(fillValue),
      m_uiCreationKind(creationKind),
      m_uiModelColor(DefaultModelColor<T>()),
      m_uiNumberOfLines(package->m_uiShapeWidth),
      m_uiLineLength(package->m_uiShapeHeight)
{
    m_boCheckLines = ReadCheckLineSetting();
    m_geometry = ComputeCacheGeometry(cacheWidth, m_uiNumberOfLines);
    {
        CModelLock lock(m_pPackage);
        m_pPackage->m_uiCacheWidth = m_geometry.uiCacheLines;
        m_pPackage->m_uiLinesPerBlock = m_geometry.uiLinesPerBlock;
    }
    m_vLineInfo.resize(m_uiNumberOfLines);
    m_vBlocks.resize(m_geometry.uiBlockCount);
    const uint32_t blockNumbers =
        m_geometry.uiLinesPerBlock == 0 ? 0 : (m_uiNumberOfLines + m_geometry.uiLinesPerBlock - 1) / m_geometry.uiLinesPerBlock;
    m_vBlockOfStart.assign(blockNumbers, -1);
    if (creationKind == 2) {
        ResetLineInfo();
        for (size_t b = 0; b < m_vBlocks.size(); ++b) {
            CModelLineBlock& block = m_vBlocks[b];
            BuildBlock(block);
            block.uiStartLine = static_cast<uint32_t>(b) * m_geometry.uiLinesPerBlock;
            block.uiLinesHeld = std::min(m_geometry.uiLinesPerBlock, m_uiNumberOfLines - block.uiStartLine);
            // Runs over the allocated lines, so the spare lines of a short last block are filled
            // and marked as well. The write-back loops stop at uiLinesHeld, so a spare line's
            // dirty mark does not cause a store.
            for (uint32_t j = 0; j < block.uiLinesAllocated; ++j) {
                ThrowIfFailed(block.lines[j]->FillLine(m_uiFillValue), block.lines[j]);
                // A new line exists only in the cache, so it starts dirty and reaches the
                // temporary file when its block is evicted or flushed. A line that starts clean
                // has offset 0 in its record and is filled with m_uiFillValue again when it is
                // reloaded.
                block.entries[j].boDirty = m_pPackage->m_boWriteDirectly ? 0 : 1;
            }
            MapBlock(b);
        }
    }
}

template <class T>
CImageModel<T>::~CImageModel() = default;

// The package answers for the model, except for the two model interfaces, which are refused here
// with a null result. They are not passed on to the package, so code that wants a model has to get
// it another way.
template <class T>
HRESULT CImageModel<T>::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IImageModel || iid == IID_IImageModelExt) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return m_pPackage->QueryPackageInterface(iid, object);
}

// The model keeps no count of its own. AddRef and Release both go to the package, so a reference
// to a model counts as a reference to its package.
template <class T>
ULONG CImageModel<T>::AddRef()
{
    return m_pPackage->AddRefPackage();
}

template <class T>
ULONG CImageModel<T>::Release()
{
    return m_pPackage->ReleasePackage();
}

// ---- Cache operations -----------------------------------------------------------------------

template <class T>
uint32_t CImageModel<T>::GetBlockStart(int64_t line) const
{
    if (m_geometry.uiLinesPerBlock == 0) {
        return 0;
    }
    const uint32_t m = ReduceLine(line, m_uiNumberOfLines);
    return m - m % m_geometry.uiLinesPerBlock;
}

template <class T>
int32_t CImageModel<T>::FindCachedBlock(int64_t line) const
{
    if (m_geometry.uiLinesPerBlock == 0 || m_vBlockOfStart.empty()) {
        return -1;
    }
    return m_vBlockOfStart[GetBlockStart(line) / m_geometry.uiLinesPerBlock];
}

template <class T>
const CModelLineEntry* CImageModel<T>::Entry(int64_t line) const
{
    const int32_t b = FindCachedBlock(line);
    if (b < 0) {
        return nullptr;
    }
    const CModelLineBlock& block = m_vBlocks[static_cast<size_t>(b)];
    return &block.entries[ReduceLine(line, m_uiNumberOfLines) % block.uiLinesAllocated];
}

template <class T>
CModelLineEntry* CImageModel<T>::Entry(int64_t line)
{
    // The const_cast is legal because this overload runs only on a non-const model, whose blocks
    // are therefore writable.
    return const_cast<CModelLineEntry*>(static_cast<const CImageModel*>(this)->Entry(line));
}

// Returns a counted reference, or null when the line is not cached. The reference keeps the line
// object alive but does not pin its content: unless the line is also locked through LockLine, its
// block may be refilled with other lines.
template <class T>
CComPtr<ILineData> CImageModel<T>::GetCachedLine(int64_t line) const
{
    const int32_t b = FindCachedBlock(line);
    if (b < 0) {
        return nullptr;
    }
    const CModelLineBlock& block = m_vBlocks[static_cast<size_t>(b)];
    return block.lines[ReduceLine(line, m_uiNumberOfLines) % block.uiLinesAllocated];
}

// Pins a cached line: ChooseVictimBlock passes over a block that holds a locked line. The count
// allows several holders at once, while `holder` keeps only the thread that locked last. False
// means that the line is not cached and nothing was locked, so the caller must not unlock it.
template <class T>
bool CImageModel<T>::LockLine(int64_t line)
{
    CModelLineEntry* entry = Entry(line);
    if (!entry) {
        return false;
    }
    entry->uiLockCount.fetch_add(1);
    entry->holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

// The result only tells whether the line is cached. Whether the release was the one worth
// announcing is decided by the entry's Release(), and waiters are notified only when it returns
// true.
template <class T>
bool CImageModel<T>::UnlockLine(int64_t line)
{
    CModelLineEntry* entry = Entry(line);
    if (!entry) {
        return false;
    }
    // A release of a line nobody holds would wrap the count and lock the line for good.
    if (entry->Release()) {
        m_pPackage->NotifyLineReleased();
    }
    return true;
}

template <class T>
uint32_t CImageModel<T>::GetLineLockCount(int64_t line) const
{
    const CModelLineEntry* entry = Entry(line);
    if (!entry) {
        // An uncached line has no count. Raising here keeps a result of 0 unambiguous: the line is
        // cached and nobody holds it.
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    }
    return entry->uiLockCount.load();
}

// A dirty line is written to the temporary file by the next flush, or before its block is
// refilled. A false result means that the line is not cached and the mark was not recorded.
template <class T>
bool CImageModel<T>::SetLineDirty(int64_t line, bool dirty)
{
    CModelLineEntry* entry = Entry(line);
    if (!entry) {
        return false;
    }
    entry->boDirty = dirty ? 1 : 0;
    return true;
}

template <class T>
bool CImageModel<T>::IsLineDirty(int64_t line) const
{
    const CModelLineEntry* entry = Entry(line);
    // An uncached line counts as clean, which fits the eviction in LoadBlockForLine: it stores
    // dirty lines before it unmaps their block.
    return entry && entry->boDirty;
}

// Picks the unlocked block whose start lies farthest from the wanted one. For a target of 24 with
// blocks at 8 and 16 and one empty block, the distances are 16, 8 and |-1 - 24| = 25, so the empty
// block is taken. The result is -1 when every block holds a locked line, and the caller has to
// handle that before it uses the index.
template <class T>
int32_t CImageModel<T>::ChooseVictimBlock(int64_t line) const
{
    const int64_t target = GetBlockStart(line);
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t b = 0; b < m_vBlocks.size(); ++b) {
        const CModelLineBlock& block = m_vBlocks[b];
        if (block.HoldsLockedLine()) {
            continue;
        }
        const int64_t start = static_cast<int32_t>(block.uiStartLine);  // an empty block counts as -1
        const int64_t distance = std::llabs(start - target);
        // Because of >= a block at distance 0 can still be chosen when it is the only unlocked
        // one, and of several equally distant blocks the last one wins.
        if (distance >= bestDistance) {
            best = static_cast<int32_t>(b);
            bestDistance = distance;
        }
    }
    return best;
}

template <class T>
bool CImageModel<T>::IsCompressedPixmap() const
{
    // Read from the properties at each call, so the answer follows a change of the pixmap type at
    // once. While m_boToggling is set, a line already stored may have the other form, which is why
    // LoadLineFromFile then trusts the record instead.
    const unsigned short type = Properties().usPixmapType;
    return type == PixmapType_L08Compressed || type == PixmapType_L12Compressed || type == PixmapType_TrCCompressed;
}

template <class T>
bool CImageModel<T>::IsLineEmpty(ILineData* line) const
{
    if constexpr (sizeof(T) == 4) {
        (void)line;
        return false;  // a 32-bit line is never recorded as empty
    } else {
        void* buffer = nullptr;
        ThrowIfFailed(line->GetLine(&buffer), line);
        const uint32_t used = UsedSize(line);
        const T* units = static_cast<const T*>(buffer);
        if (IsCompressedPixmap()) {
            // A compressed line counts as empty only in the form of exactly two units, both 0.
            // Testing the size first keeps units[1] from being read when fewer units are in use.
            return used == 2 && units[0] == 0 && units[1] == 0;
        }
        // Only used units are examined, and no more than a line's length of them. A line with no
        // used units counts as empty, since all_of is true for an empty range.
        return std::all_of(units, units + std::min(used, m_uiLineLength), [](T u) { return u == 0; });
    }
}

template <class T>
int32_t CImageModel<T>::ToModelLine(int32_t designLine) const
{
    // The leading :: is needed: without it the name would resolve to this member, which hides the
    // free function of the same name.
    return ::ToModelLine(designLine, m_pPackage->m_uiDesignWidth, m_pPackage->m_uiShapeOffsetX, m_uiNumberOfLines);
}

// Creates one line-data component for the whole block and fetches a handle to each of its lines.
// The handles are gathered in a local vector and the block is changed only after every call has
// succeeded. A failure thus leaves pLineData null, and the next fault-in builds the block again.
template <class T>
void CImageModel<T>::BuildBlock(CModelLineBlock& block)
{
    const uint32_t lines = m_geometry.uiLinesPerBlock;
    LineDataCreateInfo info{static_cast<int32_t>(kBytesPerPixel), static_cast<int32_t>(lines)};
    CComPtr<IUnknown> object;
    CreateTemplateComponent(object, CLSID_LineData, &info);
    CComPtr<IQueryLine> query;
    ThrowIfFailed(object->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&query)), object);
    std::vector<CComPtr<ILineData>> handles(lines);
    for (uint32_t j = 0; j < lines; ++j) {
        ThrowIfFailed(query->QueryLine(&handles[j], static_cast<int>(j)), query);
        ThrowIfFailed(handles[j]->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), handles[j]);
    }
    block.pLineData = object;
    block.lines = std::move(handles);
    // Gives every line a fresh entry with no locks. Pointers that Entry returned for this block
    // earlier are invalid from here on.
    block.entries.assign(lines, CModelLineEntry{});
    block.uiLinesAllocated = lines;
}

// The slot is derived from uiStartLine, so the block must already have its new start, and must not
// be empty, when this is called.
template <class T>
void CImageModel<T>::MapBlock(size_t index)
{
    m_vBlockOfStart[m_vBlocks[index].uiStartLine / m_geometry.uiLinesPerBlock] = static_cast<int32_t>(index);
}

// Must run before uiStartLine is cleared, because the slot to reset is computed from it. An empty
// block has no slot and is left alone.
template <class T>
void CImageModel<T>::UnmapBlock(size_t index)
{
    const CModelLineBlock& block = m_vBlocks[index];
    if (!block.IsEmpty()) {
        m_vBlockOfStart[block.uiStartLine / m_geometry.uiLinesPerBlock] = -1;
    }
}

// Gives the victim block the range that contains `line`: store its dirty lines, unmap it, read the
// new range, map it, and lock the wanted line. The caller holds the file lock and the package
// lock, and passes a valid index of a block without locked lines. `saveTags` is only ever set
// here, so one flag can collect the result of several calls; the caller saves the tags after
// leaving the locks.
template <class T>
void CImageModel<T>::LoadBlockForLine(uint32_t line, int32_t victim, bool& saveTags)
{
    // Readers that look lines up without the package lock stay out while the block changes.
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    CModelLineBlock& block = m_vBlocks[static_cast<size_t>(victim)];
    // Write-back first, under both locks, with the table entries of what was stored, so that
    // no other thread sees the entries of one line land out of order.
    if (!block.IsEmpty()) {
        bool stored = false;
        for (uint32_t j = 0; j < block.uiLinesHeld; ++j) {
            if (block.entries[j].boDirty) {
                // The dirty mark goes only after the store has succeeded. If a store raises, the
                // line stays dirty and the block is still mapped to its old range, so the content
                // is not lost.
                StoreLineInTmpFile(block.uiStartLine + j, block.lines[j]);
                block.entries[j].boDirty = 0;
                stored = true;
            }
        }
        // The table entries of the whole held range are rewritten, not just those of the stored
        // lines. A false result means there is no table in the tag file to update in place, so the
        // tags have to be saved as a whole.
        if (stored && !StoreLineInfo(block.uiStartLine, block.uiLinesHeld)) {
            saveTags = true;
        }
    }
    const size_t index = static_cast<size_t>(victim);
    UnmapBlock(index);
    block.uiStartLine = CModelLineBlock::kEmpty;
    block.uiLinesHeld = 0;
    if (!block.pLineData) {
        BuildBlock(block);  // an empty block gets its lines at its first fault-in
    }
    const uint32_t start = GetBlockStart(line);
    const uint32_t held = std::min(m_geometry.uiLinesPerBlock, m_uiNumberOfLines - start);
    // A refill that fails leaves the block empty, so no other range's lines serve this one.
    for (uint32_t j = 0; j < held; ++j) {
        // Clears the lock count and the dirty and unreadable marks left by the previous range.
        // This relies on the victim having no locked line, as a holder's count would be lost here.
        block.entries[j] = CModelLineEntry{};
        ThrowIfFailed(block.lines[j]->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), block.lines[j]);
        if (start + j == ReduceLine(line, m_uiNumberOfLines)) {
            // The wanted line is read outside the try block, so its failure reaches the caller
            // while the block is still marked empty.
            LoadLineFromFile(start + j, block.lines[j]);
            continue;
        }
        // A neighbour's bad stored form must not keep the wanted line, or the good lines of the
        // block, from being read.
        try {
            LoadLineFromFile(start + j, block.lines[j]);
        } catch (COmbraException* e) {
            e->Delete();
            // The mark replaces the exception: the block becomes usable, and ReloadUnreadableLine
            // can try this line again once someone wants it.
            block.entries[j].boUnreadable = 1;
        }
    }
    block.uiStartLine = start;
    block.uiLinesHeld = held;
    MapBlock(index);
    // LockLine finds its entry through the table, so it has to follow MapBlock. Locking before the
    // function returns keeps the block from being picked as a victim before the caller has used
    // the line. The caller owes one UnlockLine.
    LockLine(line);
}

// Reads one line again inside a block that stays cached. The line must be cached and its number
// already within the model's range, as neither is checked here.
template <class T>
void CImageModel<T>::ReloadUnreadableLine(uint32_t line)
{
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    const int32_t b = FindCachedBlock(line);
    CModelLineBlock& block = m_vBlocks[static_cast<size_t>(b)];
    const uint32_t j = line % block.uiLinesAllocated;
    // The failed read may have left the object with another size or form, so it is initialised
    // again before the next attempt.
    ThrowIfFailed(block.lines[j]->InitLine(m_uiLineLength, IsCompressedPixmap() ? 1 : 0), block.lines[j]);
    LoadLineFromFile(line, block.lines[j]);
    // Cleared only after a successful read. When the read raises again, the line stays marked and
    // the caller gets the exception.
    block.entries[j].boUnreadable = 0;
}

template <class T>
void CImageModel<T>::CheckArchiver(CBinFileArchiver* archiver) const
{
    if (!archiver || !archiver->IsOpen()) {
        Raise(kModelErrorArchiverClosed, __LINE__);
    }
}

// Reads a line from wherever its record points. The caller holds the file lock, because the seek
// and the transfer are two steps on an archiver that all packages share. The line must have come
// through InitLine, since the plain uncompressed path reads straight into the buffer prepared
// there.
template <class T>
void CImageModel<T>::LoadLineFromFile(uint32_t line, ILineData* pLine)
{
    const CModelLineInfo& r = m_vLineInfo[line];
    CheckArchiver(r.boInTmpFile ? m_pPackage->m_pTmpArchiver : m_pPackage->m_pArchiver);
    if (r.boLegacyForm) {
        LoadLegacyLine(line, pLine);
        return;
    }
    // Offset 0 marks a line that has not been stored, so its content is the fill value and nothing
    // is read.
    if (r.ui64Offset == 0) {
        ThrowIfFailed(pLine->FillLine(m_uiFillValue), pLine);
        return;
    }
    // During a toggle, lines stored before and after the change exist side by side, so each record
    // tells its own form. Otherwise the pixmap type decides for all lines.
    const bool compressed = m_boToggling ? r.boCompressed != 0 : IsCompressedPixmap();
    // Lengths come from files: a line is never read past what its object holds.
    const CLineInfoShape shape{m_uiLineLength, compressed};
    if (!IsPossibleLineLength(r.ui64StoredSize, shape)) {
        Raise(kModelLineLengthError, __LINE__);
    }
    const uint32_t units = static_cast<uint32_t>(r.ui64StoredSize);
    if (compressed || m_boToggling) {
        PrepareStoredLine(pLine, units, compressed);
    }
    // Fetched only after PrepareStoredLine, because Expand may replace the buffer and make an
    // earlier pointer stale.
    void* buffer = nullptr;
    ThrowIfFailed(pLine->GetLine(&buffer), pLine);
    if (units == 0) {
        return;
    }
    CBinFileArchiver* archiver = r.boInTmpFile ? m_pPackage->m_pTmpArchiver : m_pPackage->m_pArchiver;
    archiver->Seek(static_cast<LONGLONG>(r.ui64Offset), 0, false);
    archiver->LoadBuffer(static_cast<char*>(buffer), units * kBytesPerPixel);
    // Every compressed line read from a file is checked whole before anyone walks it.
    if (compressed && ValidateCompressedLine(static_cast<const T*>(buffer), units, m_uiLineLength) !=
                          LineFault::Ok) {
        Raise(4242, __LINE__);
    }
}

// Makes the object match the stored form about to be read: room for the units, their number, the
// full line length and the form. Room for at least two units is requested, even when the record
// names 0 or 1. Call it before GetLine.
template <class T>
void CImageModel<T>::PrepareStoredLine(ILineData* pLine, uint32_t units, bool compressed)
{
    ThrowIfFailed(pLine->Expand(std::max<uint32_t>(units, 2), FALSE, TRUE), pLine);
    ThrowIfFailed(pLine->SetUsedSize(units), pLine);
    ThrowIfFailed(pLine->SetUncompressedSize(m_uiLineLength), pLine);
    ThrowIfFailed(pLine->SetCompressed(compressed ? 1 : 0), pLine);
}

// Three sources are possible: the line's own extent in the temporary file when the package has no
// raw bitmap, a position computed from the line number for uncompressed pixels in the main file,
// or the record's offset for compressed lines. The caller holds the file lock, as for
// LoadLineFromFile.
template <class T>
void CImageModel<T>::LoadLegacyLine(uint32_t line, ILineData* pLine)
{
    const CModelLineInfo& r = m_vLineInfo[line];
    const bool compressed = IsCompressedPixmap();
    const CLineInfoShape shape{m_uiLineLength, compressed};
    const uint32_t units = static_cast<uint32_t>(r.ui64StoredSize);
    void* buffer = nullptr;
    uint32_t read = 0;
    if (r.boInTmpFile && r.ui64Offset != 0 && m_pPackage->m_ui64RawBitmapPos == 0) {
        if (!IsPossibleLineLength(units, shape)) {
            Raise(kModelLineLengthError, __LINE__);
        }
        if (compressed) {
            PrepareStoredLine(pLine, units, true);
        }
        ThrowIfFailed(pLine->GetLine(&buffer), pLine);
        CheckArchiver(m_pPackage->m_pTmpArchiver);
        m_pPackage->m_pTmpArchiver->Seek(static_cast<LONGLONG>(r.ui64Offset), 0, false);
        LoadLegacyUnits(m_pPackage->m_pTmpArchiver, static_cast<T*>(buffer), units);
        read = units;
    } else if (!compressed) {
        CheckArchiver(m_pPackage->m_pArchiver);
        const uint64_t at = m_pPackage->m_ui64RawBitmapPos + uint64_t{line} * m_uiLineLength * kBytesPerPixel;
        m_pPackage->m_pArchiver->Seek(static_cast<LONGLONG>(at), 0, false);
        ThrowIfFailed(pLine->Expand(m_uiLineLength, FALSE, TRUE), pLine);
        ThrowIfFailed(pLine->SetUsedSize(m_uiLineLength), pLine);
        ThrowIfFailed(pLine->SetUncompressedSize(m_uiLineLength), pLine);
        ThrowIfFailed(pLine->SetCompressed(FALSE), pLine);
        ThrowIfFailed(pLine->GetLine(&buffer), pLine);
        // `read` stays 0 on this path. That does no harm, since only compressed lines are
        // validated with it below.
        LoadLegacyUnits(m_pPackage->m_pArchiver, static_cast<T*>(buffer), m_uiLineLength);
    } else {
        if (!IsPossibleLineLength(units, shape)) {
            Raise(kModelLineLengthError, __LINE__);
        }
        PrepareStoredLine(pLine, units, true);
        ThrowIfFailed(pLine->GetLine(&buffer), pLine);
        if (units != 0) {
            CBinFileArchiver* archiver = r.boInTmpFile ? m_pPackage->m_pTmpArchiver : m_pPackage->m_pArchiver;
            CheckArchiver(archiver);
            archiver->Seek(static_cast<LONGLONG>(r.ui64Offset), 0, false);
            LoadLegacyUnits(archiver, static_cast<T*>(buffer), units);
        }
        read = units;
    }
    // Units from a legacy record that do not form a line are refused before anyone walks them.
    if (compressed && ValidateCompressedLine(static_cast<const T*>(buffer), read, m_uiLineLength) != LineFault::Ok) {
        Raise(4242, __LINE__);
    }
    // Only 32-bit legacy pixels need their values converted; for the narrower types, putting the
    // units in order was enough.
    if constexpr (sizeof(T) == 4) {
        ConvertLegacyPixels(pLine);
    }
}

// Turns the pixels of a legacy 32-bit line into the present layout and leaves the line in the
// form, compressed or not, in which it came. The colour info type is checked before the line is
// touched, so an unknown type raises without changing a pixel.
template <class T>
void CImageModel<T>::ConvertLegacyPixels(ILineData* pLine)
{
    const int16_t type = m_pPackage->m_sColorInfoType;
    if (type != kColorInfoShifted && type != kColorInfoXyz) {
        Raise(kModelErrorColorInfoType, __LINE__);
    }
    const uint32_t pixmapType = Properties().usPixmapType;
    // The shifter is created for one pixmap type and kept for later lines. Release() on the smart
    // pointer also nulls it, so the next test creates a new one when the type has changed.
    if (m_pLineShifter && m_uiShifterPixmapType != pixmapType) {
        m_pLineShifter.Release();
    }
    if (!m_pLineShifter) {
        int32_t info = static_cast<int32_t>(pixmapType);
        CreateTemplateComponent(m_pLineShifter, CLSID_LineShifter, &info);
        m_uiShifterPixmapType = pixmapType;
    }
    ThrowIfFailed(m_pLineShifter->Do(pLine, ShiftMode_8BitRight, FALSE), m_pLineShifter);
    if (type != kColorInfoXyz) {
        return;
    }
    char wasCompressed = 0;
    ThrowIfFailed(pLine->IsCompressed(&wasCompressed), pLine);
    // The loop below treats each unit as one pixel and covers the full line length, which holds
    // only for an uncompressed line.
    if (wasCompressed) {
        ThrowIfFailed(pLine->Uncompress(), pLine);
    }
    void* buffer = nullptr;
    ThrowIfFailed(pLine->GetLine(&buffer), pLine);
    uint32_t* pixels = static_cast<uint32_t*>(buffer);
    for (uint32_t i = 0; i < m_uiLineLength; ++i) {
        float xyz[3];
        float rgb[3];
        XyzOfLegacyPixel(pixels[i], xyz);
        XYZToRGB(xyz, rgb);
        pixels[i] = PixelOfRgb(rgb);
    }
    if (wasCompressed) {
        ThrowIfFailed(pLine->Compress(), pLine);
    }
}

template <class T>
void CImageModel<T>::StoreLineInTmpFile(uint32_t line, ILineData* pLine)
{
    CModelLineInfo& r = m_vLineInfo[line];
    if (IsCompressedPixmap() || m_boToggling) {
        unsigned int memErr = 0, sizeErr = 0, rleErr = 0;
        LONG illegal = 0;
        // No table of valid pixel values: the check reads one entry per pixel value from a table
        // it is given, so a single flag in its place would be read past its end.
        if (m_boCheckLines) {
            pLine->Check(FALSE, FALSE, &memErr, &sizeErr, &rleErr, &illegal, nullptr);  // results not used
        }
        unsigned int uncompressed = 0;
        ThrowIfFailed(pLine->GetUncompressedSize(&uncompressed), pLine);
        // Optimising may change the number of used units, so it has to come before the size is
        // taken and the hole is searched. Both sizes recorded for the line are read after it.
        ThrowIfFailed(pLine->Optimize(OptimizeMode_UniColored, 0, uncompressed), pLine);
        r.ui64SavedSize = UsedSize(pLine);
        if (m_boCheckLines) {
            pLine->Check(FALSE, FALSE, &memErr, &sizeErr, &rleErr, &illegal, nullptr);
        }
    }
    const uint32_t units = UsedSize(pLine);
    // The free list counts bytes while lines count units, hence the product, widened to 64 bits
    // first. If no extent fits, the raise leaves the record's offset and stored size pointing at
    // the previous stored form.
    CModelLineInfo* hole = m_pPackage->m_pFreeList
                               ? m_pPackage->m_pFreeList->FindFreeSpace(uint64_t{units} * kBytesPerPixel)
                               : nullptr;
    if (!hole) {
        Raise(kModelErrorNoFreeSpace, __LINE__);
    }
    WriteLineAtFreeSpace(r, hole, pLine);
}

// Writes the line to the start of the hole and only then changes the record. If the transfer
// raises, the record still points at the previous version and its extent has not been given back.
// The caller holds the file lock.
template <class T>
void CImageModel<T>::WriteLineAtFreeSpace(CModelLineInfo& record, CModelLineInfo* hole, ILineData* pLine)
{
    CheckArchiver(m_pPackage->m_pTmpArchiver);
    if (!hole) {
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    const uint32_t units = UsedSize(pLine);
    void* buffer = nullptr;
    ThrowIfFailed(pLine->GetLine(&buffer), pLine);
    const uint64_t bytes = uint64_t{units} * kBytesPerPixel;
    m_pPackage->m_pTmpArchiver->Seek(static_cast<LONGLONG>(hole->ui64Offset), 0, true);
    m_pPackage->m_pTmpArchiver->SaveBuffer(static_cast<const char*>(buffer), static_cast<UINT>(bytes));
    // Only an extent that came from the free list may go back to it. A line still in the main
    // file, one without a stored form and one in the legacy form are therefore left out.
    if (record.boInTmpFile && record.ui64Offset != 0 && !record.boLegacyForm) {
        ReleaseFileSpace(record.ui64Offset, record.ui64StoredSize);
    }
    // Copied before TakeFreeSpace, which cuts the bytes off the front of the extent. For a hole at
    // offset 1 with 1000 bytes and a line of 200 two-byte units, the line is at 1 and the hole
    // goes on at 401 with 600 bytes.
    const uint64_t offset = hole->ui64Offset;
    m_pPackage->m_pFreeList->TakeFreeSpace(hole, bytes);
    record.boInTmpFile = 1;
    record.ui64Offset = offset;
    record.ui64StoredSize = units;
    record.ui64MainFileSize = 0;
    // The line's own form: while the storage form is toggled a line is stored in the new one.
    char compressed = 0;
    ThrowIfFailed(pLine->IsCompressed(&compressed), pLine);
    record.boCompressed = compressed ? 1 : 0;
    ++record.uiStoreCount;
    // A legacy line, once stored, is a line of the normal form.
    record.boLegacyForm = 0;
    ++record.uiChangeCount;
}

// Takes a length in units, as the records store it, and converts it to the bytes the free list
// works with. Passing bytes here would release too much.
template <class T>
void CImageModel<T>::ReleaseFileSpace(uint64_t offset, uint64_t units)
{
    if (m_pPackage->m_pFreeList) {
        m_pPackage->m_pFreeList->ReleaseFileSpace(offset, units * kBytesPerPixel);
    }
}

template <class T>
bool CImageModel<T>::StoreLineInfo(uint32_t first, uint32_t count)
{
    CBinFileArchiver* tag = m_pPackage->m_pTagArchiver;
    const uint64_t base = m_pPackage->m_vui64LineInfoOffsets[m_usModelIndex];
    if (!tag || !tag->IsOpen() || tag->GetLength() == 0 || base == 0) {
        return false;
    }
    const uint64_t n = m_uiNumberOfLines;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t line = uint64_t{first} + i;
        const CModelLineInfo& r = m_vLineInfo[line];
        tag->Seek(static_cast<LONGLONG>(base + 8 * line), 0, true);
        tag->SaveValue(EncodeLineOffset(r));
        tag->Seek(static_cast<LONGLONG>(base + 8 * n + 4 * line), 0, true);
        tag->SaveValue(EncodeLineSize(r, false));
    }
    return true;
}

// The target is the form that the pixmap type names at the moment of the call, so a toggle must
// have changed the type before it converts lines through here.
template <class T>
void CImageModel<T>::ToStorageForm(uint32_t line, ILineData* pLine)
{
    const bool compressed = IsCompressedPixmap();
    ThrowIfFailed(compressed ? pLine->Compress() : pLine->Uncompress(), pLine);
    m_vLineInfo[line].boCompressed = compressed ? 1 : 0;
}

// ---- Storage --------------------------------------------------------------------------------

template <class T>
void CImageModel<T>::ResetLineInfo()
{
    CModelLock lock(m_pPackage);
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    for (uint32_t i = 0; i < m_vLineInfo.size(); ++i) {
        CModelLineInfo& r = m_vLineInfo[i];
        r.ui64Offset = 0;
        r.ui64StoredSize = r.ui64MainFileSize = r.ui64SavedSize = 0;
        r.uiLineNr = i;
        // Together with offset 0 this describes a temporary-file line that has no extent yet. It
        // loads as the fill value, and its first store gives nothing back to the free list.
        r.boInTmpFile = 1;
        r.boLegacyForm = 0;
        // Counted up rather than cleared, so that code which remembered an earlier count can tell
        // that the line has changed.
        ++r.uiChangeCount;
    }
}

// Reads the line table from the archiver's current position; there is no seek, so the caller must
// have placed it there. The records are decoded into a local vector and swapped in at the end, so
// a failed read leaves the present ones untouched.
template <class T>
void CImageModel<T>::LoadLineInfo()
{
    CBinFileArchiver* main = m_pPackage->m_pArchiver;
    CBinFileArchiver* tag = m_pPackage->m_pTagArchiver;
    CheckArchiver(main);
    CheckArchiver(tag);
    CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
    const uint64_t n = m_uiNumberOfLines;
    const CLineInfoShape shape{m_uiLineLength, IsCompressedPixmap()};
    const bool legacy = m_pPackage->IsLegacyPackage();
    CBinFileArchiver* source = legacy || tag->GetLength() == 0 ? main : tag;
    // The table comes from a file: one that runs past its end is refused before anything of
    // its size is allocated.
    const uint64_t bytes = legacy ? 8 * n : 12 * n;
    const uint64_t position = source->GetPosition();
    const uint64_t length = source->GetLength();
    // The first test protects the second: with a position past the end, the unsigned subtraction
    // would wrap to a huge number and pass.
    if (position > length || length - position < bytes) {
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    }
    std::vector<CModelLineInfo> records;
    std::vector<uint32_t> sizes(n);
    if (legacy) {
        std::vector<uint32_t> offsets(n);
        source->LoadValueA(offsets.data(), static_cast<int>(n));
        source->LoadValueA(sizes.data(), static_cast<int>(n));
        records = DecodeLegacyLineInfo(offsets, sizes, m_pPackage->m_ui64RawBitmapPos, shape);
    } else {
        std::vector<uint64_t> offsets(n);
        source->LoadValueA(offsets.data(), static_cast<int>(n));
        source->LoadValueA(sizes.data(), static_cast<int>(n));
        records = DecodeLineInfo(offsets, sizes, shape);
    }
    // Taken after the file lock, which is the required order, and only once the reading is done,
    // so other threads are kept off the records just for the swap.
    CModelLock lock(m_pPackage);
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    m_vLineInfo = std::move(records);
    m_vStaged.clear();  // records staged by a save describe lines that are no longer these
}

template <class T>
void CImageModel<T>::SaveLineInfo(CBinFileArchiver* archiver)
{
    LONG saveBitmap = 0;
    if (m_pPackage->m_gitHeader.m_dwCookie != 0) {
        CComPtr<IImageModelContainerHeader> header = m_pPackage->m_gitHeader.GetInterface<IImageModelContainerHeader>();
        ThrowIfFailed(header->GetSaveBitmapFlag(&saveBitmap), header);
    }
    if (saveBitmap && (!archiver || !archiver->IsOpen())) {
        Raise(kModelErrorArchiverClosed, __LINE__);
    }
    // The table goes to the tag file, unless bitmaps are being saved or the package writes
    // directly; then it goes to the archiver that was passed in.
    CBinFileArchiver* target = !saveBitmap && !m_pPackage->m_boWriteDirectly ? m_pPackage->m_pTagArchiver : archiver;
    CheckArchiver(target);
    CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
    CModelLock lock(m_pPackage);
    const size_t n = m_vLineInfo.size();
    std::vector<uint64_t> offsets(n);
    std::vector<uint32_t> sizes(n);
    // A save with bitmaps writes the records its SaveBitmap staged: the live ones still point
    // where the lines are until the new main file is in place.
    const bool staged = saveBitmap != 0 && m_vStaged.size() == n;
    for (size_t i = 0; i < n; ++i) {
        const CModelLineInfo& r = staged ? m_vStaged[i].record : m_vLineInfo[i];
        offsets[i] = EncodeLineOffset(r);
        sizes[i] = EncodeLineSize(r, saveBitmap != 0);
    }
    uint64_t& base = m_pPackage->m_vui64LineInfoOffsets[m_usModelIndex];
    // The first save notes where the table begins, and later saves overwrite it there. This fits
    // because a table for n lines takes 12 * n bytes each time. StoreLineInfo uses the same base
    // for its single entries.
    if (base == 0) {
        base = target->GetPosition();
    } else {
        target->Seek(static_cast<LONGLONG>(base), 0, true);
    }
    target->SaveValueA(offsets.data(), static_cast<int>(n));
    target->SaveValueA(sizes.data(), static_cast<int>(n));
}

// Stores every dirty line, locked ones included, and tells whether the tags now need saving. The
// line table in the file is not updated here; that is left to the caller. The locks are taken in
// the order file, package, lookup.
template <class T>
bool CImageModel<T>::FlushDirtyLines()
{
    if (m_uiNumberOfLines == 0) {
        // True although nothing was stored, so SaveModel still saves the tags of a model without
        // lines.
        return true;
    }
    CRecursiveLockGuard fileLock(m_pPackage->GetFileLock());
    CModelLock lock(m_pPackage);
    // No reader takes a line while its stored form is being made.
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    bool stored = false;
    for (CModelLineBlock& block : m_vBlocks) {
        for (uint32_t j = 0; j < block.uiLinesHeld; ++j) {
            if (block.entries[j].boDirty) {
                StoreLineInTmpFile(block.uiStartLine + j, block.lines[j]);
                block.entries[j].boDirty = 0;
                stored = true;
            }
        }
    }
    return stored;
}

// Dirty lines are discarded, not stored, so content that has to survive must be flushed first.
template <class T>
void CImageModel<T>::DropCache()
{
    CModelLock lock(m_pPackage);
    // A worker holding a line would find no block to give it back to.
    RefuseWhileHeld(__LINE__);
    CLookupWriteGuard lookup(m_pPackage->m_lookupLock);
    for (CModelLineBlock& block : m_vBlocks) {
        // The block stays in the vector but loses its line objects. With pLineData null,
        // LoadBlockForLine builds it again at its next use.
        block = CModelLineBlock{};
    }
    // Without this, a lookup would still find a block that no longer has any entries.
    std::fill(m_vBlockOfStart.begin(), m_vBlockOfStart.end(), -1);
}

template <class T>
char CImageModel<T>::IsModelLocked()
{
    CModelLock lock(m_pPackage);
    // A model that is not loaded reports itself unlocked without a look at its blocks. In either
    // case the answer is only a snapshot, as lines can be locked again once the package lock is
    // released.
    if (!Properties().boLoaded) {
        return 0;
    }
    for (const CModelLineBlock& block : m_vBlocks) {
        if (block.HoldsLockedLine()) {
            return 1;
        }
    }
    return 0;
}

template <class T>
void CImageModel<T>::SaveModel()
{
    if (FlushDirtyLines()) {
        // FlushDirtyLines has released its locks by now. The tags are thus saved at once, unless
        // the caller itself holds one of the locks, in which case the save is only noted as due.
        SavePatternVariableTags();
    }
}

template <class T>
void CImageModel<T>::SetPatternModified()
{
    // A cookie of 0 means that no pattern is registered with the package, so there is nothing to
    // mark.
    if (m_pPackage->m_gitPattern.m_dwCookie == 0) {
        return;
    }
    CComPtr<IPattern> pattern = m_pPackage->m_gitPattern.GetInterface<IPattern>();
    ThrowIfFailed(pattern->SetModifiedFlag(TRUE), pattern);
}

template <class T>
void CImageModel<T>::SavePatternVariableTags()
{
    if (m_pPackage->m_gitPattern.m_dwCookie == 0) {
        return;
    }
    // The pattern's save takes the file lock and then the package locks from its own thread, so
    // a call made while this thread still holds one of them (a reallocation or an undo under the
    // header's locks) would wait for ever against a save. The caller holding them saves the
    // tags once it has left them.
    const CRecursiveLock* fileLock = m_pPackage->GetFileLock();
    if (m_pPackage->m_csPackage.HeldByThisThread() || (fileLock && fileLock->HeldByThisThread())) {
        m_pPackage->m_boPatternTagsDue = true;
        return;
    }
    CComPtr<IPattern> pattern = m_pPackage->m_gitPattern.GetInterface<IPattern>();
    ThrowIfFailed(pattern->SaveVariableTags(TRUE), pattern);
}

// The member templates are defined in this source file, so other files can link only against the
// widths instantiated here. A further pixel type needs its own line, and a check of the branches
// on sizeof(T) above.
template class CImageModel<uint8_t>;
template class CImageModel<uint16_t>;
template class CImageModel<uint32_t>;
