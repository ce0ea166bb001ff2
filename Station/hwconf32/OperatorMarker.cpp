// Reading, stamping and creating the operator-mode marker file.
#include "Station/hwconf32/OperatorMarker.h"

#include <array>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace hwconf32 {

namespace {

using Record = std::array<BYTE, kMarkerSize>;

// Reads the whole record from the start of an open file; false for a short file.
bool ReadRecord(HANDLE file, Record& record)
{
    // ReadFile also succeeds when it meets the end of the file early, so the byte count has to be
    // compared as well. A file longer than the record passes, since only its first 1184 bytes are
    // read.
    DWORD read = 0;
    return ReadFile(file, record.data(), kMarkerSize, &read, nullptr) && read == kMarkerSize;
}

}  // namespace

std::string MarkerFilePath()
{
    char folder[MAX_PATH * 4] = {};
    // On success the result is the length without the terminator; for a buffer that is too small
    // it is the size needed, and 0 means failure. The one range check below covers both bad cases.
    const UINT length = GetWindowsDirectory(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    return std::string(folder, length) + "\\opmark.drv";
}

bool ReadMarker(MarkerFields& fields)
{
    const std::string path = MarkerFilePath();
    const HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Record record{};
    const bool whole = ReadRecord(file, record);
    CloseHandle(file);
    if (!whole)
        return false;
    const BYTE* stamp = record.data() + kMarkerStampOffset;
    const BYTE* fallback = record.data() + kMarkerFallbackOffset;
    // Each byte is widened to unsigned 32 bits before the shift, because a BYTE promotes to int
    // and a top byte of 0x80 or more would run into the sign. The bytes 00 E1 F5 05 give
    // 0x05F5E100, which is 100000000. `fields` is touched only once the whole record has been
    // read.
    fields.stamp = static_cast<int32_t>(static_cast<uint32_t>(stamp[0]) | static_cast<uint32_t>(stamp[1]) << 8 |
                                        static_cast<uint32_t>(stamp[2]) << 16 | static_cast<uint32_t>(stamp[3]) << 24);
    fields.fallback = static_cast<uint16_t>(fallback[0] | fallback[1] << 8);
    return true;
}

bool StampMarker(int32_t stamp, const uint16_t* fallback)
{
    const std::string path = MarkerFilePath();
    // Read access is needed besides write access, because the record is checked for its full
    // length before a byte is changed. OPEN_EXISTING keeps a missing marker missing.
    const HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Record record{};
    bool written = false;
    if (ReadRecord(file, record)) {
        // Only the fields change, in one write at their place: the bytes around them stay as
        // they are in the file.
        const uint32_t value = static_cast<uint32_t>(stamp);
        // Stamp and fall-back mode lie side by side at 1056 to 1061, so one six-byte write covers
        // both. The last two bytes start as the ones just read, so a null `fallback` puts the old
        // mode back unchanged.
        BYTE fields[6] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                          static_cast<BYTE>(value >> 24), record[kMarkerFallbackOffset],
                          record[kMarkerFallbackOffset + 1]};
        if (fallback != nullptr) {
            fields[4] = static_cast<BYTE>(*fallback);
            fields[5] = static_cast<BYTE>(*fallback >> 8);
        }
        DWORD done = 0;
        // Reading left the file position at 1184, so it must go back to the stamp before the
        // write.
        written = SetFilePointer(file, static_cast<LONG>(kMarkerStampOffset), nullptr, FILE_BEGIN) ==
                      kMarkerStampOffset &&
                  WriteFile(file, fields, sizeof fields, &done, nullptr) && done == sizeof fields;
    }
    CloseHandle(file);
    return written;
}

bool CreateMarkerFile()
{
    const std::string path = MarkerFilePath();
    // CREATE_NEW fails when the file exists, so a marker already stamped is not overwritten with
    // zeros. That failure still returns true if the path can be found; the length of an existing
    // file is not checked here.
    const HANDLE file =
        CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const Record zeros{};
    DWORD done = 0;
    const bool written = WriteFile(file, zeros.data(), kMarkerSize, &done, nullptr) && done == kMarkerSize &&
                         FlushFileBuffers(file);
    // The handle was opened without delete sharing, so it must be closed before DeleteFile can
    // remove the file.
    CloseHandle(file);
    if (!written)
        DeleteFile(path.c_str());  // never leave a short marker behind
    return written;
}

}  // namespace hwconf32
