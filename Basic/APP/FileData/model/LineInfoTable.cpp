#include "Basic/APP/FileData/model/LineInfoTable.h"

#include <algorithm>
#include <cstddef>

#include "Includes/OmbraException.h"

namespace {

void CheckLength(uint64_t units, const CLineInfoShape& shape)
{
    // A line object is sized for the line length; a longer stored line would be read past it.
    if (!IsPossibleLineLength(units, shape)) {
        throw new COmbraException(kModelLineLengthError, "ModelContainer", __LINE__);
    }
}

}  // namespace

bool IsPossibleLineLength(uint64_t units, const CLineInfoShape& shape)
{
    if (shape.boCompressed) {
        return units <= 2 * uint64_t{std::max<uint32_t>(shape.uiLineLength, 1)};
    }
    return units == shape.uiLineLength;
}

std::vector<CModelLineInfo> DecodeLineInfo(const std::vector<uint64_t>& offsets, const std::vector<uint32_t>& sizes,
                                           const CLineInfoShape& shape)
{
    std::vector<CModelLineInfo> records(offsets.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CModelLineInfo& r = records[i];
        const uint32_t size = i < sizes.size() ? sizes[i] : 0;
        r.ui64StoredSize = size != 0 ? size : (shape.boCompressed ? 2 : shape.uiLineLength);
        CheckLength(r.ui64StoredSize, shape);
        r.ui64SavedSize = r.ui64StoredSize;
        r.ui64MainFileSize = size;
        r.uiLineNr = static_cast<uint32_t>(i);
        r.boInTmpFile = (offsets[i] & kTmpFileOffsetBit) != 0;
        r.ui64Offset = offsets[i] & ~kTmpFileOffsetBit;
        r.boCompressed = shape.boCompressed;
    }
    return records;
}

std::vector<CModelLineInfo> DecodeLegacyLineInfo(const std::vector<uint32_t>& offsets,
                                                 const std::vector<uint32_t>& sizes, uint64_t bodyStart,
                                                 const CLineInfoShape& shape)
{
    std::vector<CModelLineInfo> records(offsets.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CModelLineInfo& r = records[i];
        const uint32_t size = i < sizes.size() ? sizes[i] : 0;
        const bool inTmpFile = (offsets[i] & kLegacyTmpFileOffsetBit) != 0;
        // An expanded legacy line in the main file is read by its position with the line
        // length; its size is never used to read, so only the others are checked.
        if (shape.boCompressed || inTmpFile) {
            CheckLength(size, shape);
        }
        r.ui64StoredSize = r.ui64SavedSize = r.ui64MainFileSize = size;
        r.uiLineNr = static_cast<uint32_t>(i);
        if (inTmpFile) {
            r.boInTmpFile = 1;
            r.ui64Offset = uint64_t{offsets[i] & ~kLegacyTmpFileOffsetBit} + 1;
        } else {
            r.ui64Offset = bodyStart + offsets[i];
        }
        r.boCompressed = shape.boCompressed;
        r.boLegacyForm = 1;
    }
    return records;
}

uint64_t EncodeLineOffset(const CModelLineInfo& record)
{
    return (record.ui64Offset & ~kTmpFileOffsetBit) | (record.boInTmpFile ? kTmpFileOffsetBit : 0);
}

uint32_t EncodeLineSize(const CModelLineInfo& record, bool mainFileSizes)
{
    // The table keeps the low 32 bits of a size.
    return static_cast<uint32_t>(mainFileSizes ? record.ui64MainFileSize : record.ui64StoredSize);
}
