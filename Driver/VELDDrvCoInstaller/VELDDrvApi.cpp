// The exported VELDDRV_* functions and the requests they share with the driver class.
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"

#include <atomic>
#include <limits>
#include <vector>

#include "Driver/VELDDrvCoInstaller/detail/Requests.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace velddrv {

namespace {

// Turns typed calls on a board into device requests and checks both ends of the exchange. A
// typical call refuses an invalid handle, then bad arguments, encodes its input into a byte buffer
// and hands it to detail::Send, which demands an exact number of returned bytes before the answer
// is decoded. Failures come back as FALSE with the reason in the last error. Cards are found
// separately, through the SetupAPI list of device interfaces: open and restart share FindDevice,
// while the card count walks the list itself. The process-wide open counter is the only state kept
// between calls.
constexpr DWORD kInterfaceActive = 0x1;   // SPINT_ACTIVE
constexpr DWORD kInterfaceRemoved = 0x4;  // SPINT_REMOVED

// Shared by all threads of the process. The atomic increment in VELDDRV_Open hands out distinct
// numbers, so of several opens running at once only one can draw 1 and be allowed to restart the
// device.
std::atomic<uint32_t> gOpenAttempts{0};

// Returns false so that a check can set the reason and leave in one statement; in functions that
// return BOOL the false becomes FALSE.
bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

// Compares with INVALID_HANDLE_VALUE alone; any other value goes on to the system call. The last
// error changes only when the check fails.
bool ValidHandle(HANDLE device) { return device != INVALID_HANDLE_VALUE || Fail(ERROR_INVALID_HANDLE); }

// The class's present interfaces; INVALID_HANDLE_VALUE with the last error on failure.
HDEVINFO ClassInterfaces()
{
    // DIGCF_DEVICEINTERFACE makes SetupAPI read the GUID as an interface class; without it the
    // GUID would be taken for a setup class. The caller owns the returned list and has to destroy
    // it.
    return SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

// Both conditions count: flags of 0x1 are usable, while 0x5 (active but removed) and 0x0 (present
// but not active) are not.
bool Usable(const SP_DEVICE_INTERFACE_DATA& data)
{
    return (data.Flags & kInterfaceActive) && !(data.Flags & kInterfaceRemoved);
}

// Steps 1 and 2 of an open: the interface of index `card`, its path and its device record.
bool FindDevice(HDEVINFO info, DWORD card, std::string& path, SP_DEVINFO_DATA& device)
{
    // SetupAPI checks the size in the first field, so it must be set before the call. The card
    // number is the plain enumeration index: an interface that is not usable keeps its index and
    // is refused below, and the next one does not move up.
    SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
    if (!SetupDiEnumDeviceInterfaces(info, nullptr, &GUID_VELDDRV_INTERFACE, card, &data))
        return false;
    if (!Usable(data))
        return Fail(ERROR_DEV_NOT_EXIST);
    DWORD required = 0;
    // This call only asks for the size and is expected to fail for want of a buffer, so its result
    // is ignored and the reported size is judged instead. A size below the fixed structure means
    // that none came back, and the last error of this call stands.
    SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return false;
    std::vector<char> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    // The size of the fixed structure, not of the whole buffer: SetupAPI recognises the layout by
    // it and rejects the buffer length here.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    device = SP_DEVINFO_DATA{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    if (!SetupDiGetDeviceInterfaceDetail(info, &data, detail, required, nullptr, &device))
        return false;
    DWORD idSize = 0;
    // Only the length of the instance id matters here. A device without one, or whose setup class
    // differs from the interface GUID, counts as not existing, so the driver's setup class and
    // interface class must carry the same GUID.
    SetupDiGetDeviceInstanceId(info, &device, nullptr, 0, &idSize);
    if (idSize == 0 || !(device.ClassGuid == GUID_VELDDRV_INTERFACE))
        return Fail(ERROR_DEV_NOT_EXIST);
    // The copy is needed because the detail structure lies in the local buffer, which is gone on
    // return.
    path = detail->DevicePath;
    return true;
}

// Sends a record-sized request whose size the caller has bounded.
template <class Record>
BOOL SendRecord(HANDLE device, DWORD code, const Record* record)
{
    // The handle is tested before the arguments, so a call with both wrong reports
    // ERROR_INVALID_HANDLE.
    if (!ValidHandle(device))
        return FALSE;
    if (!record)
        return Fail(ERROR_INVALID_PARAMETER);
    // Buffer and request length both come from sizeof(Record), so the size in memory has to equal
    // the encoded size; padding in the structure would lengthen the request.
    uint8_t bytes[sizeof(Record)];
    codec::Encode(*record, bytes);
    return detail::Send(device, code, bytes, sizeof bytes, nullptr, 0, 0);
}

// The answer lands in a local buffer and is decoded only after detail::Send has confirmed its full
// length, so a failed or short request leaves the caller's record as it was.
template <class Record>
BOOL ReceiveRecord(HANDLE device, DWORD code, Record* record)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!record)
        return Fail(ERROR_INVALID_PARAMETER);
    uint8_t bytes[sizeof(Record)] = {};
    if (!detail::Send(device, code, nullptr, 0, bytes, sizeof bytes, sizeof bytes))
        return FALSE;
    codec::Decode(bytes, *record);
    return TRUE;
}

