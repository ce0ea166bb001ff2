// What the library's own code shares below the exported functions: the requests that only the
// driver class sends (port access, command texts, the value requests), the byte size of n records
// with its 32-bit bound, and the process-wide open counter. Not exported.
#pragma once

#include <cstdint>
#include <string>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/WinTypes.h"

namespace velddrv::detail {

// count × size when it fits 32 bits and the count is non-zero; false (ERROR_INVALID_PARAMETER set)
// otherwise, so that no request goes out with a wrapped length.
bool RecordBytes(DWORD count, DWORD size, DWORD& bytes);

// A request whose success is `expected` bytes back (0 for a set request).
BOOL Send(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
          DWORD expected);
// One 32-bit value in and nothing back, or nothing in and one 32-bit value back.
BOOL SendU32(HANDLE device, DWORD code, DWORD value);
BOOL ReceiveU32(HANDLE device, DWORD code, DWORD* value);
// One byte in, nothing back.
BOOL SendFlag(HANDLE device, DWORD code, BOOL flag);

// IOCTL_READ_PORT; the port must be non-zero.
BOOL ReadPort(HANDLE device, WORD port, WORD* value);
// IOCTL_WRITE_PORT with arm flag 0.
BOOL WritePort(HANDLE device, WORD port, WORD value);
// IOCTL_WRITE_PORT with arm flag 1, then the write of `count` words.
BOOL WritePortBuffer(HANDLE device, WORD port, const WORD* words, DWORD count);
BOOL TransmitCommand(HANDLE device, const char* text, DWORD length);
// Transmits the text and reads up to `answerSize` bytes; `answerLength` gets what came back.
BOOL ReceiveCommand(HANDLE device, const char* text, DWORD length, char* answer, DWORD answerSize,
                    DWORD* answerLength);

// The interface path and instance id of card `card` of the class, as VELDDRV_Open finds it
// (active, not removed, its setup class the interface class); false when there is none.
bool FindCard(DWORD card, std::string& path, std::string& instance);
// Opens an interface path as VELDDRV_Open does (read and write, shared, open-always).
HANDLE OpenPath(const std::string& path);

// The open attempts of this process that reached the open step; tests reset it.
uint32_t OpenAttempts();
void ResetOpenAttempts();

}  // namespace velddrv::detail
