// The user-mode side of the driver: finding a board's device interface, opening it and talking to
// its stack, as far as the driver's user-mode interface and co-installer use them. Calls go
// through a transport (Frame.h): the socket to tarvo-kernel by default; a test installs the
// kernel of its own process. Never links the kernel framework. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/kernel/setupapi/Frame.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinTypes.h"

#ifndef ERROR_SEM_TIMEOUT
#define ERROR_SEM_TIMEOUT 121L
#endif
#ifndef ERROR_DEV_NOT_EXIST
#define ERROR_DEV_NOT_EXIST 55L
#endif
#ifndef ERROR_POSSIBLE_DEADLOCK
#define ERROR_POSSIBLE_DEADLOCK 1131L
#endif

using HDEVINFO = HANDLE;
using DI_FUNCTION = UINT;

inline constexpr DWORD DIGCF_PRESENT = 0x00000002;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;
inline constexpr DI_FUNCTION DIF_PROPERTYCHANGE = 0x00000012;
inline constexpr DWORD DICS_PROPCHANGE = 0x00000003;
inline constexpr DWORD DICS_FLAG_GLOBAL = 0x00000001;
inline constexpr DWORD DIREG_DEV = 0x00000001;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    uintptr_t Reserved;
};

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    uintptr_t Reserved;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[1];
};

struct SP_CLASSINSTALL_HEADER {
    DWORD cbSize;
    DI_FUNCTION InstallFunction;
};

struct SP_PROPCHANGE_PARAMS {
    SP_CLASSINSTALL_HEADER ClassInstallHeader;
    DWORD StateChange;
    DWORD Scope;
    DWORD HwProfile;
};

// The present interfaces of a class; INVALID_HANDLE_VALUE with the last error when the host
// cannot be reached (ERROR_DEV_NOT_EXIST) or the flags lack DIGCF_DEVICEINTERFACE.
HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCSTR enumerator, HANDLE parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO info, SP_DEVINFO_DATA* device, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);
// The path of an interface. With no buffer (size 0) the needed size comes back with
// ERROR_INSUFFICIENT_BUFFER; `device` gets the instance and its setup class.
BOOL SetupDiGetDeviceInterfaceDetail(HDEVINFO info, SP_DEVICE_INTERFACE_DATA* data,
                                     SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize, DWORD* requiredSize,
                                     SP_DEVINFO_DATA* device);
BOOL SetupDiGetDeviceInstanceId(HDEVINFO info, SP_DEVINFO_DATA* device, LPSTR id, DWORD idSize, DWORD* requiredSize);
// The instance's hardware key (DIREG_DEV); INVALID_HANDLE_VALUE cast to HKEY on failure.
HKEY SetupDiOpenDevRegKey(HDEVINFO info, SP_DEVINFO_DATA* device, DWORD scope, DWORD profile, DWORD keyType,
                          REGSAM access);
BOOL SetupDiSetClassInstallParams(HDEVINFO info, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params, DWORD size);
// DIF_PROPERTYCHANGE with DICS_PROPCHANGE restarts the instance's stack.
BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO info, SP_DEVINFO_DATA* device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO info);

namespace setupapi {

// Opens a device interface; INVALID_HANDLE_VALUE with the last error on failure. The handle is
// closed by CloseHandle.
HANDLE OpenDeviceInterface(const std::string& path, DWORD access, DWORD share);
// A buffered, synchronous device-control request.
BOOL DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                     DWORD* returned);
// A write request of the bytes.
BOOL WriteDevice(HANDLE device, const void* bytes, DWORD size, DWORD* written);

// The Windows error of a status the driver uses.
DWORD ErrorFromStatus(int32_t status);

// Installs the transport of this process (null: the socket to the host); returns the previous.
Transport* SetTransport(Transport* transport);
// A new socket transport of its own (a forked child must not share its parent's connection).
std::unique_ptr<Transport> MakeSocketTransport();

// One entry of the event log.
struct EventLogEntry {
    int64_t record = 0;
    uint32_t id = 0;
    std::string source;
    std::string device;
    std::string text;
    std::vector<uint8_t> packet;
};

// Reads the event log of the data root.
class EventLogReader {
public:
    // The entries after `record`, oldest first; empty when there is no log yet.
    std::vector<EventLogEntry> After(int64_t record);
    // The record number of the newest entry (0 when empty).
    int64_t Newest();
};

}  // namespace setupapi
