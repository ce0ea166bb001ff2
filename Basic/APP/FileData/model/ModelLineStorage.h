// CModelLineStorage: the package's view of one image model's storage, the second base of
// CImageModel. The package holds each model both as IImageModelExt and as this.
//
// Saving the bitmaps changes no live record: SaveBitmap stages each line's new main-file record
// beside the live one, SaveLineInfo with the save-bitmap flag writes the staged records, and only
// CommitSavedLines, called once the new main file is in place, makes them live. DropSavedLines
// forgets them (the next save, a load).
//
// Threads: called by the package on its apartment's thread; each operation takes the file lock
// and then the package lock where it touches files or lines. Exceptions reach the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/ModelLineBlock.h"

class CBinFileArchiver;
class CModelContainerRoot;

class CModelLineStorage {
public:
    virtual ~CModelLineStorage() = default;

    // Slot 0: the records from the table at the current position.
    virtual void LoadLineInfo() = 0;
    // Slot 1: the table into the tag file, or into `archiver` when the bitmaps are saved.
    virtual void SaveLineInfo(CBinFileArchiver* archiver) = 0;
    // Slot 2: an exported model's table: u32 offsets from the table's start, then u32 sizes.
    virtual void SaveLineTable(CBinFileArchiver* archiver) = 0;
    // Slot 3: every record never stored.
    virtual void ResetLineInfo() = 0;
    // Slot 4: frees every block's lines without writing anything back.
    virtual void DropCache() = 0;
    // Slot 5.
    virtual const std::vector<CModelLineBlock>& GetCacheBlocks() const = 0;
    // Slot 6: stores every dirty line in the temporary file; whether any was stored.
    virtual bool FlushDirtyLines() = 0;
    // Slot 7: every line into `archiver` at the model's first-bitmap offset, staged.
    virtual void SaveBitmap(CBinFileArchiver* archiver) = 0;
    // Slot 8.
    virtual void SetModelIndex(uint16_t index) = 0;
    // Slot 9.
    virtual bool IsLineDirty(int64_t line) const = 0;
    // Slot 10: bytes of the model's saved lines; 0 when it is not loaded.
    virtual uint64_t GetModelSize() = 0;
    // Slot 11: every line into the form the pixmap type does not have, marked dirty.
    virtual void ToggleStorageForm() = 0;
    // Slot 12: the staged records become live where no store came after them; true when a line
    // kept a temporary-file record, so the temporary file must be kept.
    virtual bool CommitSavedLines() = 0;
    // Slot 13: forgets the staged records.
    virtual void DropSavedLines() = 0;

    // The package's own helpers, after the slots.
    virtual void SetLegacyLinesByPosition() = 0;
    virtual bool IsResident() const = 0;
    virtual bool IsModelModified() const = 0;
    // Moves the model into another package (the package-zero moves) at that index.
    virtual void RebindPackage(CModelContainerRoot* package, uint16_t index) = 0;
};