// A set request of n records, encoded one after the other.
template <class Record>
BOOL SendRecords(HANDLE device, DWORD code, const Record* records, DWORD count)
{
    if (!ValidHandle(device))
        return FALSE;
    DWORD bytes = 0;
    if (!records)
        return Fail(ERROR_INVALID_PARAMETER);
    // Refuses a count of 0 as well as one too large, so the buffer below is never empty.
    if (!detail::RecordBytes(count, sizeof(Record), bytes))
        return FALSE;
    std::vector<uint8_t> buffer(bytes);
    for (DWORD i = 0; i < count; ++i)
        codec::Encode(records[i], buffer.data() + size_t{i} * sizeof(Record));
    return detail::Send(device, code, buffer.data(), bytes, nullptr, 0, 0);
}

// Measures the path, then sends it as little-endian 16-bit units. For a path of two characters the
// length is 2 and the buffer holds 2 × (2 + 1) = 6 bytes.
BOOL SendPath(HANDLE device, DWORD code, LPCWSTR path)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!path)
        return Fail(ERROR_INVALID_PARAMETER);
    size_t length = 0;
    while (path[length] != 0)
        ++length;
    // The path goes with its terminator, two bytes a character.
    std::vector<uint8_t> bytes(2 * (length + 1));
    // The bound is inclusive so that the terminating zero is written too.
    for (size_t i = 0; i <= length; ++i)
        win32::WriteLittleEndian<uint16_t>(bytes.data() + 2 * i, static_cast<uint16_t>(path[i]));
    if (bytes.size() > std::numeric_limits<DWORD>::max())
        return Fail(ERROR_INVALID_PARAMETER);
    return detail::Send(device, code, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0, 0);
}

// One request both sets the axis and brings back a 4-byte position. The position is written only
// on success, and a null position is refused before anything is sent.
BOOL SetAxisWithPosition(HANDLE device, DWORD code, const _AxisParams* params, DWORD* position)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!params || !position)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> bytes(sizeof(_AxisParams));
    codec::Encode(*params, bytes.data());
    uint8_t out[4] = {};
    if (!detail::Send(device, code, bytes.data(), sizeof(_AxisParams), out, 4, 4))
        return FALSE;
    *position = codec::DecodeU32(out);
    return TRUE;
}

}  // namespace

BOOL VELDDRV_DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output,
                             DWORD outputSize, DWORD* returned)
{
    // Cleared before the handle check, so the caller reads 0 and not an old count when the call is
    // refused here.
    if (returned)
        *returned = 0;
    if (!ValidHandle(device))
        return FALSE;
    return setupapi::DeviceIoControl(device, code, input, inputSize, output, outputSize, returned);
}

