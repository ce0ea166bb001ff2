// The steps a user-mode program takes through PlatformSetupApi: find the board's interface, open
// it, read hardware information, make an armed write. Shared by the in-process client tests and
// the test against the real host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace velddrv_test {

// The interface paths of the board class.
inline std::vector<std::string> FindInterfaces()
{
    // Stays empty both when the device list cannot be opened and when no interface is present, so
    // callers cannot tell the two apart.
    std::vector<std::string> paths;
    HDEVINFO info = SetupDiGetClassDevs(&velddrv::GUID_VELDDRV_INTERFACE, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE)
        return paths;
    // The enumeration has no count to ask for; the first index it refuses ends the loop.
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &velddrv::GUID_VELDDRV_INTERFACE, i, &data))
            break;
        DWORD required = 0;
        // This sizing call passes no buffer and is expected to fail; its use is the byte count it
        // leaves in required, because the path at the end of the detail structure varies in
        // length.
        SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, nullptr);
        std::vector<char> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // SetupAPI wants the size of the fixed structure here, not the length of the buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        if (SetupDiGetDeviceInterfaceDetail(info, &data, detail, required, nullptr, &device))
            paths.push_back(detail->DevicePath);
    }
    // The paths were copied into strings, so they stay usable after the list is destroyed.
    SetupDiDestroyDeviceInfoList(info);
    return paths;
}

inline HANDLE OpenFirst()
{
    // Only the first path is tried. The caller owns the returned handle and must compare it with
    // INVALID_HANDLE_VALUE, not null.
    const auto paths = FindInterfaces();
    if (paths.empty())
        return INVALID_HANDLE_VALUE;
    return setupapi::OpenDeviceInterface(paths[0], 0xC0000000u, 0);
}

inline bool ArmedWrite(HANDLE device, uint16_t port, const std::vector<uint16_t>& words)
{
    // The write takes two calls in a fixed order: the control request names the port, then the
    // plain write carries the data. If the first fails, no data is sent.
    uint8_t arm[5];
    velddrv::codec::Encode(velddrv::_PortWrite{port, 0, 1}, arm);
    DWORD returned = 0;
    if (!setupapi::DeviceIoControl(device, velddrv::IOCTL_WRITE_PORT, arm, 5, nullptr, 0, &returned))
        return false;
    std::vector<uint8_t> bytes(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i)
        velddrv::codec::EncodeU16(words[i], bytes.data() + 2 * i);
    DWORD written = 0;
    // A short write counts as a failure too. Three words must report 6 bytes written.
    return setupapi::WriteDevice(device, bytes.data(), static_cast<DWORD>(bytes.size()), &written) &&
           written == bytes.size();
}

// Restarts the board of `path` after writing its DeviceMask.
inline bool RestartWithMask(uint32_t mask)
{
    // Works on the interface at index 0. Each step runs only if the earlier ones succeeded, while
    // the device list is released on both outcomes.
    HDEVINFO info = SetupDiGetClassDevs(&velddrv::GUID_VELDDRV_INTERFACE, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    DWORD required = 0;
    bool ok = SetupDiEnumDeviceInterfaces(info, nullptr, &velddrv::GUID_VELDDRV_INTERFACE, 0, &data);
    // Success is negated because the call has no buffer and should return false; it is made for
    // the device data it fills in, which the following steps need.
    ok = ok && !SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, &device);
    ok = ok && device.ClassGuid == velddrv::GUID_VELDDRV_INTERFACE;
    HKEY key = ok ? SetupDiOpenDevRegKey(info, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_SET_VALUE)
                  : reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    // SetupDiOpenDevRegKey signals failure with INVALID_HANDLE_VALUE rather than null, so a null
    // test would miss it.
    ok = ok && key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    if (ok) {
        // The value is written before the property change, so that the restarted device can find
        // the new mask. If the restart then fails, the mask stays in the registry.
        ok = RegSetValueEx(key, "DeviceMask", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mask), 4) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    // The inner size covers the header alone, whereas the call below passes the size of the whole
    // structure.
    SP_PROPCHANGE_PARAMS change{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE, DICS_FLAG_GLOBAL, 0};
    ok = ok && SetupDiSetClassInstallParams(info, &device, &change.ClassInstallHeader, sizeof change);
    // The installer acts on the parameters just set for this list and device, so the two calls
    // must keep this order.
    ok = ok && SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, info, &device);
    SetupDiDestroyDeviceInfoList(info);
    return ok;
}

}  // namespace velddrv_test
