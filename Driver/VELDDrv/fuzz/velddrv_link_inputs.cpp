// The driver's parsers of what its peers send, over any bytes. Here: the laser electronics'
// serial status stream. A checked record's words are the ones the stream held, and a valid one
// passes its own check word again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    return 0;
}