namespace detail {

// Dividing the limit avoids the overflow it tests for. With a size of 12 the largest count is
// 357913941; one more would make 4294967304 bytes, which wraps to 8. On refusal the output stays
// unchanged.
bool RecordBytes(DWORD count, DWORD size, DWORD& bytes)
{
    // A count whose byte size does not fit 32 bits would wrap to a short request.
    if (count == 0 || count > std::numeric_limits<DWORD>::max() / size)
        return Fail(ERROR_INVALID_PARAMETER);
    bytes = count * size;
    return true;
}

// The common path for requests with a known answer size. Set requests pass an expected size of 0,
// so a driver that returns data to them is treated as an error too.
BOOL Send(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
          DWORD expected)
{
    DWORD returned = 0;
    if (!VELDDRV_DeviceIoControl(device, code, input, inputSize, output, outputSize, &returned))
        return FALSE;
    // A completed request of the wrong length has already acted on the device; only its answer is
    // rejected. The output buffer may then hold partial data, which is why the callers pass local
    // buffers.
    if (returned != expected)
        return Fail(ERROR_INVALID_DATA);
    return TRUE;
}

BOOL SendU32(HANDLE device, DWORD code, DWORD value)
{
    if (!ValidHandle(device))
        return FALSE;
    uint8_t bytes[4];
    codec::EncodeU32(value, bytes);
    return Send(device, code, bytes, 4, nullptr, 0, 0);
}

BOOL ReceiveU32(HANDLE device, DWORD code, DWORD* value)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!value)
        return Fail(ERROR_INVALID_PARAMETER);
    uint8_t bytes[4] = {};
    if (!Send(device, code, nullptr, 0, bytes, 4, 4))
        return FALSE;
    *value = codec::DecodeU32(bytes);
    return TRUE;
}

BOOL SendFlag(HANDLE device, DWORD code, BOOL flag)
{
    if (!ValidHandle(device))
        return FALSE;
    // A BOOL may hold any non-zero value; the request carries exactly 1 or 0.
    const uint8_t byte = flag ? 1 : 0;
    return Send(device, code, &byte, 1, nullptr, 0, 0);
}

BOOL ReadPort(HANDLE device, WORD port, WORD* value)
{
    if (!ValidHandle(device))
        return FALSE;
    if (port == 0 || !value)
        return Fail(ERROR_INVALID_PARAMETER);
    uint8_t in[2];
    uint8_t out[2] = {};
    codec::EncodeU16(port, in);
    if (!Send(device, IOCTL_READ_PORT, in, 2, out, 2, 2))
        return FALSE;
    *value = codec::DecodeU16(out);
    return TRUE;
}

BOOL WritePort(HANDLE device, WORD port, WORD value)
{
    if (!ValidHandle(device))
        return FALSE;
    if (port == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    // Port, value and a last field that is 0 for a single write; WritePortBuffer sends the same
    // record with 1 there.
    uint8_t bytes[5];
    codec::Encode(_PortWrite{port, value, 0}, bytes);
    return Send(device, IOCTL_WRITE_PORT, bytes, 5, nullptr, 0, 0);
}

BOOL WritePortBuffer(HANDLE device, WORD port, const WORD* words, DWORD count)
{
    if (!ValidHandle(device))
        return FALSE;
    DWORD bytes = 0;
    if (port == 0 || !words || !RecordBytes(count, 2, bytes))
        return Fail(ERROR_INVALID_PARAMETER);
    // The first of two steps: a port record with value 0 and the last field 1 names the port,
    // since the data write that follows carries no port number. If this request fails, no data is
    // sent.
    uint8_t arm[5];
    codec::Encode(_PortWrite{port, 0, 1}, arm);
    if (!Send(device, IOCTL_WRITE_PORT, arm, 5, nullptr, 0, 0))
        return FALSE;
    // Takes a byte count, not a word count: 8 words go out as 16 bytes. When this step fails, the
    // request before it has already been made.
    return VELDDRV_Write(device, words, bytes);
}

BOOL TransmitCommand(HANDLE device, const char* text, DWORD length)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!text || length == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    return Send(device, IOCTL_TRANSMIT_COMMAND, text, length, nullptr, 0, 0);
}

