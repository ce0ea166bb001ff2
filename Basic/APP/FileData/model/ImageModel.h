// CImageModel<T>: one image model of a package, for 8-, 16- or 32-bit pixels (T = uint8_t,
// uint16_t, uint32_t). A model has as many lines as its package's shape is wide, each as long
// as the shape is high. It keeps at most 64 blocks of lines in memory (the line cache), faults
// blocks in from the pattern's main or temporary file, spills changed lines into the temporary
// file through the design's free list, and keeps its line-information table in the tag file.
//
// Callers reach it through IImageModel (ReadLines hands lines out locked; WriteLines takes them
// back changed, DiscardLines unchanged); its package drives the storage members.
//
// Threads. A model is agile: its methods run on any thread. The package lock guards blocks,
// entries, records and properties; the design's file lock (taken first) guards the archivers and
// the free list. A hit on a free cached line takes neither: the reader finds it through the
// block table in the package's lookup lock, shared, and takes it by a compare-and-swap of its
// lock count; whatever changes the block table holds the lookup lock exclusively beside the
// package lock. A reader that must wait for a line holds neither lock while it waits; a reader
// that would wait for a line it holds itself, or while an outer call of its own holds a lock,
// fails at once with 4573. No call into the pattern or the header is made under either lock.
//
// Errors: the IImageModel methods record a COmbraException in the package's error record and
// return E_FAIL; the storage members and IImageModelExt let their exceptions reach the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/LineInfoTable.h"
#include "Basic/APP/FileData/model/ModelContainerRoot.h"
#include "Basic/APP/FileData/model/ModelGeometry.h"
#include "Basic/APP/FileData/model/ModelLineBlock.h"
#include "Basic/APP/FileData/model/ModelLineInfo.h"
#include "Basic/APP/FileData/model/ModelLineStorage.h"
#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Includes/ImageModelItf.h"

// Error numbers of the models.
constexpr int kModelErrorArchiverClosed = 4160;   // the archiver to read or write is not open
constexpr int kModelErrorLineNumber = 4161;       // line out of range, or the tag file not empty
constexpr int kModelErrorNoFreeSpace = 4163;      // no extent of the temporary file is large enough
constexpr int kModelErrorColorInfoType = 4169;    // a 32-bit legacy line of an unknown colour type
constexpr int kModelErrorWantedLine = 4244;       // the fault-in was given no line pointer
constexpr int kModelErrorNotCached = 4247;        // the line is not cached, or there is no cache
constexpr int kModelErrorPackageZero = 4334;      // a secondary-package call on package zero
constexpr int kModelErrorWrongState = 4338;       // a line of the model is held
constexpr int kModelErrorWouldDeadlock = 4573;    // the wait could never end

template <class T>
class CImageModel : public IImageModelExt, public CModelLineStorage {
public:
    static constexpr uint32_t kBytesPerPixel = sizeof(T);

    // Creation kind 2 builds and fills every block at once (dirty unless the package writes
    // directly); any other kind leaves the blocks empty until their first fault-in.
    CImageModel(CModelContainerRoot* package, uint32_t cacheWidth, uint32_t creationKind, uint16_t modelIndex,
                uint32_t fillValue);
    virtual ~CImageModel();
    CImageModel(const CImageModel&) = delete;
    CImageModel& operator=(const CImageModel&) = delete;

