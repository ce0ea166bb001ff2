/*
 * Ends the stack of one board: requests that the filters pass down are completed here. Control
 * checks the lengths of a control code, answers what the base device knows itself and completes
 * the rest with the byte count from AnswerLength. Port access takes one of two paths:
 * PlainPortRequest works at an offset inside a mapped range, while PortRequest takes the port
 * semaphore and retargets m_IoPortDummy. An arming port write leaves that semaphore taken and
 * notes its file in armedFile_; the file's next Write or its Cleanup gives it back.
 */
#include "Driver/VELDDrv/VELDDrvDevice.h"

#include <algorithm>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/kernel/Kernel.h"

namespace velddrv {
namespace {

using namespace kernel;

constexpr NTSTATUS kMembersNotInitialized = Status(0xC0000287);

// The byte count the base device reports for a code it only completes; -1: keep the units' count.
int64_t AnswerLength(uint32_t code)
{
    // IOCTL_GET_OUTPUT_STATUS gives 19, for example, which Control cuts to 10 for a caller with a
    // 10-byte buffer. A -1 makes Control use the count a filter stored in the request, and -2
    // makes it fail the request.
    switch (code) {
    case IOCTL_GET_OPERATING_HOURS:
    case IOCTL_GET_ANALOG_INPUT:
    case IOCTL_GET_FIXING_SYSTEM_ID:
    case IOCTL_GET_SUCTION_VALUE: return 4;
    case IOCTL_GET_IPG_ENCODER_PULSES: return 21;
    case IOCTL_GET_SYNC_IMPULSE: return 1;
    case IOCTL_GET_OUTPUT_STATUS: return 19;
    case IOCTL_GET_AXIS_X_STATUS:
    case IOCTL_GET_AXIS_Y_STATUS:
    case IOCTL_GET_AXIS_Z_STATUS: return 13;
    case IOCTL_GET_DIGITAL_INPUT:
    case IOCTL_GET_CHANNEL_STATUS:
    case IOCTL_RECEIVE_COMMAND: return -1;
    case IOCTL_RESET:
    case IOCTL_SET_OPERATING_HOURS:
    case IOCTL_SET_HARDWARE_INFO:
    case IOCTL_SET_DIGITAL_OUTPUT:
    case IOCTL_SET_ANALOG_OUTPUT:
    case IOCTL_SET_IPG_ENCODER_PULSES:
    case IOCTL_SET_HEARTBEAT:
    case IOCTL_SET_OUTPUT_PARAMS:
    case IOCTL_SET_OKS_PARAMS:
    case IOCTL_SET_SIMMER_PARAMS:
    case IOCTL_SET_AXIS_Y_PARAMS:
    case IOCTL_SET_SUCTION_VALUE:
    case IOCTL_SET_PULSE_EXPLICIT:
    case IOCTL_SET_SHUTTER_OPEN:
    case IOCTL_SET_COVER_LOCK:
    case IOCTL_SET_CHANNEL_PARAMS:
    case IOCTL_SET_BLOWUP_VALUE:
    case IOCTL_TRANSMIT_COMMAND:
    case IOCTL_FLASH_HARDWARE:
    case IOCTL_STORE_NONVOLATILE:
    case IOCTL_RESTORE_NONVOLATILE: return 0;
    default: return -2;  // not a code of the protocol
    }
}

}  // namespace

// Leaves a failure in m_ConstructorStatus, which AddDevice reads after construction. The first
// failure ends the steps, so later members may be unset: without an attachment there is no port
// semaphore.
VELDDrvDevice::VELDDrvDevice(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface, RegistryKey& key)
    : Device("VELDDrvDevice" + std::to_string(boardNumber)), boardNumber_(boardNumber), busInterface_(busInterface)
{
    m_IoPortDummy.SetOwner(this);
    if (Kernel* k = Kernel::Current())
        k->RegisterDeviceInterface(physical, GUID_VELDDRV_INTERFACE, &interfacePath_);
    uint32_t mask = 0;
    key.QueryValue("DeviceMask", mask);
    deviceMask_ = mask;
    uint32_t fast = 0;
    key.QueryValue("EnableFastWrite", fast);
    fastWrite_ = (fast & 1) != 0;
    if (!NT_SUCCESS(m_ConstructorStatus)) {
        VTraceStatus("Error VELDDrvDevice::VELDDrvDevice(constructor): Wrong m_ConstructorStatus!", m_ConstructorStatus);
        return;
    }
    const NTSTATUS attach = AttachTo(&physical);
    if (!NT_SUCCESS(attach)) {
        VTraceStatus("Error VELDDrvDevice::VELDDrvDevice(constructor): Cannot initialize lower device!", attach);
        m_ConstructorStatus = attach;
        return;
    }
    // One free slot and a maximum of one make this a lock. A semaphore has no owning thread, which
    // the arming needs: the write or cleanup that releases it may run on another thread than the
    // request that took it.
    portSemaphore_ = CreateSemaphore(1, 1, "port semaphore " + LogName());
    if (!portSemaphore_) {
        VTrace("Error VELDDrvDevice::VELDDrvDevice(constructor): Members not initialized properly!");
        m_ConstructorStatus = kMembersNotInitialized;
    }
}

VELDDrvDevice::~VELDDrvDevice() { m_IoPortDummy.Cleanup(); }

// Logs first and completes last, because the log entry takes its major function and control code
// from the request, which must not be touched once it is completed.
NTSTATUS VELDDrvDevice::Fail(Request& r, NTSTATUS status, uint32_t event, int line)
{
    LOG_ERROR(this, event, status, __FILE__, line, r.MajorFunction(), r.IoctlCode());
    return r.Complete(status, 0);
}

NTSTATUS VELDDrvDevice::Create(Request& r)
{
    return r.Complete(m_IoPortDummy.CheckBus() ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL, 0);
}

NTSTATUS VELDDrvDevice::Cleanup(Request& r)
{
    // A file that armed a write and closes (or whose client died) gives the port back.
    FileObject* file = r.File();
    // The exchange hands the arming to exactly one taker. If a write of the same file has already
    // claimed it, this fails and the semaphore is not released a second time.
    if (file && armedFile_.compare_exchange_strong(file, nullptr))
        ReleasePort();
    return r.Complete(STATUS_SUCCESS, 0);
}

NTSTATUS VELDDrvDevice::Close(Request& r) { return r.Complete(STATUS_SUCCESS, 0); }

void VELDDrvDevice::ReleasePort()
{
    if (portSemaphore_)
        portSemaphore_->Release();
}

NTSTATUS VELDDrvDevice::Write(Request& r)
{
    FileObject* file = r.File();
    // Claims the arming in one step, so two writes of one file cannot both use it. Arming happens
    // only in PortRequest, so without the bus interface each write ends here.
    if (!file || !armedFile_.compare_exchange_strong(file, nullptr))
        return r.Complete();
    const uint32_t length = r.WriteLength();
    if (length == 0) {
        ReleasePort();
        return r.Complete();
    }
    // On every failure below the port is given back: the arming was used up by this request.
    if (!r.HasUserBuffer() || (length & 1) != 0) {
        ReleasePort();
        return Fail(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    }
    void* bytes = r.MapUserBuffer();
    if (!bytes) {
        ReleasePort();
        return Fail(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
    }
    std::vector<uint16_t> words(length / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = codec::DecodeU16(static_cast<const uint8_t*>(bytes) + 2 * i);
    // No port is named here: the words go to the one PortRequest chose when it armed the write,
    // and the held semaphore has kept other port requests from changing it.
    m_IoPortDummy.outwBuffer(words.data(), static_cast<uint32_t>(words.size()));
    ReleasePort();
    return r.Complete(STATUS_SUCCESS, length);
}

NTSTATUS VELDDrvDevice::DeviceControl(Request& r) { return Control(r, false); }

NTSTATUS VELDDrvDevice::InternalDeviceControl(Request& r) { return Control(r, true); }

NTSTATUS VELDDrvDevice::Control(Request& r, bool internal)
{
    const uint32_t code = r.IoctlCode();
    const uint32_t in = r.InputLength();
    const uint32_t out = r.OutputLength();
    uint8_t* buffer = r.SystemBuffer();
    auto invalid = [&](int line) { return Fail(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line); };
    switch (code) {
    case IOCTL_GET_HARDWARE_INFO:
        if (in != 0 || out != sizeof(_HardwareInfo))
            return invalid(__LINE__);
        codec::EncodeDeviceMask(deviceMask_, buffer);
        return r.Complete(STATUS_SUCCESS, sizeof(_HardwareInfo));
    case IOCTL_GET_HARDWARE_STATUS:
        if (in != 0 || out != sizeof(_HardwareStatus))
            return invalid(__LINE__);
        // Writes just the first byte; the remaining bytes stay as the filters above left them.
        buffer[0] = errorFlag_.load() != 0 ? 1 : 0;
        return r.Complete(STATUS_SUCCESS, sizeof(_HardwareStatus));
    case IOCTL_SET_ERROR:
        if (in > 1 || out != 0)
            return invalid(__LINE__);
        // An empty input sets the flag, as does a nonzero byte; a zero byte clears it. The length
        // is tested first, since an empty input has no byte to read.
        errorFlag_ = (in == 0 || r.OriginalInput()[0] != 0) ? 1 : 0;
        return r.Complete(STATUS_SUCCESS, 0);
    case IOCTL_READ_PORT:
        if (in != 2 || out != 2)
            return invalid(__LINE__);
        return busInterface_ ? PortRequest(r, false) : PlainPortRequest(r, false);
    case IOCTL_WRITE_PORT:
        if (in != sizeof(_PortWrite) || out != 0)
            return invalid(__LINE__);
        return busInterface_ ? PortRequest(r, true) : PlainPortRequest(r, true);
    case IOCTL_SET_AXIS_X_PARAMS:
    case IOCTL_SET_AXIS_Z_PARAMS: {
        if (in != sizeof(_AxisParams) || out != 4)
            return invalid(__LINE__);
        // This is the request sent below, come down through the filters. Completing it here ends
        // the round trip and keeps it from being sent again without end.
        if (internal)
            return r.Complete(STATUS_SUCCESS, 4);
        uint8_t answer[4] = {};
        uint32_t returned = 0;
        // Sends the same code to the top of this device's own stack as an internal request, so
        // that the filters can act on it and leave an answer, while the outer request waits here.
        const NTSTATUS status =
            CallDriverWait(this, code, r.OriginalInput(), in, answer, sizeof answer, true, &returned);
        if (!NT_SUCCESS(status))
            return Fail(r, status, EVENT_ERROR_CALLING_IOCTL, __LINE__);
        std::copy(answer, answer + 4, buffer);
        return r.Complete(STATUS_SUCCESS, 4);
    }
    default: break;
    }
    if (internal && (code == IOCTL_GET_AXIS_X_STATUS || code == IOCTL_GET_AXIS_Z_STATUS))
        return r.Complete(STATUS_SUCCESS, std::min<uint32_t>(13, out));
    const int64_t length = AnswerLength(code);
    if (length == -2)
        return Fail(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_TREATING_IOCTL, __LINE__);
    // What no unit filled is the zeroed system buffer, and the count never exceeds the room the
    // caller gave.
    const uint32_t count = length < 0 ? r.Information() : static_cast<uint32_t>(length);
    return r.Complete(STATUS_SUCCESS, std::min(count, out));
}

NTSTATUS VELDDrvDevice::PlainPortRequest(Request& r, bool write)
{
    // Only ports inside the board's own I/O range are reached.
    const RegisterRange& range = m_IoPortDummy.PlainRange();
    const uint16_t port = codec::DecodeU16(r.OriginalInput());
    // With a range at 0x300 of length 16, port 0x308 passes and becomes offset 8, while 0x310 is
    // the first one above it to be refused. Without this test the subtraction below could give an
    // offset outside the range.
    if (!range.IsMapped() || port < range.Base() || port >= range.Base() + range.Length())
        return Fail(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    const uint16_t offset = static_cast<uint16_t>(port - range.Base());
    if (write) {
        _PortWrite request;
        codec::Decode(r.OriginalInput(), request);
        m_IoPortDummy.outw(request.value, 1, nullptr, false, offset);
        return r.Complete(STATUS_SUCCESS, 0);
    }
    codec::EncodeU16(m_IoPortDummy.inw(offset), r.SystemBuffer());
    return r.Complete(STATUS_SUCCESS, 2);
}

NTSTATUS VELDDrvDevice::PortRequest(Request& r, bool write)
{
    // Only STATUS_SUCCESS means the semaphore was taken; NT_SUCCESS would also accept
    // STATUS_TIMEOUT. When the second runs out, for example while another file holds the port
    // armed, the request fails without a release, since it owns nothing.
    if (!portSemaphore_ || portSemaphore_->Wait(Timeout::RelativeMs(1000)) != STATUS_SUCCESS)
        return Fail(r, STATUS_IO_TIMEOUT, EVENT_ERROR_READING_WRITING_PORT, __LINE__);
    _PortWrite request;
    if (write)
        codec::Decode(r.OriginalInput(), request);
    else
        request.port = codec::DecodeU16(r.OriginalInput());
    const NTSTATUS status = m_IoPortDummy.Retarget(&resources_, &resources_, request.port, fastWrite_);
    if (!NT_SUCCESS(status)) {
        ReleasePort();
        return Fail(r, status, EVENT_ERROR_READING_WRITING_PORT, __LINE__);
    }
    if (!write) {
        codec::EncodeU16(m_IoPortDummy.inw(), r.SystemBuffer());
        ReleasePort();
        return r.Complete(STATUS_SUCCESS, 2);
    }
    // An arming request chooses the port but does not write its value. The file is stored before
    // the completion, so the caller's next write finds it. Without a file object no later write
    // could claim the arming, so the value is written at once.
    if (request.arm != 0 && r.File()) {
        // The port stays taken until this file's next write request (or its cleanup).
        armedFile_ = r.File();
        return r.Complete(STATUS_SUCCESS, 0);
    }
    m_IoPortDummy.outw(request.value);
    ReleasePort();
    return r.Complete(STATUS_SUCCESS, 0);
}

// Brings the port up and only then enables the interface, so that clients find the device once the
// port works. A failure of the port cleans it up and leaves the interface off.
NTSTATUS VELDDrvDevice::OnStartDevice(Request& r)
{
    if (!r.RawResources() || !r.TranslatedResources())
        return r.Complete(STATUS_INVALID_PARAMETER, 0);
    resources_ = *r.TranslatedResources();
    NTSTATUS status = m_IoPortDummy.Initialize(r.RawResources(), r.TranslatedResources(),
                                               busInterface_ ? 0xFFFF : 0, boardNumber_, busInterface_, false, false);
    auto failed = [&](NTSTATUS s) {
        m_IoPortDummy.Cleanup();
        LOG_ERROR(this, EVENT_ERROR_INITIALIZING_PORT, s, __FILE__, __LINE__, IRP_MJ_PNP);
        VTrace("Error VELDDrvDevice::OnStartDevice(): m_IoPortDummy NOT initialized!");
        return r.Complete(s, 0);
    };
    if (!NT_SUCCESS(status))
        return failed(status);
    // A good status alone is not enough: a port that still reports itself uninitialised fails the
    // start as well.
    if (!m_IoPortDummy.IsInitialized())
        return failed(STATUS_UNSUCCESSFUL);
    if (busInterface_) {
        status = m_IoPortDummy.InitializeBoard();
        if (!NT_SUCCESS(status))
            return failed(status);
    }
    if (Kernel* k = Kernel::Current())
        k->SetDeviceInterfaceState(interfacePath_, true);
    started_ = true;
    return r.Complete(STATUS_SUCCESS, 0);
}

// Disables the interface before the port goes away, the reverse of the start. Removal runs the
// same steps and the destructor cleans the port once more, so the port's Cleanup has to bear
// repeated calls.
NTSTATUS VELDDrvDevice::OnStopDevice(Request& r)
{
    if (Kernel* k = Kernel::Current())
        k->SetDeviceInterfaceState(interfacePath_, false);
    m_IoPortDummy.Cleanup();
    started_ = false;
    return r.Complete(STATUS_SUCCESS, 0);
}

NTSTATUS VELDDrvDevice::OnRemoveDevice(Request& r) { return OnStopDevice(r); }

}  // namespace velddrv