// The answer's length is not known beforehand, so this bypasses Send and its exact length check
// and reports whatever count came back. No terminator is added; the caller must go by the answer
// length, which is 0 after a failure.
BOOL ReceiveCommand(HANDLE device, const char* text, DWORD length, char* answer, DWORD answerSize,
                    DWORD* answerLength)
{
    if (answerLength)
        *answerLength = 0;
    if (!ValidHandle(device))
        return FALSE;
    if (!text || length == 0 || !answer || answerSize == 0 || !answerLength)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD returned = 0;
    if (!VELDDRV_DeviceIoControl(device, IOCTL_RECEIVE_COMMAND, text, length, answer, answerSize, &returned))
        return FALSE;
    *answerLength = returned;
    return TRUE;
}

// Gives the path and the instance id of one card. The path may already be filled when the id query
// fails, so the outputs count only when the result is true.
bool FindCard(DWORD card, std::string& path, std::string& instance)
{
    HDEVINFO info = ClassInterfaces();
    if (info == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device{};
    bool found = FindDevice(info, card, path, device);
    if (found) {
        DWORD size = 0;
        SetupDiGetDeviceInstanceId(info, &device, nullptr, 0, &size);
        // The extra zero byte keeps the buffer non-empty and the text terminated even when the
        // size query reports 0.
        std::vector<char> id(size + 1, '\0');
        found = SetupDiGetDeviceInstanceId(info, &device, id.data(), static_cast<DWORD>(id.size()), nullptr);
        if (found)
            instance = id.data();
    }
    // Destroying the list can overwrite the last error, so it is kept across the call and the
    // caller still sees why the search failed.
    const DWORD error = GetLastError();
    SetupDiDestroyDeviceInfoList(info);
    SetLastError(error);
    return found;
}

HANDLE OpenPath(const std::string& path)
{
    // Sharing for both read and write lets other handles to the same device exist beside this one.
    return setupapi::OpenDeviceInterface(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

uint32_t OpenAttempts() { return gOpenAttempts.load(); }
// After this the next open counts as the first again, so its failure may restart the device once
// more.
void ResetOpenAttempts() { gOpenAttempts.store(0); }

}  // namespace detail
}  // namespace velddrv

using namespace velddrv;

extern "C" {

BOOL VELDDRV_InstallDriver(HWND, LPCSTR, _EDeviceTypeID, int* result)
{
    // Installation is the system's business here; the call keeps its place for callers.
    if (result)
        *result = 0;
    return TRUE;
}

// The result is 0 both when no usable card is present and when the class list cannot be obtained.
DWORD VELDDRV_GetNumberOfCards()
{
    HDEVINFO info = ClassInterfaces();
    if (info == INVALID_HANDLE_VALUE)
        return 0;
    DWORD cards = 0;
    // The enumeration has no count of its own: the loop runs until a call fails. Interfaces that
    // are not usable are passed over without ending it.
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &GUID_VELDDRV_INTERFACE, i, &data))
            break;
        if (Usable(data))
            ++cards;
    }
    SetupDiDestroyDeviceInfoList(info);
    return cards;
}

HANDLE VELDDRV_Open(DWORD card)
{
    std::string path;
    std::string instance;
    // A card that is not found returns before the counter is touched, so it does not use up the
    // one permitted restart.
    if (!detail::FindCard(card, path, instance))
        return INVALID_HANDLE_VALUE;
    const HANDLE handle = detail::OpenPath(path);
    // Only the first failed open of the process restarts the device, whoever else holds it.
    const uint32_t attempts = ++gOpenAttempts;
    if (handle == INVALID_HANDLE_VALUE && attempts <= 1) {
        // Restart changes the last error; keeping this one lets the caller see why the open failed
        // if the restart fails as well. After a successful restart the nested call looks the card
        // up afresh and draws a number of at least 2, so it cannot restart again and the recursion
        // ends.
        const DWORD error = GetLastError();
        if (VELDDRV_Restart(card))
            return VELDDRV_Open(card);
        SetLastError(error);
    }
    return handle;
}