    // IUnknown: the models' own interfaces are refused; everything else is the package's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IImageModel.
    HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE ReadLinesFromSecondaryPackages(int u_inStartX, int u_inWidth,
                                                             ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE WriteLinesIntoSecondaryPackages(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE DiscardLines(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE DiscardLinesFromSecondaryPackages(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE GetBlockSizeForLine(int u_inCrtLine, int* u_pinStartLine, int* u_pinBlockLen) override;
    HRESULT STDMETHODCALLTYPE GetBytesPerPixel(int* u_inBytesPerPixel) override;
    HRESULT STDMETHODCALLTYPE GetModelOpacity(unsigned short* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE SetModelOpacity(unsigned short u_usOpacity) override;
    HRESULT STDMETHODCALLTYPE SetModelColor(unsigned int u_uiColor) override;
    HRESULT STDMETHODCALLTYPE GetModelColor(unsigned int* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE GetColorFromPosition(unsigned int u_inX, unsigned int u_inY,
                                                   unsigned int* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) override;
    HRESULT STDMETHODCALLTYPE GetModelType(_EModelType* u_peModelType) override;
    HRESULT STDMETHODCALLTYPE IsTemporary(char* u_pboTemporary) override;
    HRESULT STDMETHODCALLTYPE ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer,
                                             unsigned int* u_puiLineLength, char u_boForceUncompress) override;
    HRESULT STDMETHODCALLTYPE GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines,
                                             unsigned int* u_puiLineLengths, char u_boForceUncompress) override;
    HRESULT STDMETHODCALLTYPE GetLineNrFromSecondaryPackage(int u_inLineNrP0, int* u_pinLineNr) override;

    // IImageModelExt. LoadModel and ReallocMemLineData refuse with 4338 while a line of the
    // model is held; ReallocMemLineData(0) of a loaded model gives 6 and keeps the cache.
    void STDMETHODCALLTYPE SaveModel() override;
    void STDMETHODCALLTYPE LoadModel() override;
    void STDMETHODCALLTYPE ReallocMemLineData(unsigned int uWidth_in) override;
    char STDMETHODCALLTYPE IsModelLocked() override;

    // ---- CModelLineStorage (exceptions reach the caller) ----

    // Reads the records from the table at the current position of the tag archiver, or of the
    // main archiver while the tag file is empty; a legacy package's from its main-file table.
    void LoadLineInfo() override;
    // Writes the table: into the tag file, or into `archiver` when the header saves the bitmaps
    // or the package writes directly; at the model's table offset, which is set from the
    // target's position when it is 0. With the save-bitmap flag the staged records are written
    // where SaveBitmap made them.
    void SaveLineInfo(CBinFileArchiver* archiver) override;
    // The table of an exported model; 0x1043 when an offset or the total exceeds 32 bits.
    void SaveLineTable(CBinFileArchiver* archiver) override;
    // Every record: never stored, in the temporary file, its own line number.
    void ResetLineInfo() override;
    // Stores every dirty line in the temporary file; whether any was stored (true without lines).
    bool FlushDirtyLines() override;
    // Frees every block's lines without writing anything back; 4338 while a line is held.
    void DropCache() override;
    const std::vector<CModelLineBlock>& GetCacheBlocks() const override { return m_vBlocks; }
    // Writes every line, line 0 first, at the model's first-bitmap offset and stages each
    // line's new record; a line held by a caller is written from its stored version. Live
    // records, dirty flags and the temporary file stay as they were.
    void SaveBitmap(CBinFileArchiver* archiver) override;
    void SetModelIndex(uint16_t index) override { m_usModelIndex = index; }
    bool IsLineDirty(int64_t line) const override;
    uint64_t GetModelSize() override;
    // 4338 while a line is held.
    void ToggleStorageForm() override;
    bool CommitSavedLines() override;
    void DropSavedLines() override;
    bool HasSavedLines() const { return !m_vStaged.empty(); }
    // The records of an expanded legacy model, which has no table: every line by its position
    // from the record's body start.
    void SetLegacyLinesByPosition() override;
    // Whether any block holds lines.
    bool IsResident() const override;
    // Whether any cached line is dirty.
    bool IsModelModified() const override;
    void RebindPackage(CModelContainerRoot* package, uint16_t index) override
    {
        m_pPackage = package;
        m_usModelIndex = index;
    }
    // Runs the line check before and after a line is optimised for storage; the constructor
    // reads it from the settings store's check-lines setting.
    void SetCheckLines(bool check) { m_boCheckLines = check; }
    bool GetCheckLines() const { return m_boCheckLines; }

    // ---- Cache operations (with the package lock held; lines reduced modulo the line count) ----

    uint32_t GetBlockStart(int64_t line) const;
    int32_t FindCachedBlock(int64_t line) const;
    // The cached line with a reference for the caller, or null.
    CComPtr<ILineData> GetCachedLine(int64_t line) const;
    bool LockLine(int64_t line);
    // A release of a line nobody holds does nothing.
    bool UnlockLine(int64_t line);
    // 3 when the line is not cached.
    uint32_t GetLineLockCount(int64_t line) const;
    bool SetLineDirty(int64_t line, bool dirty);
    // The free block whose start lies farthest from the line's block (the later of equals), -1
    // when every block holds a locked line.
    int32_t ChooseVictimBlock(int64_t line) const;
    bool IsCompressedPixmap() const;
    bool IsLineEmpty(ILineData* line) const;
    int32_t ToModelLine(int32_t designLine) const;

    const CModelLineInfo& GetLineInfo(uint32_t line) const { return m_vLineInfo[line]; }
    uint32_t GetNumberOfLines() const { return m_uiNumberOfLines; }
    uint32_t GetLineLength() const { return m_uiLineLength; }
    uint32_t GetFillValue() const { return m_uiFillValue; }

private:
    struct TakenLine;
    class ReadCall;

    CModelLineEntry* Entry(int64_t line);
    const CModelLineEntry* Entry(int64_t line) const;
    _ModelProperties& Properties() const { return m_pPackage->m_vModelProperties[m_usModelIndex]; }
    bool IsPackageZero() const { return m_pPackage->m_usPackageNr == 0; }

    // The road of a hit, in the lookup lock's shared section without the package lock: takes
    // every line of the range when each is cached, readable and free; else gives back what it
    // took and returns false, and the caller takes the package lock's road.
    bool TryReadCached(int start, int width, ILineData** out);
    // Gives the range's held lines back unchanged on the same road; false, having changed
    // nothing, where the package lock's road is needed.
    bool TryDiscardCached(int start, int width);
    // Builds block b's LineData and lines, each of the line length in the model's form.
    void BuildBlock(CModelLineBlock& block);
    void MapBlock(size_t index);
    void UnmapBlock(size_t index);
    // Faults in the block of `line` into block `victim` (file and package lock held): stores its
    // dirty lines and their table entries first, then refills it. `line`'s entry is locked for
    // the calling thread. A failed store leaves the block's range and its remaining dirty lines;
    // a failed load of `line` leaves the block empty, while another line that fails to load is
    // marked unreadable and fails only the reads of that line. Whether the variable tags must be saved instead
    // of the table entries is added to `saveTags`.
    void LoadBlockForLine(uint32_t line, int32_t victim, bool& saveTags);
    // Loads a line of a cached block whose earlier load failed (file and package lock held).
    void ReloadUnreadableLine(uint32_t line);
    void LoadLineFromFile(uint32_t line, ILineData* pLine);
    // A line in the form of a legacy record: values in the archive's byte order, an expanded
    // line by its position from the record's body start; 32-bit lines then converted.
    void LoadLegacyLine(uint32_t line, ILineData* pLine);
    void ConvertLegacyPixels(ILineData* pLine);
    // Makes the line hold `units` stored units of a compressed line of the line length.
    void PrepareStoredLine(ILineData* pLine, uint32_t units, bool compressed);
    void StoreLineInTmpFile(uint32_t line, ILineData* pLine);
    void WriteLineAtFreeSpace(CModelLineInfo& record, CModelLineInfo* hole, ILineData* pLine);
    void ReleaseFileSpace(uint64_t offset, uint64_t units);
    // Writes the 12 table bytes of each line of the range (file lock held); false when there is
    // no table to update and the variable tags must be saved instead.
    bool StoreLineInfo(uint32_t first, uint32_t count);
    // Brings a line taken back into the model's storage form and records that form.
    void ToStorageForm(uint32_t line, ILineData* pLine);
    // Takes a held model line back (package lock held, and the file lock when writing
    // directly): storage form, release, and when changed the dirty mark or the direct write.
    void GiveBackLine(uint32_t line, bool changed, bool direct);
    // A new line of the design height holding the fill value, with a reference for the caller.
    CComPtr<ILineData> CreatePackageLine() const;
    // The kept design-height line of a model line, taken out of the kept lists; null when none.
    CComPtr<ILineData> TakeKeptLine(uint32_t line);
    CLinePlacement PlacementOf(uint32_t line) const;
    // Runs WriteLines or DiscardLines over design lines (mapped in a secondary package) or,
    // with `ownLines`, over a secondary package's own model lines.
    void GiveBackRange(int start, int width, bool changed, bool ownLines);
    void CheckArchiver(CBinFileArchiver* archiver) const;
    // 4338 when any cached line is held (package lock held).
    void RefuseWhileHeld(int line) const;
    // Builds the whole cache from line 0 (file and package lock held).
    void FillCache();

    // The body of every IImageModel method: exceptions into the package's error record, E_FAIL.
    template <class Body>
    HRESULT Guarded(int line, Body&& body);
    // The owning pattern's calls, made with no lock held.
    void SetPatternModified();
    void SavePatternVariableTags();

    CModelContainerRoot* m_pPackage;
    uint16_t m_usModelIndex;
    uint32_t m_uiFillValue;
    uint32_t m_uiCreationKind;
    uint32_t m_uiModelColor;
    uint32_t m_uiNumberOfLines;
    uint32_t m_uiLineLength;
    CCacheGeometry m_geometry;
    std::vector<CModelLineBlock> m_vBlocks;
    // Block number (block start / lines per block) -> index into m_vBlocks, -1 when not cached.
    std::vector<int32_t> m_vBlockOfStart;
    std::vector<CModelLineInfo> m_vLineInfo;
    bool m_boCheckLines = false;
    bool m_boToggling = false;
    // The design-height lines a secondary package's ReadLines handed out, by model line, until
    // they come back (package lock).
    CComPtr<ILineShifter> m_pLineShifter;  // 32-bit legacy lines and exports only
    uint32_t m_uiShifterPixmapType = 0;
    std::vector<uint32_t> m_vKeptLineNrs;
    std::vector<CComPtr<ILineData>> m_vKeptLines;

    // A line's record as the last SaveBitmap wrote it, with what the live record was then.
    struct StagedLine {
        CModelLineInfo record;
        uint32_t uiStoreCount = 0;   // the live record's store count when it was staged
        uint32_t uiChangeCount = 0;  // the live record's change count when it was staged
        bool boKeepDirty = false;    // held during the save: the written version is not the cached one
    };
    std::vector<StagedLine> m_vStaged;  // package lock
};

extern template class CImageModel<uint8_t>;
extern template class CImageModel<uint16_t>;
extern template class CImageModel<uint32_t>;
