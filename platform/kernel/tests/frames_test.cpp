// The frame form between clients and the host: what the decoder takes, waits for and refuses,
// and that a connection's files are closed with it.
#include <gtest/gtest.h>

#include "platform/kernel/setupapi/Frame.h"

namespace {

using namespace setupapi;

// Writes raw request headers so that the decoder can be fed combinations the encoder would not
// produce, then checks the encoder and decoder against each other. A request is a 24-byte header
// followed by its input, and its length field counts both. The fields not set here stay zero.
// Decoding either completes, asks for more bytes or declares the stream broken.
std::vector<uint8_t> Header(uint32_t length, uint32_t kind, uint32_t input, uint32_t output)
{
    std::vector<uint8_t> bytes(kFrameHeaderSize);
    win32::WriteLittleEndian<uint32_t>(bytes.data(), length);
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 4, kind);
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 16, input);
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 20, output);
    return bytes;
}

TEST(Frames, DecoderTable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ParseResult result;
    };
    // Appends filler without touching the length field, so a case can declare more body than it
    // delivers.
    auto withBody = [](std::vector<uint8_t> header, size_t body) {
        header.resize(header.size() + body, 0x5A);
        return header;
    };
    // Whole means 24 + 2 = 26 bytes present; with one body byte missing the decoder waits. A
    // declared 30 with an input of 2 is broken even though 30 bytes arrived, since the two fields
    // disagree. Sizes over the limit are refused from the header alone, before any body is
    // awaited, while an input of exactly the limit is accepted and merely waits for its bytes.
    const Case cases[] = {
        {"short header", std::vector<uint8_t>(23), ParseResult::NeedMore},
        {"whole", withBody(Header(26, 4, 2, 2), 2), ParseResult::Complete},
        {"body still coming", withBody(Header(26, 4, 2, 2), 1), ParseResult::NeedMore},
        {"kind 0", Header(24, 0, 0, 0), ParseResult::Broken},
        {"kind 7", Header(24, 7, 0, 0), ParseResult::Broken},
        {"input over 16 MiB", Header(24 + kFrameLimit + 1, 5, kFrameLimit + 1, 0), ParseResult::Broken},
        {"output over 16 MiB", Header(24, 4, 0, kFrameLimit + 1), ParseResult::Broken},
        {"length disagrees", withBody(Header(30, 4, 2, 0), 6), ParseResult::Broken},
        {"input at the bound", Header(24 + kFrameLimit, 5, kFrameLimit, 0), ParseResult::NeedMore},
    };
    for (const Case& c : cases) {
        FrameRequest frame;
        size_t consumed = 0;
        EXPECT_EQ(ParseRequest(c.bytes.data(), c.bytes.size(), frame, consumed), c.result) << c.name;
    }
}

TEST(Frames, EncodedRequestsDecodeBackOneAfterAnother)
{
    FrameRequest a;
    a.kind = FrameKind::DeviceControl;
    a.file = 7;
    a.code = 0x80002018;
    // Only the room asked for in the answer; it adds no bytes to the request, so this frame is the
    // bare header and consumed comes to 24.
    a.outputLength = 135;
    FrameRequest b;
    b.kind = FrameKind::Write;
    b.file = 7;
    b.input = {1, 0, 2, 0};
    auto bytes = EncodeRequest(a);
    const auto second = EncodeRequest(b);
    // Both frames lie in one buffer, as a stream may deliver them; the decoder must stop at the
    // end of the first.
    bytes.insert(bytes.end(), second.begin(), second.end());
    FrameRequest got;
    size_t consumed = 0;
    ASSERT_EQ(ParseRequest(bytes.data(), bytes.size(), got, consumed), ParseResult::Complete);
    EXPECT_EQ(consumed, kFrameHeaderSize);
    EXPECT_EQ(got.code, a.code);
    EXPECT_EQ(got.outputLength, 135u);
    // The start and remaining size are computed from the old consumed before the call overwrites
    // it.
    ASSERT_EQ(ParseRequest(bytes.data() + consumed, bytes.size() - consumed, got, consumed), ParseResult::Complete);
    EXPECT_EQ(got.kind, FrameKind::Write);
    EXPECT_EQ(got.input, b.input);

    FrameAnswer answer;
    answer.status = static_cast<int32_t>(0xC000000D);
    answer.output = {9, 9};
    const auto encoded = EncodeAnswer(answer);
    uint32_t length = 0;
    FrameAnswer back;
    ASSERT_TRUE(ParseAnswerHeader(encoded.data(), length, back));
    // A 12-byte answer header plus the two output bytes. Only the header is parsed here, so the
    // output is not compared.
    EXPECT_EQ(length, 14u);
    EXPECT_EQ(back.status, answer.status);
}

}  // namespace