// Looks the device up by index and asks the class installer for a property change on it. It needs
// no open handle and closes none.
BOOL VELDDRV_Restart(DWORD card)
{
    HDEVINFO info = ClassInterfaces();
    if (info == INVALID_HANDLE_VALUE)
        return FALSE;
    std::string path;
    SP_DEVINFO_DATA device{};
    bool ok = FindDevice(info, card, path, device);
    // A property change makes the system stop the device and start it again. With the global scope
    // it applies to all hardware profiles, and the last field, the profile number, is not used.
    SP_PROPCHANGE_PARAMS change{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE, DICS_FLAG_GLOBAL,
                                0};
    // The parameters must be attached to the device before the installer is called, because the
    // installer reads them from there. Each step is skipped once an earlier one has failed, which
    // keeps that step's last error.
    ok = ok && SetupDiSetClassInstallParams(info, &device, &change.ClassInstallHeader, sizeof change);
    ok = ok && SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, info, &device);
    const DWORD error = GetLastError();
    SetupDiDestroyDeviceInfoList(info);
    SetLastError(error);
    return ok ? TRUE : FALSE;
}

BOOL VELDDRV_Close(HANDLE device)
{
    if (!ValidHandle(device))
        return FALSE;
    return CloseHandle(device);
}

// The length is in bytes and must be even. The words are copied out in little-endian order
// whatever the machine's own order: 0x1234 goes as 0x34, 0x12.
BOOL VELDDRV_Write(HANDLE device, const WORD* words, DWORD byteCount)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!words || byteCount == 0 || byteCount % 2 != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> bytes(byteCount);
    for (DWORD i = 0; i < byteCount / 2; ++i)
        win32::WriteLittleEndian<uint16_t>(bytes.data() + 2 * size_t{i}, words[i]);
    DWORD written = 0;
    if (!setupapi::WriteDevice(device, bytes.data(), byteCount, &written))
        return FALSE;
    // A partial write counts as a failure although some data has gone out; the rest is not sent
    // again.
    if (written != byteCount)
        return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL VELDDRV_Reset(HANDLE device)
{
    if (!ValidHandle(device))
        return FALSE;
    return detail::Send(device, IOCTL_RESET, nullptr, 0, nullptr, 0, 0);
}

BOOL VELDDRV_SetHeartBeat(HANDLE device, _EHeartBeatID id) { return detail::SendU32(device, IOCTL_SET_HEARTBEAT, id); }
BOOL VELDDRV_SetError(HANDLE device, BOOL flag) { return detail::SendFlag(device, IOCTL_SET_ERROR, flag); }
BOOL VELDDRV_FlashHardware(HANDLE device, LPCWSTR path) { return SendPath(device, IOCTL_FLASH_HARDWARE, path); }
BOOL VELDDRV_StoreNonVolatile(HANDLE device, LPCWSTR path) { return SendPath(device, IOCTL_STORE_NONVOLATILE, path); }
BOOL VELDDRV_RestoreNonVolatile(HANDLE device, LPCWSTR path)
{
    return SendPath(device, IOCTL_RESTORE_NONVOLATILE, path);
}
BOOL VELDDRV_SetOperatingHours(HANDLE device, DWORD hours)
{
    return detail::SendU32(device, IOCTL_SET_OPERATING_HOURS, hours);
}
BOOL VELDDRV_GetOperatingHours(HANDLE device, DWORD* hours)
{
    return detail::ReceiveU32(device, IOCTL_GET_OPERATING_HOURS, hours);
}
BOOL VELDDRV_SetHardwareInfo(HANDLE device, const _HardwareInfo* info)
{
    return SendRecord(device, IOCTL_SET_HARDWARE_INFO, info);
}
BOOL VELDDRV_GetHardwareInfo(HANDLE device, _HardwareInfo* info)
{
    return ReceiveRecord(device, IOCTL_GET_HARDWARE_INFO, info);
}
BOOL VELDDRV_GetHardwareStatus(HANDLE device, _HardwareStatus* status)
{
    return ReceiveRecord(device, IOCTL_GET_HARDWARE_STATUS, status);
}

