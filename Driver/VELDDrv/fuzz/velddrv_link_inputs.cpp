// The driver's parsers of what its peers and files bring, over any bytes: the laser electronics'
// serial status stream (a checked record's words are the ones the stream held, and a valid one
// passes its own check word again), the S-record file check, and the flash image header (the
// payload it finds lies inside the file).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Driver/VELDDrv/detail/LinkFiles.h"
#include "Driver/VELDDrv/detail/SerialStatusRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velddrv::detail;
    SerialStatusParser parser;
    for (size_t i = 0; i < size; ++i) {
        if (i % 64 == 0)
            parser.BeginPhase();
        const auto result = parser.Feed(data[i]);
        if (parser.Index() >= kSerialWords)
            std::abort();
        if (result == SerialStatusParser::Result::Valid) {
            if (!SerialRecordValid(parser.Words()))
                std::abort();
            velddrv::_ChannelStatus status;
            StoreSerialStatus(parser.Words(), status);
            parser.ClearWords();
        }
    }
    size_t badLine = 0;
    if (!CheckSRecordFile(data, size, &badLine) && badLine == 0)
        std::abort();
    FlashLayout layout;
    if (ParseFlashHeader(data, size, layout) == FlashHeader::Ok) {
        if (layout.headerLength == 0 || layout.headerLength + layout.payloadSize > size || layout.payloadSize == 0 ||
            data[layout.headerLength] != 0xFF || data[layout.markIndex] != 0x6A)
            std::abort();
    }
    return 0;
}
