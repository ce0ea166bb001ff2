// The typed values and raw buffers of CBinFileArchiver; the text fields are in
// BinFileArchiverText.cpp.
#include "Basic/APP/coreio/BinFileArchiver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/win32/ByteOrder.h"

namespace {

// The file layer takes at most a 32-bit count per call; larger transfers go in steps of this.
constexpr ULONGLONG kTransferStep = 1ull << 30;
// Motorola arrays are reversed through a scratch block of at most this size, so the caller's
// array stays as it was.
constexpr size_t kScratchBytes = 256 * 1024;
constexpr size_t kStackScratchBytes = 4096;
// Arrays in the other byte order are read in blocks of this size, each reversed while it is still
// in the cache: one pass over memory instead of a read and a second pass for the reversal.
constexpr ULONGLONG kReverseBlockBytes = 256 * 1024;

template <class T>
T ToFileOrder(T value, bool intel)
{
    return intel ? win32::HostToLittleEndian(value) : win32::HostToBigEndian(value);
}

}  // namespace

CBinFileArchiver::CBinFileArchiver() = default;

CBinFileArchiver::CBinFileArchiver(UINT offsetToFirstTag) : CFileArchiver(offsetToFirstTag) {}

CBinFileArchiver::~CBinFileArchiver() = default;

void CBinFileArchiver::WriteBytes(const void* buffer, ULONGLONG count)
{
    const auto* bytes = static_cast<const BYTE*>(buffer);
    while (count > 0) {
        UINT step = static_cast<UINT>(std::min(count, kTransferStep));
        WriteToFile(bytes, step);
        bytes += step;
        count -= step;
    }
}

ULONGLONG CBinFileArchiver::ReadBytes(void* buffer, ULONGLONG count)
{
    auto* bytes = static_cast<BYTE*>(buffer);
    ULONGLONG done = 0;
    while (done < count) {
        UINT step = static_cast<UINT>(std::min(count - done, kTransferStep));
        UINT got = ReadFromFile(bytes + done, step);
        done += got;
        if (got < step)
            break;
    }
    return done;
}

ULONGLONG CBinFileArchiver::LoadAvailable(void* buffer, ULONGLONG n)
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_READ);
    try {
        return ReadBytes(buffer, n);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
}

void CBinFileArchiver::RaiseEndOfFile(int line) const
{
    CString name = GetFileName();
    coreio::detail::Raise(StripSourcePath(__FILE__), line, COREIO_E_ENDOFFILE, 0, name);
}

ULONGLONG CBinFileArchiver::BytesLeft() const
{
    ULONGLONG length = RawLength();
    ULONGLONG position = RawPosition();
    return position < length ? length - position : 0;
}

void CBinFileArchiver::RequireBytesLeft(ULONGLONG n) const
{
    if (n == 0)
        return;
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_EXCEPTION);
    ULONGLONG left = 0;
    try {
        left = BytesLeft();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_EXCEPTION, COREIO_E_EXCEPTION);
    }
    if (n > left)
        RaiseEndOfFile(__LINE__);
}

// ---- Single values ---------------------------------------------------------------------------

template <class T>
void CBinFileArchiver::SaveOne(T value)
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_WRITE);
    value = ToFileOrder(value, GetIntel());
    try {
        WriteToFile(&value, sizeof(T));
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
}

template <class T>
void CBinFileArchiver::LoadOne(T& value)
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_READ);
    UINT got = 0;
    try {
        got = ReadFromFile(&value, sizeof(T));
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    if (got < sizeof(T))
        RaiseEndOfFile(__LINE__);
    value = ToFileOrder(value, GetIntel());
}