// Asks for several inputs in one request, with 4 bytes in and 1 byte out for each: three ids send
// 12 bytes and must bring back exactly 3. The answers match the ids by position, and the states
// are written only after the whole answer has arrived.
BOOL VELDDRV_GetDigitalInput(HANDLE device, const _EDigitalInputID* ids, BOOL* states, DWORD count)
{
    if (!ValidHandle(device))
        return FALSE;
    DWORD bytes = 0;
    if (!ids || !states)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!detail::RecordBytes(count, 4, bytes))
        return FALSE;
    std::vector<uint8_t> in(bytes);
    for (DWORD i = 0; i < count; ++i)
        codec::EncodeU32(ids[i], in.data() + 4 * size_t{i});
    std::vector<uint8_t> out(count);
    if (!detail::Send(device, IOCTL_GET_DIGITAL_INPUT, in.data(), bytes, out.data(), count, count))
        return FALSE;
    for (DWORD i = 0; i < count; ++i)
        states[i] = out[i] ? TRUE : FALSE;
    return TRUE;
}

BOOL VELDDRV_SetDigitalOutput(HANDLE device, _EDigitalOutputID id, BOOL state)
{
    // The state is brought to 1 or 0 before encoding. The handle is checked inside SendRecord.
    const _DigitalOutput output{id, static_cast<uint8_t>(state ? 1 : 0)};
    return SendRecord(device, IOCTL_SET_DIGITAL_OUTPUT, &output);
}

BOOL VELDDRV_GetAnalogInput(HANDLE device, _EAnalogInputID id, DWORD* value)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!value)
        return Fail(ERROR_INVALID_PARAMETER);
    uint8_t in[4];
    uint8_t out[4] = {};
    codec::EncodeU32(id, in);
    if (!detail::Send(device, IOCTL_GET_ANALOG_INPUT, in, 4, out, 4, 4))
        return FALSE;
    // The value is checked before it is handed over: 1000 is accepted, while 1001 fails with
    // ERROR_INVALID_DATA and leaves the caller's variable unchanged.
    const DWORD read = codec::DecodeU32(out);
    if (read > 1000)
        return Fail(ERROR_INVALID_DATA);
    *value = read;
    return TRUE;
}

BOOL VELDDRV_SetAnalogOutput(HANDLE device, _EAnalogOutputID id, DWORD value)
{
    if (!ValidHandle(device))
        return FALSE;
    // The same upper limit as for a reading, but here the caller is at fault, so the error is
    // ERROR_INVALID_PARAMETER and nothing is sent.
    if (value > 1000)
        return Fail(ERROR_INVALID_PARAMETER);
    const _AnalogOutput output{id, value};
    return SendRecord(device, IOCTL_SET_ANALOG_OUTPUT, &output);
}

BOOL VELDDRV_SetIPGAndEncoderPulses(HANDLE device, const _IPGAndEncoderPulses* pulses)
{
    if (!ValidHandle(device))
        return FALSE;
    // The null test has to come first, as the second test reads the record. Only the IPG pulses
    // are checked; the encoder part goes to the driver as given.
    if (!pulses || pulses->ipgPulses == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    return SendRecord(device, IOCTL_SET_IPG_ENCODER_PULSES, pulses);
}
BOOL VELDDRV_GetIPGAndEncoderPulses(HANDLE device, _IPGAndEncoderPulses* pulses)
{
    return ReceiveRecord(device, IOCTL_GET_IPG_ENCODER_PULSES, pulses);
}

BOOL VELDDRV_GetSyncImpulse(HANDLE device, BYTE* impulse)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!impulse)
        return Fail(ERROR_INVALID_PARAMETER);
    uint8_t byte = 0;
    if (!detail::Send(device, IOCTL_GET_SYNC_IMPULSE, nullptr, 0, &byte, 1, 1))
        return FALSE;
    *impulse = byte;
    return TRUE;
}

