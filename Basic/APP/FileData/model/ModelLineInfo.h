// CModelLineInfo: where one line of an image model is stored, and, with its size counted in bytes,
// one free extent of the design's temporary file (CFreeListInTmpFile).
//
// A line's offset is in the temporary file when boInTmpFile is set, else in the pattern's main
// file; offset 0 means the line was never stored and reads as the model's fill value. Sizes of
// lines count units of the model's pixel width. The records are guarded by the package lock of
// their model's package, the free extents by the design's file lock.
#pragma once

#include <cstdint>

struct CModelLineInfo {
    uint64_t ui64Offset = ~uint64_t{0};  // a new record's offset is not known yet
    uint64_t ui64StoredSize = 0;          // units at the offset (bytes for a free extent)
    uint64_t ui64MainFileSize = 0;        // units in the main file; 0 = written empty or not there
    uint64_t ui64SavedSize = 0;           // units the line takes when the bitmap is saved
    uint32_t uiLineNr = 0;                // the line this record belongs to
    uint8_t boInTmpFile = 0;              // the offset refers to the temporary file
    uint8_t boCompressed = 0;             // the stored data is compressed

    // In memory only. A line read from a legacy record keeps its own form until it is stored
    // again, whatever the package's record kind has become since.
    uint8_t boLegacyForm = 0;
    // Advances at every change of the record, so that a table update can tell a newer change.
    uint32_t uiChangeCount = 0;
    // Advances at every store of the line into a file, so that a commit can tell a staged
    // record made stale by a later store.
    uint32_t uiStoreCount = 0;
};
