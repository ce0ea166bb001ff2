// The user-mode interface of the board driver: C functions that find, open, restart and close a
// board's device interface and send the control requests of VELDDrvProtocol.h, each with its
// success rule (a set request succeeded when 0 bytes came back, a get request when exactly its
// record's size came back, n records n times). Exported by name from VELDDrvCoInstaller.
//
// A null pointer, a zero count or an argument outside its range fails with FALSE and
// ERROR_INVALID_PARAMETER, the invalid handle with ERROR_INVALID_HANDLE, before anything is sent.
// A failed system call leaves the last error that PlatformSetupApi set; an answer of the wrong
// length fails with ERROR_INVALID_DATA. Nothing is shown or logged. The functions keep no locks;
// a handle may be used from several threads as far as the driver serialises its requests.
#pragma once

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/WinTypes.h"

extern "C" {

// Does no work in this system; the output is set to 0 when given. Always TRUE.
BOOL VELDDRV_InstallDriver(HWND window, LPCSTR path, velddrv::_EDeviceTypeID deviceType, int* result);
// The present, active, not removed interfaces of the board class.
DWORD VELDDRV_GetNumberOfCards();
// The board of that index, opened for reading and writing; INVALID_HANDLE_VALUE on failure. The
// first failed open of the process restarts the device once and tries again.
HANDLE VELDDRV_Open(DWORD card);
// Restarts the board's device stack (a property change of the instance).
BOOL VELDDRV_Restart(DWORD card);
BOOL VELDDRV_Close(HANDLE device);
// Writes `byteCount` bytes of 16-bit words; the count must be even and every byte written.
BOOL VELDDRV_Write(HANDLE device, const WORD* words, DWORD byteCount);

BOOL VELDDRV_Reset(HANDLE device);
BOOL VELDDRV_SetHeartBeat(HANDLE device, velddrv::_EHeartBeatID id);
BOOL VELDDRV_SetError(HANDLE device, BOOL flag);
// The wide path is sent with its terminator.
BOOL VELDDRV_FlashHardware(HANDLE device, LPCWSTR path);
BOOL VELDDRV_StoreNonVolatile(HANDLE device, LPCWSTR path);
BOOL VELDDRV_RestoreNonVolatile(HANDLE device, LPCWSTR path);
BOOL VELDDRV_SetOperatingHours(HANDLE device, DWORD hours);
BOOL VELDDRV_GetOperatingHours(HANDLE device, DWORD* hours);
BOOL VELDDRV_SetHardwareInfo(HANDLE device, const velddrv::_HardwareInfo* info);
BOOL VELDDRV_GetHardwareInfo(HANDLE device, velddrv::_HardwareInfo* info);
BOOL VELDDRV_GetHardwareStatus(HANDLE device, velddrv::_HardwareStatus* status);
BOOL VELDDRV_GetDigitalInput(HANDLE device, const velddrv::_EDigitalInputID* ids, BOOL* states, DWORD count);
BOOL VELDDRV_SetDigitalOutput(HANDLE device, velddrv::_EDigitalOutputID id, BOOL state);
// FALSE when the driver answers a value above 1000.
BOOL VELDDRV_GetAnalogInput(HANDLE device, velddrv::_EAnalogInputID id, DWORD* value);
// The value is in thousandths, at most 1000.
BOOL VELDDRV_SetAnalogOutput(HANDLE device, velddrv::_EAnalogOutputID id, DWORD value);
// The IPG pulses must be non-zero.
BOOL VELDDRV_SetIPGAndEncoderPulses(HANDLE device, const velddrv::_IPGAndEncoderPulses* pulses);
BOOL VELDDRV_GetIPGAndEncoderPulses(HANDLE device, velddrv::_IPGAndEncoderPulses* pulses);
BOOL VELDDRV_GetSyncImpulse(HANDLE device, BYTE* impulse);
BOOL VELDDRV_SetOutputParams(HANDLE device, const velddrv::_OutputParams* params);
BOOL VELDDRV_GetOutputStatus(HANDLE device, velddrv::_OutputStatus* status);
BOOL VELDDRV_SetOKSParams(HANDLE device, const velddrv::_OKSParams* params, DWORD count);
BOOL VELDDRV_SetSimmerParams(HANDLE device, const velddrv::_SimmerParams* params);
// The position reached comes back in steps.
BOOL VELDDRV_SetAxisXParams(HANDLE device, const velddrv::_AxisParams* params, DWORD* position);
BOOL VELDDRV_SetAxisZParams(HANDLE device, const velddrv::_AxisParams* params, DWORD* position);
BOOL VELDDRV_SetAxisYParams(HANDLE device, const velddrv::_AxisParams* params);
BOOL VELDDRV_GetAxisXStatus(HANDLE device, velddrv::_AxisStatus* status);
BOOL VELDDRV_GetAxisYStatus(HANDLE device, velddrv::_AxisStatus* status);
BOOL VELDDRV_GetAxisZStatus(HANDLE device, velddrv::_AxisStatus* status);
BOOL VELDDRV_GetFixingSystemID(HANDLE device, velddrv::_EFixingSystemID* id);
BOOL VELDDRV_GetChannelStatus(HANDLE device, velddrv::_ChannelStatus* status, DWORD count);
BOOL VELDDRV_SetChannelParams(HANDLE device, const velddrv::_ChannelParams* params, DWORD count);
BOOL VELDDRV_SetShutterOpen(HANDLE device, BOOL open);
BOOL VELDDRV_SetPulseExplicit(HANDLE device, BOOL pulse);

}  // extern "C"

namespace velddrv {

// One buffered, synchronous device-control request; FALSE when the handle is invalid or the
// request fails. `returned` gets the bytes that came back. Internal to the library.
BOOL VELDDRV_DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output,
                             DWORD outputSize, DWORD* returned);

}  // namespace velddrv