BOOL VELDDRV_SetOutputParams(HANDLE device, const _OutputParams* params)
{
    return SendRecord(device, IOCTL_SET_OUTPUT_PARAMS, params);
}
BOOL VELDDRV_GetOutputStatus(HANDLE device, _OutputStatus* status)
{
    return ReceiveRecord(device, IOCTL_GET_OUTPUT_STATUS, status);
}
BOOL VELDDRV_SetOKSParams(HANDLE device, const _OKSParams* params, DWORD count)
{
    return SendRecords(device, IOCTL_SET_OKS_PARAMS, params, count);
}
BOOL VELDDRV_SetSimmerParams(HANDLE device, const _SimmerParams* params)
{
    return SendRecord(device, IOCTL_SET_SIMMER_PARAMS, params);
}


BOOL VELDDRV_SetAxisXParams(HANDLE device, const _AxisParams* params, DWORD* position)
{
    return SetAxisWithPosition(device, IOCTL_SET_AXIS_X_PARAMS, params, position);
}
BOOL VELDDRV_SetAxisZParams(HANDLE device, const _AxisParams* params, DWORD* position)
{
    return SetAxisWithPosition(device, IOCTL_SET_AXIS_Z_PARAMS, params, position);
}
// Sends the same parameter record as the X and Z axes but expects an empty answer, so it cannot go
// through SetAxisWithPosition, which requires 4 bytes back.
BOOL VELDDRV_SetAxisYParams(HANDLE device, const _AxisParams* params)
{
    if (!ValidHandle(device))
        return FALSE;
    if (!params)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> bytes(sizeof(_AxisParams));
    codec::Encode(*params, bytes.data());
    return detail::Send(device, IOCTL_SET_AXIS_Y_PARAMS, bytes.data(), sizeof(_AxisParams), nullptr, 0, 0);
}
BOOL VELDDRV_GetAxisXStatus(HANDLE device, _AxisStatus* status)
{
    return ReceiveRecord(device, IOCTL_GET_AXIS_X_STATUS, status);
}
BOOL VELDDRV_GetAxisYStatus(HANDLE device, _AxisStatus* status)
{
    return ReceiveRecord(device, IOCTL_GET_AXIS_Y_STATUS, status);
}
BOOL VELDDRV_GetAxisZStatus(HANDLE device, _AxisStatus* status)
{
    return ReceiveRecord(device, IOCTL_GET_AXIS_Z_STATUS, status);
}
BOOL VELDDRV_GetFixingSystemID(HANDLE device, _EFixingSystemID* id)
{
    return detail::ReceiveU32(device, IOCTL_GET_FIXING_SYSTEM_ID, id);
}

// The request carries no input, so the count reaches the driver only as the size of the output
// buffer. The driver must fill it completely; an answer for fewer channels fails and leaves the
// caller's array untouched.
BOOL VELDDRV_GetChannelStatus(HANDLE device, _ChannelStatus* status, DWORD count)
{
    if (!ValidHandle(device))
        return FALSE;
    DWORD bytes = 0;
    if (!status)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!detail::RecordBytes(count, sizeof(_ChannelStatus), bytes))
        return FALSE;
    std::vector<uint8_t> out(bytes);
    if (!detail::Send(device, IOCTL_GET_CHANNEL_STATUS, nullptr, 0, out.data(), bytes, bytes))
        return FALSE;
    for (DWORD i = 0; i < count; ++i)
        codec::Decode(out.data() + size_t{i} * sizeof(_ChannelStatus), status[i]);
    return TRUE;
}

BOOL VELDDRV_SetChannelParams(HANDLE device, const _ChannelParams* params, DWORD count)
{
    return SendRecords(device, IOCTL_SET_CHANNEL_PARAMS, params, count);
}
BOOL VELDDRV_SetShutterOpen(HANDLE device, BOOL open) { return detail::SendFlag(device, IOCTL_SET_SHUTTER_OPEN, open); }
BOOL VELDDRV_SetPulseExplicit(HANDLE device, BOOL pulse)
{
    return detail::SendFlag(device, IOCTL_SET_PULSE_EXPLICIT, pulse);
}

}  // extern "C"
