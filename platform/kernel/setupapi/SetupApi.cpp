/*
 * Turns device enumeration, file and restart calls into request frames, and the answers into
 * handles, buffers and last-error codes. SetupDiGetClassDevs fetches the interface paths once, and
 * the later calls on that list work from this snapshot. Reserved carries a path's index from
 * enumeration to the detail call, which puts the board number in DevInst; the instance id,
 * registry key and restart calls find the path again by that number. A restart needs
 * SetupDiSetClassInstallParams on the same list before SetupDiCallClassInstaller.
 */
#include "platform/kernel/setupapi/SetupApi.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/kernel/setupapi/PropertyPageParams.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace setupapi {

Transport& SocketTransportInstance();

namespace {

// Null selects the socket transport. The pointer is not owned: the transport set here must outlive
// every call that may use it, including the Close that a DeviceFile sends when it is destroyed.
std::atomic<Transport*> gTransport{nullptr};

Transport& CurrentTransport()
{
    Transport* t = gTransport.load();
    return t ? *t : SocketTransportInstance();
}

// True means only that an answer arrived. A failing status inside the answer is left to the
// caller, which translates it with ErrorFromStatus.
bool Call(const FrameRequest& request, FrameAnswer& answer)
{
    if (!CurrentTransport().Call(request, answer)) {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return false;
    }
    return true;
}

// The paths are filled and sorted before the handle exists and do not change afterwards, so an
// index into them stays valid for the list's life.
class DeviceInfoList : public win32::KernelObject {
public:
    GUID guid{};
    std::vector<std::string> paths;
    std::vector<uint8_t> pendingChange;  // the last class-install parameters
    bool restartRequested = false;
};

class DeviceFile : public win32::KernelObject {
public:
    explicit DeviceFile(uint32_t id) : file(id) {}
    // The host's file is closed when the last reference goes, not at a fixed call. The request
    // bypasses Call, so a transport failure here does not overwrite the thread's last error, and
    // the answer is dropped because a destructor has nobody to report it to.
    ~DeviceFile() override
    {
        FrameRequest request;
        request.kind = FrameKind::Close;
        request.file = file;
        FrameAnswer answer;
        CurrentTransport().Call(request, answer);
    }
    uint32_t file;
};

std::string InstanceOf(const std::string& path)
{
    // "\\?\PCI#SIMBOARD#0#{guid}" -> "PCI\SIMBOARD\0"
    std::string rest = path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path;
    const size_t brace = rest.rfind("#{");
    if (brace != std::string::npos)
        rest.resize(brace);
    // Must follow the cut above, which searches for a '#' that this line replaces. Upper case
    // makes the id independent of how the path was spelled.
    std::replace(rest.begin(), rest.end(), '#', '\\');
    std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return std::toupper(c); });
    return rest;
}

// Takes the decimal number after the last backslash: "PCI\SIMBOARD\2" gives 2. Without a backslash
// or digits the result is 0, which cannot be told from board 0.
DWORD BoardOf(const std::string& instance)
{
    const size_t slash = instance.rfind('\\');
    return slash == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(instance.c_str() + slash + 1, nullptr, 10));
}

// Sets the last error itself, so callers can return at once on null. The shared pointer keeps the
// list alive for the rest of the call even if its handle is closed meanwhile.
std::shared_ptr<DeviceInfoList> ListOf(HDEVINFO info)
{
    auto list = win32::FindHandleAs<DeviceInfoList>(info);
    if (!list)
        SetLastError(ERROR_INVALID_HANDLE);
    return list;
}

// The path of the interface a device-info record names (its DevInst is the board index).
const std::string* PathOf(DeviceInfoList& list, const SP_DEVINFO_DATA* device)
{
    // A null device matches the first path, so callers that need a particular board test for null
    // first. The returned pointer points into the list and is good only while the list is held.
    for (const std::string& p : list.paths)
        if (!device || BoardOf(InstanceOf(p)) == device->DevInst)
            return &p;
    return nullptr;
}

}  // namespace

// Returns the transport set before, so that a caller can put it back; passing null restores the
// socket.
Transport* SetTransport(Transport* transport) { return gTransport.exchange(transport); }

bool detail::IsDeviceInfoList(HDEVINFO info) { return win32::FindHandleAs<DeviceInfoList>(info) != nullptr; }

// The status is compared as unsigned so that the cases can be written as plain NTSTATUS codes.
// Several statuses share one error, and a status not listed becomes ERROR_GEN_FAILURE.
DWORD ErrorFromStatus(int32_t status)
{
    switch (static_cast<uint32_t>(status)) {
    case 0x00000000: return ERROR_SUCCESS;
    case 0xC000000D: return ERROR_INVALID_PARAMETER;
    case 0xC0000001: return ERROR_GEN_FAILURE;
    case 0xC00000B5: return ERROR_SEM_TIMEOUT;
    case 0xC000009A: return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC0000017: return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC000000E: return ERROR_DEV_NOT_EXIST;
    case 0xC0000034: return ERROR_FILE_NOT_FOUND;
    case 0xC00000A3: return ERROR_NOT_READY;
    case 0xC0000194: return ERROR_POSSIBLE_DEADLOCK;
    case 0x00000102: return ERROR_SEM_TIMEOUT;
    default: return ERROR_GEN_FAILURE;
    }
}

