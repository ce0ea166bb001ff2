// The line-information table of a model: where each line is stored and how long it is, as the
// tag file (or the main file after the package's record) keeps it, and the older form a legacy
// record keeps after its body.
//
//   normal table, at the model's line-information offset:
//     0          uint64 × lines  offset; bit 63 set = in the temporary file (the other 63 bits)
//     8 × lines  uint32 × lines  stored size in units (main-file size when the bitmaps are saved)
//   legacy table, at the start of the legacy record's body:
//     0          uint32 × lines  offset from the body start; bit 31 set = in the temporary file
//                                at (value AND 0x7FFFFFFF) + 1
//     4 × lines  uint32 × lines  stored size in units
//
// Values are in the archive's byte order; the archivers convert them, these functions see them
// as numbers. Both tables come from files, so every length is checked against what a line of
// the model can hold before any line is read. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/ModelLineInfo.h"

constexpr uint64_t kTmpFileOffsetBit = uint64_t{1} << 63;
constexpr uint32_t kLegacyTmpFileOffsetBit = uint32_t{1} << 31;

// Error of a table length that no line of the model can have.
constexpr int kModelLineLengthError = 4240;

struct CLineInfoShape {
    uint32_t uiLineLength = 0;  // pixels of a line
    bool boCompressed = false;  // the model's pixmap is compressed
};

// Records from a normal table. A size of 0 is a line written empty: its stored size becomes the
// size of an empty line (2 units compressed, the line length expanded) and its main-file size 0.
// A length a line cannot have throws COmbraException 4240.
std::vector<CModelLineInfo> DecodeLineInfo(const std::vector<uint64_t>& offsets, const std::vector<uint32_t>& sizes,
                                           const CLineInfoShape& shape);

// Records from a legacy table, each marked as in legacy form; `bodyStart` is the legacy record's
// body start, from which the offsets count. The same length check, but for expanded lines in
// the main file, which are read by position.
std::vector<CModelLineInfo> DecodeLegacyLineInfo(const std::vector<uint32_t>& offsets,
                                                 const std::vector<uint32_t>& sizes, uint64_t bodyStart,
                                                 const CLineInfoShape& shape);

// Whether a stored length fits a line of the shape: expanded exactly the line length, compressed
// at most 2 × max(line length, 1) units.
bool IsPossibleLineLength(uint64_t units, const CLineInfoShape& shape);

// The table entry of one record: its offset with the temporary-file bit, and the low 32 bits of
// its main-file size (`mainFileSizes`) or of its stored size.
uint64_t EncodeLineOffset(const CModelLineInfo& record);
uint32_t EncodeLineSize(const CModelLineInfo& record, bool mainFileSizes);
