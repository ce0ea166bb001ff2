// The host's frame decoder over any bytes: every frame it takes is within its bounds and encodes
// back to exactly the bytes it was read from; a broken form stops the stream as the host does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/setupapi/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        setupapi::FrameRequest frame;
        size_t consumed = 0;
        const auto result = setupapi::ParseRequest(data + at, size - at, frame, consumed);
        if (result != setupapi::ParseResult::Complete)
            break;
        if (frame.input.size() > setupapi::kFrameLimit || frame.outputLength > setupapi::kFrameLimit)
            std::abort();
        const auto again = setupapi::EncodeRequest(frame);
        if (again.size() != consumed || std::memcmp(again.data(), data + at, consumed) != 0)
            std::abort();
        at += consumed;
    }
    return 0;
}
