/*
 * Runs a serial link beside the board's stack when ChannelControlType selects it. The request
 * handlers do no serial transfers: they share params_, status_ and a few interlocked flags with
 * ThreadSerialChannelControl, and tableSemaphore_ guards the two tables. SetChannelParams and
 * SetError raise pending_; while it is up, the thread sends words built from the first parameter
 * record until a received record echoes them. Valid records refresh status_ and serialStatus_,
 * which the status queries read. The thread runs from the start until stop, removal or
 * destruction.
 */
#include "Driver/VELDDrv/VELDDrvDevice_COM.h"

#include <new>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/detail/SerialStatusRecord.h"
#include "platform/kernel/SerialPort.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr NTSTATUS kMembersNotInitialized = Status(0xC0000287);
constexpr uint32_t EVENT_INFO_INITIALIZED_COM = 0x60070057;
constexpr uint32_t EVENT_INFO_COM_USED = 0x60070065;
constexpr uint32_t EVENT_WARNING_SERIAL_STATUS = 0xA0070049;
constexpr uint32_t EVENT_ERROR_CREATING_THREAD = 0xE007005A;
constexpr uint32_t kChannelControlCom = 2;  // bit 1 of ChannelControlType
constexpr int64_t kWatchdogMs = 20'000;
constexpr int64_t kReconfigureMs = 500;
constexpr uint32_t kSendStallUs = 5'000;

const std::string kThread = "VELDDrvDevice_COM::ThreadSerialChannelControl(): ";

}  // namespace

VELDDrvDevice_COM::VELDDrvDevice_COM(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_COM", physical, boardNumber, busInterface, key)
{
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    const std::string prefix = "Error VELDDrvDevice_COM::VELDDrvDevice_COM(constructor): ";
    uint32_t type = 0;
    Key().QueryValue("ChannelControlType", type);
    // A missing port number opens COM1: taking the channel-control type for it would name a port
    // that has nothing to do with the setting.
    comNumber_ = 1;
    Key().QueryValue("ChannelControlUsedCOM", comNumber_);
    // A setting of 3 has bit 1 set and enables the link; 1 or 4 does not. Without the link no
    // thread starts and the tables are left alone.
    comUsed_ = (type & kChannelControlCom) != 0;
    portName_ = "\\DosDevices\\COM" + std::to_string(comNumber_);

    void* params = AllocatePool(PoolType::Paged, sizeof(_ChannelParams) * kChannels);
    // The second table is tried only if the first was given, so on failure at most params needs
    // freeing. The members are set only when both exist.
    void* status = params ? AllocatePool(PoolType::Paged, sizeof(_ChannelStatus) * kChannels) : nullptr;
    if (!params || !status) {
        FreePool(params);
        VTrace(prefix + "Out of memory!");
        m_ConstructorStatus = kMembersNotInitialized;
        return;
    }
    params_ = new (params) _ChannelParams[kChannels];
    status_ = new (status) _ChannelStatus[kChannels];
}

VELDDrvDevice_COM::~VELDDrvDevice_COM()
{
    // The thread uses both tables, so it must have ended before they are freed. This also covers a
    // device destroyed without a stop request.
    StopThread();
    // The records are trivially destructible: giving the memory back is all that is left.
    FreePool(params_);
    FreePool(status_);
}

NTSTATUS VELDDrvDevice_COM::Invalid(Request& r, int line)
{
    return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line);
}

NTSTATUS VELDDrvDevice_COM::DeviceControl(Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_SET_ERROR: return SetError(r);
    case IOCTL_SET_CHANNEL_PARAMS: return SetChannelParams(r);
    case IOCTL_GET_CHANNEL_STATUS: return GetChannelStatus(r);
    case IOCTL_GET_HARDWARE_STATUS: return GetHardwareStatus(r);
    default: return PassDown(r);
    }
}