void CBinFileArchiver::SaveValue(bool value)
{
    SaveOne<uint8_t>(value ? 1 : 0);
}
void CBinFileArchiver::SaveValue(char value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(int8_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(uint8_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(int16_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(uint16_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(int32_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(uint32_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(int64_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(uint64_t value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(float value) { SaveOne(value); }
void CBinFileArchiver::SaveValue(double value) { SaveOne(value); }

void CBinFileArchiver::LoadValue(bool& value)
{
    // The byte goes through an integer, so a stored 2 or 255 becomes a valid true.
    uint8_t byte = value ? 1 : 0;
    LoadOne(byte);
    value = byte != 0;
}
void CBinFileArchiver::LoadValue(char& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(int8_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(uint8_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(int16_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(uint16_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(int32_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(uint32_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(int64_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(uint64_t& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(float& value) { LoadOne(value); }
void CBinFileArchiver::LoadValue(double& value) { LoadOne(value); }

// ---- Arrays ----------------------------------------------------------------------------------

template <class T>
void CBinFileArchiver::SaveArray(const T* values, int count)
{
    if (count < 0)
        COREIO_RAISE(COREIO_E_WRITE);
    if (count == 0)
        return;
    if (!values)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_WRITE);
    const ULONGLONG total = static_cast<ULONGLONG>(count) * sizeof(T);
    try {
        bool littleEndian = GetIntel();
        if (sizeof(T) == 1 || littleEndian == win32::kHostIsLittleEndian) {
            WriteBytes(values, total);
            return;
        }
        // Reversed in a scratch block, step by step: the file gets the reversed bytes, the
        // caller's array stays in its own order.
        alignas(8) BYTE stackScratch[kStackScratchBytes];
        std::unique_ptr<BYTE[]> heapScratch;
        BYTE* scratch = stackScratch;
        size_t scratchBytes = kStackScratchBytes;
        if (total > kStackScratchBytes) {
            heapScratch.reset(new (std::nothrow) BYTE[kScratchBytes]);
            if (heapScratch) {
                scratch = heapScratch.get();
                scratchBytes = kScratchBytes;
            }
        }
        const size_t perStep = scratchBytes / sizeof(T);
        const auto* source = reinterpret_cast<const BYTE*>(values);
        for (ULONGLONG done = 0; done < static_cast<ULONGLONG>(count);) {
            size_t n = static_cast<size_t>(std::min<ULONGLONG>(perStep, static_cast<ULONGLONG>(count) - done));
            win32::CopyHostToOrder(scratch, source + done * sizeof(T), sizeof(T), n, littleEndian);
            WriteToFile(scratch, static_cast<UINT>(n * sizeof(T)));
            done += n;
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
}

template <class T>
void CBinFileArchiver::LoadArray(T* values, int count)
{
    if (count < 0)
        COREIO_RAISE(COREIO_E_READ);
    if (count == 0)
        return;
    if (!values)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_READ);
    const ULONGLONG total = static_cast<ULONGLONG>(count) * sizeof(T);
    const bool littleEndian = GetIntel();
    auto* bytes = reinterpret_cast<BYTE*>(values);
    if (sizeof(T) == 1 || littleEndian == win32::kHostIsLittleEndian) {
        ULONGLONG got = 0;
        try {
            got = ReadBytes(values, total);
        } catch (...) {
            COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
        }
        if (got < total)
            RaiseEndOfFile(__LINE__);
        return;
    }
    // Straight into the caller's array, a block at a time, each block reversed in place right
    // after it arrived. A load that fails turns the blocks already reversed back, so the array
    // holds the bytes that arrived in file order, as a single read would leave them.
    ULONGLONG got = 0;
    ULONGLONG reversed = 0;
    auto restore = [&] { win32::CopyHostToOrder(bytes, bytes, sizeof(T), static_cast<size_t>(reversed / sizeof(T)), littleEndian); };
    try {
        while (got < total) {
            const ULONGLONG step = std::min(total - got, kReverseBlockBytes);
            const ULONGLONG arrived = ReadBytes(bytes + got, step);
            got += arrived;
            if (arrived < step)
                break;
            win32::CopyHostToOrder(bytes + reversed, bytes + reversed, sizeof(T), static_cast<size_t>(step / sizeof(T)), littleEndian);
            reversed += step;
        }
    } catch (...) {
        restore();
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    if (got < total) {
        restore();
        RaiseEndOfFile(__LINE__);
    }
}

void CBinFileArchiver::SaveValueA(const bool* values, int count)
{
    // A bool is one byte holding 0 or 1, so the array is written as it is.
    static_assert(sizeof(bool) == 1);
    SaveArray(reinterpret_cast<const uint8_t*>(values), count);
}
void CBinFileArchiver::SaveValueA(const uint8_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const int16_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const uint16_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const int32_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const uint32_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const uint64_t* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const float* values, int count) { SaveArray(values, count); }
void CBinFileArchiver::SaveValueA(const double* values, int count) { SaveArray(values, count); }

void CBinFileArchiver::LoadValueA(bool* values, int count)
{
    auto* bytes = reinterpret_cast<uint8_t*>(values);
    // Every byte that arrived becomes a valid bool (any non-zero byte is true), also on a short read.
    struct Normalise {
        uint8_t* bytes;
        size_t count;
        ~Normalise()
        {
            for (size_t i = 0; i < count; ++i)
                bytes[i] = bytes[i] != 0 ? 1 : 0;
        }
    } normalise{bytes, count > 0 && values ? static_cast<size_t>(count) : 0};
    LoadArray(bytes, count);
}
void CBinFileArchiver::LoadValueA(uint8_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(int16_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(uint16_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(int32_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(uint32_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(uint64_t* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(float* values, int count) { LoadArray(values, count); }
void CBinFileArchiver::LoadValueA(double* values, int count) { LoadArray(values, count); }

// ---- Raw buffers -----------------------------------------------------------------------------

void CBinFileArchiver::SaveBufferBytes(const void* buffer, ULONGLONG n)
{
    if (n == 0)
        return;
    if (!buffer)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_EXCEPTION);
    try {
        WriteBytes(buffer, n);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_EXCEPTION, COREIO_E_EXCEPTION);
    }
}

void CBinFileArchiver::LoadBufferBytes(void* buffer, ULONGLONG n)
{
    if (n == 0)
        return;
    if (!buffer)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_EXCEPTION);
    ULONGLONG left = 0, got = 0;
    try {
        // A count beyond the end is refused before anything is read, so the buffer stays whole.
        left = BytesLeft();
        if (n <= left)
            got = ReadBytes(buffer, n);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_EXCEPTION, COREIO_E_EXCEPTION);
    }
    // A short read is the end of the file, never stale bytes taken for data.
    if (n > left || got < n)
        RaiseEndOfFile(__LINE__);
}

void CBinFileArchiver::SaveBuffer(const char* buffer, UINT n)
{
    SaveBufferBytes(buffer, n);
}

void CBinFileArchiver::LoadBuffer(char* buffer, UINT n)
{
    LoadBufferBytes(buffer, n);
}
