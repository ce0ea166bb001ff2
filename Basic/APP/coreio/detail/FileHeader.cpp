/*
 * Builds the whole header in a local buffer and passes it to the archive in one SaveBuffer call.
 * The archive's byte order is read once at the start and governs both the mark and the numbers, so
 * it must be set before the call.
 */
#include "Basic/APP/coreio/detail/FileHeader.h"

#include <algorithm>
#include <cstring>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/DateAndTime.h"
#include "platform/win32/ByteOrder.h"

namespace coreio::detail {

namespace {

// The product and version fields are bytes of the file format.
constexpr char kProduct[10] = {'M', 'I', 'R', 'A', 'L', 'U', 'M', 'E', 'N', '\0'};
constexpr char kVersion[10] = {' ', '2', '.', '1', '0', '/', '0', '1', '\0', ' '};
constexpr size_t kTimeOffset = 28;
constexpr size_t kTimeField = 20;
constexpr size_t kPaddingOffset = 48;
constexpr size_t kPaddingField = 64;

}  // namespace

void WriteFileHeader(CBinFileArchiver* archive, uint16_t fileType)
{
    const bool intel = archive->GetIntel();
    // Zeroed so that bytes no later step writes stay NUL, such as the end of a short time text.
    char header[kFileHeaderBytes] = {};
    header[0] = header[1] = intel ? 'I' : 'M';
    win32::WriteInOrder(header + 2, kFileHeaderMagic, intel);
    std::memcpy(header + 4, kProduct, sizeof(kProduct));
    std::memcpy(header + 14, kVersion, sizeof(kVersion));
    win32::WriteInOrder(header + 24, fileType, intel);
    win32::WriteInOrder(header + 26, uint16_t{0}, intel);

    // Copied as strncpy would: the text, then NULs up to the field's end.
    CDateAndTime created(DateAndTime_YearMonthDayTime);
    const CString& text = created.GetString();
    // A 19-character time leaves one NUL; the cap keeps longer text out of the padding at 48.
    std::memcpy(header + kTimeOffset, static_cast<const char*>(text),
                std::min<size_t>(static_cast<size_t>(text.GetLength()), kTimeField));

    // Fills offsets 48 to 110; byte 111 keeps its NUL.
    std::memset(header + kPaddingOffset, ' ', kPaddingField - 1);
    archive->SaveBuffer(header, kFileHeaderBytes);
}

}  // namespace coreio::detail