NTSTATUS VELDDrvDevice_COM::SetError(Request& r)
{
    if (r.InputLength() > 1 || r.OutputLength() != 0)
        return Invalid(r, __LINE__);
    // Only an explicit zero byte, which clears the error, concerns the serial side. The
    // acknowledge flag goes up before pending_, so a thread that sees this request's pending_ also
    // finds the acknowledgement. The request still goes down for the base device to clear its own
    // flag.
    if (comUsed_ && r.InputLength() == 1 && r.OriginalInput()[0] == 0) {
        InterlockedExchange(errorAcknowledge_, 1);
        InterlockedExchange(pending_, 1);
    }
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_COM::SetChannelParams(Request& r)
{
    const uint32_t in = r.InputLength();
    const uint32_t n = in / sizeof(_ChannelParams);
    if (r.OutputLength() != 0 || in % sizeof(_ChannelParams) != 0 || n < 1 || n > kChannels)
        return Invalid(r, __LINE__);
    if (comUsed_) {
        // Lowering the flag first stops the thread from starting another send of the old words. It
        // goes up again before the semaphore is released, so a thread that compares a record under
        // the semaphore cannot cancel the new parameters because the old ones matched.
        InterlockedExchange(pending_, 0);
        tableSemaphore_.Wait();
        const uint8_t* p = r.SystemBuffer();
        for (uint32_t i = 0; i < n; ++i) {
            // The codec binds references to the record's fields: decode into an aligned record,
            // not into the packed table, whose later elements sit at odd addresses.
            alignas(4) _ChannelParams record;
            codec::Decode(p + i * sizeof(_ChannelParams), record);
            params_[i] = record;
        }
        InterlockedExchange(pending_, 1);
        tableSemaphore_.Release();
    }
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_COM::GetChannelStatus(Request& r)
{
    const uint32_t out = r.OutputLength();
    const uint32_t n = out / sizeof(_ChannelStatus);
    if (r.InputLength() != 0 || out % sizeof(_ChannelStatus) != 0 || n < 1 || n > kChannels)
        return Invalid(r, __LINE__);
    if (comUsed_) {
        uint8_t* p = r.SystemBuffer();
        tableSemaphore_.Wait();
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* record = p + i * sizeof(_ChannelStatus);
            // The link yields one status record, so all n records are copies of status_[0]. The on
            // value already in the buffer, at byte 37, is read before the encoding and put back.
            alignas(4) _ChannelStatus s = status_[0];
            s.on = record[37];
            codec::Encode(s, record);
        }
        tableSemaphore_.Release();
    }
    // The base device keeps this count, since AnswerLength gives -1 for this code.
    r.SetInformation(n * sizeof(_ChannelStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_COM::GetHardwareStatus(Request& r)
{
    if (r.InputLength() != 0 || r.OutputLength() != sizeof(_HardwareStatus))
        return Invalid(r, __LINE__);
    const uint32_t serial = static_cast<uint32_t>(serialStatus_.load());
    if (comUsed_ && serial != 0) {
        // Bytes 1 to 4 take the status with bit 7 set: 0x05 is stored as 0x85 0x00 0x00 0x00. The
        // request ends here and does not reach the devices below.
        win32::WriteLittleEndian<uint32_t>(r.SystemBuffer() + 1, serial | 0x80u);
        return r.Complete(STATUS_SUCCESS, sizeof(_HardwareStatus));
    }
    r.SetInformation(sizeof(_HardwareStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_COM::OnStartDevice(Request& r)
{
    if (comUsed_) {
        LOG_ERROR(this, EVENT_INFO_COM_USED, STATUS_SUCCESS, __FILE__, __LINE__, IRP_MJ_PNP);
        // Set before the thread exists, since its loop ends at once when it finds zero. The event
        // is cleared because an earlier stop may have left it set, which would cut the thread's
        // pauses short.
        InterlockedExchange(running_, 1);
        stopEvent_.Clear();
        const NTSTATUS status = SystemThread::Create([this] { ThreadSerialChannelControl(); }, &thread_);
        // A missing thread does not fail the start: the request still goes down, and the board
        // runs without its serial link. With running_ back at 0, StopThread has nothing to wait
        // for.
        if (!NT_SUCCESS(status)) {
            InterlockedExchange(running_, 0);
            thread_.reset();
            LOG_ERROR(this, EVENT_ERROR_CREATING_THREAD, status, __FILE__, __LINE__, IRP_MJ_PNP);
            VTrace("Error VELDDrvDevice_COM::OnStartDevice(): m_threadSerialChannelControl NOT initialized!");
        }
    }
    return PassDown(r);
}

// The exchange lets one caller do the stop, so stop, removal and destructor may follow each other.
// The event ends only the pauses; a read in progress has to end by its own timeout, so the wait
// can take about a second.
void VELDDrvDevice_COM::StopThread()
{
    if (comUsed_ && InterlockedExchange(running_, 0) != 0) {
        stopEvent_.Set();
        if (thread_)
            thread_->Wait();
    }
    thread_.reset();
}

NTSTATUS VELDDrvDevice_COM::OnStopDevice(Request& r)
{
    StopThread();
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_COM::OnRemoveDevice(Request& r)
{
    StopThread();
    return PassDown(r);
}

// Sends six settings, one per step, and reopens the port before each. Returns true, with port
// open, only if all six went through and no stop came meanwhile. After a failure port may be null
// or still open; the next call closes it in its first step.
bool VELDDrvDevice_COM::ConfigurePort(std::shared_ptr<SerialPort>& port)
{
    bool portOk = true;
    for (int step = 0; step < 6 && running_.load() != 0 && portOk; ++step) {
        if (port) {
            port->Close();
            port.reset();
        }
        std::shared_ptr<SerialPort> opened;
        if (!NT_SUCCESS(FindSerialPort(portName_, &opened)) || !NT_SUCCESS(opened->Open())) {
            portOk = false;
            break;
        }
        port = std::move(opened);
        // Zeroed, so the steps that set only a length send zeros: 16 zero bytes in the handflow
        // step mean no handshaking. The largest input, five 32-bit timeouts, fills all 20 bytes.
        uint8_t input[20] = {};
        uint32_t length = 0;
        uint32_t code = 0;
        switch (step) {
        case 0: code = IOCTL_SERIAL_RESET_DEVICE; break;
        case 1:
            code = IOCTL_SERIAL_SET_BAUD_RATE;
            win32::WriteLittleEndian<uint32_t>(input, 9600);
            length = 4;
            break;
        case 2:
            code = IOCTL_SERIAL_SET_LINE_CONTROL;
            input[0] = 0;  // one stop bit
            input[1] = 0;  // no parity
            input[2] = 8;
            length = 3;
            break;
        case 3: code = IOCTL_SERIAL_SET_HANDFLOW; length = 16; break;
        case 4: {
            code = IOCTL_SERIAL_SET_TIMEOUTS;
            // The first three values rule reads: a byte that is there returns at once, otherwise
            // the read waits up to 1000 ms for one. The receive loop relies on this to see silence
            // as a read of no bytes.
            const uint32_t t[5] = {kSerialMaxTimeout, kSerialMaxTimeout, 1000, kSerialMaxTimeout, 1000};
            for (int i = 0; i < 5; ++i)
                win32::WriteLittleEndian<uint32_t>(input + 4 * i, t[i]);
            length = 20;
            break;
        }
        default: code = IOCTL_SERIAL_SET_QUEUE_SIZE; length = 8; break;
        }
        const NTSTATUS status = port->Control(code, input, length);
        if (!NT_SUCCESS(status)) {
            VTraceStatus("Error " + kThread + "(Config) Cannot IoCallDriver() for configuration of COM.", status);
            portOk = false;
        }
    }
    return portOk && running_.load() != 0;
}

void VELDDrvDevice_COM::ThreadSerialChannelControl()
{
    VTrace("Info " + kThread + "Starting COM thread for COM: " + portName_);
    if (!comUsed_) {
        VTrace("Info " + kThread + "Invalid Threadparameter");
        return;
    }
    std::array<uint16_t, 2> send{};
    bool configured = false;
    std::shared_ptr<SerialPort> port;
    detail::SerialStatusParser parser;
    // Each pass configures the port if needed, takes at most one record and then sends if
    // something is pending. The words in send outlive a pass, so after a silent phase the ones
    // last built go out again.
    while (running_.load() != 0) {
        bool portOk = true;
        if (!configured) {
            if (!ConfigurePort(port)) {
                stopEvent_.Wait(Timeout::RelativeMs(kReconfigureMs));
                continue;
            }
            configured = true;
            LOG_ERROR(this, EVENT_INFO_INITIALIZED_COM, STATUS_SUCCESS, __FILE__, __LINE__);
            watchdog_.Set(Timeout::RelativeMs(kWatchdogMs));
        }

        // Receive until a valid record, a silent second or a failure.
        parser.BeginPhase();
        bool taken = false;
        bool readFailed = false;
        while (portOk && running_.load() != 0 && !taken) {
            uint8_t byte = 0;
            uint32_t got = 0;
            const NTSTATUS status = port->Read(&byte, 1, &got);
            // Tested before the read status, so a port whose reads fail is also configured anew
            // once 20 seconds pass without a valid record. With a 500 ms pause after each failed
            // read, that is about 40 tries.
            if (watchdog_.Expired()) {
                portOk = false;
                configured = false;
                break;
            }
            if (!NT_SUCCESS(status)) {
                VTraceStatus("Error " + kThread + "(Receive) Cannot IoCallDriver().", status);
                readFailed = true;
                break;
            }
            if (got == 0)
                break;
            if (parser.Feed(byte) != detail::SerialStatusParser::Result::Valid)
                continue;
            taken = true;
            const detail::SerialWords& w = parser.Words();
            tableSemaphore_.Wait();
            if (pending_.load() != 0) {
                send = detail::BuildSendWords(params_[0], errorAcknowledge_.load() != 0);
                // The parameters count as taken over once the record repeats the first word and
                // the high byte of the second. In w[7] the high byte is that echo and the low byte
                // a status code: 0x2A05 is compared as 0x2A and gives code 0x05.
                if (w[0] == send[0] && (w[7] >> 8) == (send[1] >> 8)) {
                    send = {};
                    InterlockedExchange(pending_, 0);
                    InterlockedExchange(errorAcknowledge_, 0);
                    VTrace("Info " + kThread +
                           "Received data successfully. Send and receive are congruent. No need to update hardware.");
                } else {
                    VTrace("Info " + kThread + "Received data successfully:" + " Power PC: " + std::to_string(send[0]) +
                           " Power stamp: " + std::to_string(w[0]) + " Data PC: " + std::to_string(send[1] >> 8) +
                           " Data stamp: " + std::to_string(w[7] >> 8));
                }
            }
            detail::StoreSerialStatus(w, status_[0]);
            tableSemaphore_.Release();
            const uint8_t code = static_cast<uint8_t>(w[7] & 0xFF);
            const auto serial = static_cast<int32_t>(detail::SerialStatusFromCode(code));
            // Logged only on a change, so a lasting fault does not add an entry with every record.
            // The test needs the old value, hence the store comes after it.
            if (serial != 0 && serial != serialStatus_.load())
                LOG_ERROR(this, EVENT_WARNING_SERIAL_STATUS, code, __FILE__, __LINE__);
            InterlockedExchange(serialStatus_, serial);
            watchdog_.Set(Timeout::RelativeMs(kWatchdogMs));
            parser.ClearWords();
        }
        if (readFailed) {
            // A port that keeps failing its reads would otherwise be asked again at once, forever,
            // without time passing; the pause of a failed configuration paces it.
            stopEvent_.Wait(Timeout::RelativeMs(kReconfigureMs));
        }

        if (configured && running_.load() != 0 && pending_.load() != 0) {
            const auto bytes = detail::CompleteSendRecord(send);
            StallExecution(kSendStallUs);
            uint32_t written = 0;
            // A failed or short write is only traced. pending_ stays up, so a later pass sends
            // again until the echo arrives.
            const NTSTATUS status = port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
            if (!NT_SUCCESS(status))
                VTraceStatus("Error " + kThread + "(Send) Cannot IoCallDriver().", status);
            else if (written != bytes.size())
                VTrace(kThread + "(Send) Data inconsistent: " + std::to_string(written) + ", should be: " +
                       std::to_string(bytes.size()));
        }
    }
    if (port)
        port->Close();
    VTrace("Info " + kThread + "Terminating COM thread!");
}

}  // namespace velddrv