HANDLE OpenDeviceInterface(const std::string& path, DWORD, DWORD)
{
    FrameRequest request;
    request.kind = FrameKind::Open;
    request.input.assign(path.begin(), path.end());
    FrameAnswer answer;
    if (!Call(request, answer))
        return INVALID_HANDLE_VALUE;
    if (answer.status < 0) {
        SetLastError(answer.status == static_cast<int32_t>(0xC0000034) ? ERROR_FILE_NOT_FOUND
                                                                        : ErrorFromStatus(answer.status));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = win32::MakeHandle(std::make_shared<DeviceFile>(answer.information));
    // Without a handle the DeviceFile loses its last reference, and its destructor closes the file
    // that the host has already opened.
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                     DWORD* returned)
{
    if (returned)
        *returned = 0;
    auto file = win32::FindHandleAs<DeviceFile>(device);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A length above kFrameLimit (16 << 20 = 16,777,216 bytes) would be a broken frame to the
    // host, which ends the connection and closes its files. Refusing it here costs only this call.
    if ((inputSize && !input) || (outputSize && !output) || inputSize > kFrameLimit || outputSize > kFrameLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FrameRequest request;
    request.kind = FrameKind::DeviceControl;
    request.file = file->file;
    request.code = code;
    request.outputLength = outputSize;
    if (inputSize)
        request.input.assign(static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + inputSize);
    FrameAnswer answer;
    if (!Call(request, answer))
        return FALSE;
    // Output and count are delivered before the status is examined, so a failing request can still
    // return data. The smaller of the two sizes keeps the copy within the caller's buffer.
    const size_t count = std::min<size_t>(answer.output.size(), outputSize);
    if (count)
        std::memcpy(output, answer.output.data(), count);
    if (returned)
        *returned = static_cast<DWORD>(count);
    if (answer.status < 0) {
        SetLastError(ErrorFromStatus(answer.status));
        return FALSE;
    }
    return TRUE;
}

BOOL WriteDevice(HANDLE device, const void* bytes, DWORD size, DWORD* written)
{
    if (written)
        *written = 0;
    auto file = win32::FindHandleAs<DeviceFile>(device);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (size > kFrameLimit || (size && !bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FrameRequest request;
    request.kind = FrameKind::Write;
    request.file = file->file;
    if (size)
        request.input.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    FrameAnswer answer;
    if (!Call(request, answer))
        return FALSE;
    // The count is the host's own figure, and it is passed on even when the status then makes the
    // call fail.
    if (written)
        *written = answer.information;
    if (answer.status < 0) {
        SetLastError(ErrorFromStatus(answer.status));
        return FALSE;
    }
    return TRUE;
}

}  // namespace setupapi

using namespace setupapi;

HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCSTR, HANDLE, DWORD flags)
{
    // Only a search by interface class is supported; the enumerator and window arguments are
    // ignored.
    if (!classGuid || !(flags & DIGCF_DEVICEINTERFACE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FrameRequest request;
    request.kind = FrameKind::ListInterfaces;
    // The GUID travels in its memory layout: 4 + 2 + 2 bytes little-endian, then the 8 bytes of
    // Data4 in order, 16 in all.
    request.input.resize(16);
    win32::WriteLittleEndian<uint32_t>(request.input.data(), classGuid->Data1);
    win32::WriteLittleEndian<uint16_t>(request.input.data() + 4, classGuid->Data2);
    win32::WriteLittleEndian<uint16_t>(request.input.data() + 6, classGuid->Data3);
    std::memcpy(request.input.data() + 8, classGuid->Data4, 8);
    FrameAnswer answer;
    if (!Call(request, answer))
        return INVALID_HANDLE_VALUE;
    auto list = std::make_shared<DeviceInfoList>();
    list->guid = *classGuid;
    std::string current;
    for (uint8_t b : answer.output) {
        // Only a zero byte completes a path: empty strings are skipped, and bytes after the last
        // zero are dropped.
        if (b == 0) {
            if (!current.empty())
                list->paths.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    // Makes the index independent of the order in the host's answer. The order is that of text, so
    // board 10 comes before board 2 and an index is not a board number.
    std::sort(list->paths.begin(), list->paths.end());
    HANDLE handle = win32::MakeHandle(list);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO info, SP_DEVINFO_DATA*, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data)
{
    auto list = ListOf(info);
    if (!list)
        return FALSE;
    if (!data || !classGuid || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Running past the last path is the normal end of an enumeration, so callers loop until
    // ERROR_NO_MORE_ITEMS. Another class than the list's own ends it at once.
    if (!(*classGuid == list->guid) || index >= list->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = list->guid;
    data->Flags = 1;  // active
    // SetupDiGetDeviceInterfaceDetail reads this index back, so callers must leave Reserved
    // untouched.
    data->Reserved = index;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetail(HDEVINFO info, SP_DEVICE_INTERFACE_DATA* data,
                                     SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize, DWORD* requiredSize,
                                     SP_DEVINFO_DATA* device)
{
    auto list = ListOf(info);
    if (!list)
        return FALSE;
    if (!data || data->Reserved >= list->paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& path = list->paths[data->Reserved];
    // Counts from the offset of DevicePath, since sizeof could include padding, and adds one for
    // the terminating zero.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (requiredSize)
        *requiredSize = needed;
    // Filled before the buffer is checked, so a call that only asks for the size also receives the
    // device record.
    if (device) {
        if (device->cbSize != sizeof(SP_DEVINFO_DATA)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The simulated boards' setup class is their interface class.
        device->ClassGuid = list->guid;
        device->DevInst = BoardOf(InstanceOf(path));
    }
    if (!detail || detailSize < needed) {
        SetLastError(detail ? ERROR_INSUFFICIENT_BUFFER : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL SetupDiGetDeviceInstanceId(HDEVINFO info, SP_DEVINFO_DATA* device, LPSTR id, DWORD idSize, DWORD* requiredSize)
{
    auto list = ListOf(info);
    if (!list)
        return FALSE;
    // A null device is refused here, because PathOf would answer it with the first path.
    const std::string* path = device ? PathOf(*list, device) : nullptr;
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string instance = InstanceOf(*path);
    if (requiredSize)
        *requiredSize = static_cast<DWORD>(instance.size() + 1);
    if (!id || idSize < instance.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(id, instance.c_str(), instance.size() + 1);
    return TRUE;
}

HKEY SetupDiOpenDevRegKey(HDEVINFO info, SP_DEVINFO_DATA* device, DWORD, DWORD, DWORD keyType, REGSAM access)
{
    auto list = ListOf(info);
    const std::string* path = list && device ? PathOf(*list, device) : nullptr;
    // Failure is returned as INVALID_HANDLE_VALUE, so a caller that tests the key for null would
    // miss it.
    if (!path || keyType != DIREG_DEV) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    // Board 0 of the example in InstanceOf gives
    // SYSTEM\CurrentControlSet\Enum\PCI\SIMBOARD\0\Device Parameters.
    const std::string key = "SYSTEM\\CurrentControlSet\\Enum\\" + InstanceOf(*path) + "\\Device Parameters";
    HKEY result = nullptr;
    const LSTATUS status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, access, &result);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    return result;
}

BOOL SetupDiSetClassInstallParams(HDEVINFO info, SP_DEVINFO_DATA*, SP_CLASSINSTALL_HEADER* params, DWORD size)
{
    auto list = ListOf(info);
    if (!list)
        return FALSE;
    // Tested first because this record has its own size, which the property-change check below
    // would refuse.
    if (params && params->cbSize == sizeof(SP_CLASSINSTALL_HEADER) &&
        params->InstallFunction == DIF_ADDPROPERTYPAGE_ADVANCED)
        return detail::SetPropertyPageParams(info, params, size);
    if (!params || size != sizeof(SP_PROPCHANGE_PARAMS) || params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* change = reinterpret_cast<const SP_PROPCHANGE_PARAMS*>(params);
    // Assigned rather than only set, so valid parameters of another kind or state withdraw an
    // earlier restart request.
    list->restartRequested = params->InstallFunction == DIF_PROPERTYCHANGE && change->StateChange == DICS_PROPCHANGE;
    return TRUE;
}

BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO info, SP_DEVINFO_DATA* device)
{
    auto list = ListOf(info);
    if (!list)
        return FALSE;
    const std::string* path = device ? PathOf(*list, device) : nullptr;
    // The flag belongs to the list, not to one device, and is not cleared by the call, so a second
    // call restarts again without new parameters.
    if (function != DIF_PROPERTYCHANGE || !list->restartRequested || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FrameRequest request;
    request.kind = FrameKind::Restart;
    const std::string instance = InstanceOf(*path);
    request.input.assign(instance.begin(), instance.end());
    FrameAnswer answer;
    if (!Call(request, answer))
        return FALSE;
    if (answer.status < 0) {
        SetLastError(ErrorFromStatus(answer.status));
        return FALSE;
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO info)
{
    if (!ListOf(info))
        return FALSE;
    // Done while the handle is still open: after the close its value could name a new list, whose
    // parameters would then be erased.
    detail::ForgetPropertyPageParams(info);
    return CloseHandle(info);
}
