// The frames between a user-mode client and the kernel host, over a local stream socket.
//
// Request: a little-endian header {u32 length, u32 kind, u32 file id, u32 code, u32 input length,
// u32 output length} and the input bytes; `length` is the whole frame's (24 + input length).
// Answer: {u32 length, u32 status, u32 information} and the output bytes (length = 12 + output).
// Kinds: list the interfaces of a class (input: the 16-byte GUID; output: the paths, each ended
// by a zero), open a path (input: the path; information: the file id), close, device control,
// write (input: the bytes), restart an instance (input: its id or an interface path).
// Input or output lengths above 16 MiB, an unknown kind or a length that disagrees with the
// header break the form: the connection that sent it is closed. Header-only and stateless; the
// client and the host share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ByteOrder.h"

namespace setupapi {

inline constexpr uint32_t kFrameHeaderSize = 24;
inline constexpr uint32_t kAnswerHeaderSize = 12;
inline constexpr uint32_t kFrameLimit = 16u << 20;

enum class FrameKind : uint32_t {
    ListInterfaces = 1,
    Open = 2,
    Close = 3,
    DeviceControl = 4,
    Write = 5,
    Restart = 6,
};

struct FrameRequest {
    FrameKind kind = FrameKind::Open;
    uint32_t file = 0;
    uint32_t code = 0;
    uint32_t outputLength = 0;
    std::vector<uint8_t> input;
};

struct FrameAnswer {
    int32_t status = 0;
    uint32_t information = 0;
    std::vector<uint8_t> output;
};

enum class ParseResult { NeedMore, Complete, Broken };

// Parses one request frame from the start of `data`. Complete sets `frame` and `consumed`;
// NeedMore asks for more bytes (never more than the frame's bound); Broken ends the connection.
inline ParseResult ParseRequest(const uint8_t* data, size_t size, FrameRequest& frame, size_t& consumed)
{
    if (size < kFrameHeaderSize)
        return ParseResult::NeedMore;
    const uint32_t length = win32::ReadLittleEndian<uint32_t>(data);
    const uint32_t kind = win32::ReadLittleEndian<uint32_t>(data + 4);
    const uint32_t inputLength = win32::ReadLittleEndian<uint32_t>(data + 16);
    const uint32_t outputLength = win32::ReadLittleEndian<uint32_t>(data + 20);
    if (kind < 1 || kind > 6 || inputLength > kFrameLimit || outputLength > kFrameLimit ||
        length != kFrameHeaderSize + inputLength)
        return ParseResult::Broken;
    if (size < length)
        return ParseResult::NeedMore;
    frame.kind = static_cast<FrameKind>(kind);
    frame.file = win32::ReadLittleEndian<uint32_t>(data + 8);
    frame.code = win32::ReadLittleEndian<uint32_t>(data + 12);
    frame.outputLength = outputLength;
    frame.input.assign(data + kFrameHeaderSize, data + length);
    consumed = length;
    return ParseResult::Complete;
}

inline std::vector<uint8_t> EncodeRequest(const FrameRequest& frame)
{
    std::vector<uint8_t> bytes(kFrameHeaderSize + frame.input.size());
    win32::WriteLittleEndian<uint32_t>(bytes.data(), static_cast<uint32_t>(bytes.size()));
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 4, static_cast<uint32_t>(frame.kind));
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 8, frame.file);
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 12, frame.code);
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 16, static_cast<uint32_t>(frame.input.size()));
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 20, frame.outputLength);
    std::copy(frame.input.begin(), frame.input.end(), bytes.begin() + kFrameHeaderSize);
    return bytes;
}

inline std::vector<uint8_t> EncodeAnswer(const FrameAnswer& answer)
{
    std::vector<uint8_t> bytes(kAnswerHeaderSize + answer.output.size());
    win32::WriteLittleEndian<uint32_t>(bytes.data(), static_cast<uint32_t>(bytes.size()));
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 4, static_cast<uint32_t>(answer.status));
    win32::WriteLittleEndian<uint32_t>(bytes.data() + 8, answer.information);
    std::copy(answer.output.begin(), answer.output.end(), bytes.begin() + kAnswerHeaderSize);
    return bytes;
}

// The answer's header: false when it breaks the form (a length out of bounds).
inline bool ParseAnswerHeader(const uint8_t* header, uint32_t& length, FrameAnswer& answer)
{
    length = win32::ReadLittleEndian<uint32_t>(header);
    answer.status = static_cast<int32_t>(win32::ReadLittleEndian<uint32_t>(header + 4));
    answer.information = win32::ReadLittleEndian<uint32_t>(header + 8);
    return length >= kAnswerHeaderSize && length - kAnswerHeaderSize <= kFrameLimit;
}

// The host's socket: an abstract AF_UNIX name built from the data root, so that hosts of
// different data roots never meet.
inline std::string HostSocketName(const std::string& dataRoot)
{
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (char c : dataRoot) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = "tarvo-kernel-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name.push_back(digits[(hash >> shift) & 0xF]);
    return name;
}

// The transport a client's calls go through: the socket to the host by default, the kernel of
// the same process in tests.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends one request and returns its answer; false when the host cannot be reached.
    virtual bool Call(const FrameRequest& request, FrameAnswer& answer) = 0;
};

}  // namespace setupapi
