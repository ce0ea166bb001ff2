/*
 * Talks to a controller over a 16-bit port pair and turns driver requests into two-letter
 * commands. A handler checks sizes, then calls Send or Request; these frame the bytes in
 * SendString8000 or ReceiveString8000, which move them one at a time through handshakes built on
 * Poll, and a handler that succeeds passes the request down. linkMutex_ keeps one exchange whole,
 * lock_ guards the output shadow and the digital and analog images, and a semaphore per axis
 * admits one move at a time. Moves arrive as internal requests; the same codes from outside only
 * load an axis table or read status.
 */
#include "Driver/VELDDrv/VELDDrvDevice_GVL.h"

#include <cstring>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/detail/Hold.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr uint32_t EVENT_ERROR_INTERPOLATION = 0xE0070039;
constexpr uint32_t EVENT_ERROR_FIXING_SYSTEM = 0xE007003D;
constexpr uint32_t EVENT_ERROR_AXIS_MOVING = 0xE0070006;
constexpr uint32_t EVENT_ERROR_AXIS_TIMEOUT = 0xE0070007;
constexpr uint32_t EVENT_ERROR_SWITCH_OR_SENSOR = 0xE0070008;

// Link output word: the byte, the send strobe and the receive acknowledge (both active low), and
// the echo of input bit 11. Link input word: the byte, the controller's strobe (active low), its
// busy flag, and the line echoed.
constexpr uint16_t kOutStrobe = 1u << 8;
constexpr uint16_t kOutAcknowledge = 1u << 9;
constexpr uint16_t kOutEcho = 1u << 10;
constexpr uint16_t kInStrobe = 1u << 8;
// Despite its name, this bit must be set before a byte may be offered; its falling to 0 shows that
// the controller has taken the byte.
constexpr uint16_t kInBusy = 1u << 9;
constexpr uint16_t kInEchoed = 1u << 11;
// Limits in milliseconds. kPhaseMs bounds one wait of the byte handshake. kAxisTimeoutMs, ten
// minutes, bounds separately the wait for the axis semaphore, the travel and the run-down after
// the stop command. kStartMs bounds the wait for the start bit to change, and kPollMs spaces the
// status queries during a move.
constexpr int64_t kPhaseMs = 2000;
constexpr int64_t kAxisTimeoutMs = 600'000;
constexpr int64_t kStartMs = 2000;
constexpr int64_t kPollMs = 250;

const std::string kClass = "VELDDrvDevice_GVL::";

// Calibration table A (channel values 0 to 3,800) and table B (0 to 17,600).
constexpr uint32_t kTableAx[39] = {0,    100,  200,  300,  400,  500,  600,  700,  800,  900,  1000, 1100, 1200,
                                   1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500,
                                   2600, 2700, 2800, 2900, 3000, 3100, 3200, 3300, 3400, 3500, 3600, 3700, 3800};
// This column must stay strictly increasing and within a byte: ChannelParams sends the mapped
// value as one byte, and ChannelStatus uses the column as the input side for the way back. For
// example 1000 maps to 67, and 67 maps back to 1000.
constexpr uint32_t kTableAy[39] = {24,  28,  32,  36,  40,  44,  48,  53,  58,  62,  67,  72,  78,
                                   83,  88,  94,  100, 105, 111, 117, 123, 130, 136, 143, 149, 156,
                                   163, 170, 177, 184, 191, 198, 206, 213, 221, 229, 236, 244, 252};
constexpr uint32_t kTableBx[23] = {0,    1500, 2000, 2500, 3000, 3500,  4000,  4500,  5000,  5500,  6000, 6500,
                                   7000, 7700, 8400, 8500, 9800, 11400, 12800, 13800, 15000, 16300, 17600};
// The same rules hold here: strictly increasing, at most 255, and as many entries as kTableBx,
// since the length 23 is passed by hand. For example 5000 maps to 209.
constexpr uint32_t kTableBy[23] = {0,   57,  144, 169, 183, 193, 200, 206, 209, 215, 217, 220,
                                   222, 225, 228, 230, 232, 234, 237, 245, 250, 254, 255};

// Request buffers hold their numbers least significant byte first, whereas the numbers appended by
// Be16 and Be32 go out most significant byte first. Mixing up the two helper pairs swaps the bytes
// silently.
uint32_t U32(const uint8_t* p, uint32_t offset) { return win32::ReadLittleEndian<uint32_t>(p + offset); }
void PutU32(uint8_t* p, uint32_t offset, uint32_t v) { win32::WriteLittleEndian<uint32_t>(p + offset, v); }

// A command: its two letters and the values, each most significant byte first, at the positions
// they come in (a value with a zero byte keeps its place).
std::vector<uint8_t> Cmd(const char* letters, std::initializer_list<uint8_t> values = {})
{
    std::vector<uint8_t> c;
    c.reserve(2 + values.size());
    c.push_back(static_cast<uint8_t>(letters[0]));
    c.push_back(static_cast<uint8_t>(letters[1]));
    for (uint8_t v : values)
        c.push_back(v);
    return c;
}
// Only the low 16 bits of v are appended: 0x1234 becomes 0x12, 0x34.
void Be16(std::vector<uint8_t>& c, uint32_t v)
{
    c.push_back(static_cast<uint8_t>(v >> 8));
    c.push_back(static_cast<uint8_t>(v));
}
// The high half goes first, so 0x00012345 is appended as 00 01 23 45.
void Be32(std::vector<uint8_t>& c, uint32_t v)
{
    Be16(c, v >> 16);
    Be16(c, v & 0xFFFF);
}

using MutexHold = detail::Hold<Mutex>;

// An entry of a lookaside list, given back at the end of its scope.
class Entry {
public:
    // Allocation can fail and the constructor does not report it, so users test get() before
    // touching the memory.
    explicit Entry(LookasideList& list) : list_(list), p_(static_cast<uint8_t*>(list.Allocate())) {}
    ~Entry()
    {
        if (p_)
            list_.Free(p_);
    }
    // A copy would hand the same block back to the list twice.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    uint8_t* get() const { return p_; }

private:
    LookasideList& list_;
    uint8_t* p_;
};

// Limits 0 and 2 belong to direction 0, limits 1 and 3 to every other direction value. A reference
// run ends at a limit of its own direction only, so an opposite switch that is still active does
// not end it.
bool DirectionLimit(const bool limits[4], uint32_t direction)
{
    return direction == 0 ? (limits[0] || limits[2]) : (limits[1] || limits[3]);
}
bool AnyLimit(const bool limits[4]) { return limits[0] || limits[1] || limits[2] || limits[3]; }

}  // namespace

VELDDrvDevice_GVL::VELDDrvDevice_GVL(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_GVL", physical, boardNumber, busInterface, key)
{
    // Both entries name base 0xC300 but bind separate port objects, one used for writing and one
    // for reading. OnStartDevice, OnStopDevice and OnRemoveDevice all work on this list.
    ports_ = {
        {"m_IoPortGVL_W_GVLWRITE", &m_IoPortGVL_W_GVLWRITE, 0xC300, false, false},
        {"m_IoPortGVL_R_GVLREAD", &m_IoPortGVL_R_GVLREAD, 0xC300, false, false},
    };
    // If the base class failed to construct, the registry key is not consulted and channelControl_
    // keeps its initial value.
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    // type starts at 0 and the result of the query is not examined, so a query that leaves it
    // untouched means no channel control here. Only bit 0 counts: a value of 3 turns the control
    // on, a value of 2 does not.
    uint32_t type = 0;
    Key().QueryValue("ChannelControlType", type);
    channelControl_ = (type & 1u) != 0;
}

// Clears first and then sets, so a bit present in both masks ends up set. The bits in set are only
// ORed in: the data byte must already be zero when a new one is placed, which is why SendChar8000
// clears 0x00FF after each byte. The lock covers the shadow alone; the caller writes the returned
// word to the port.
uint16_t VELDDrvDevice_GVL::ChangeShadow(uint16_t clear, uint16_t set)
{
    SpinLockGuard guard(lock_);
    shadow_ = static_cast<uint16_t>((shadow_ & ~clear) | set);
    return shadow_;
}

// Reads the input word over and over, without sleeping, until done accepts it or the phase time
// runs out. On success the accepted word is stored through input, if given, so the caller need not
// read the port again. linkTimer_ is one shared timer, so callers must hold linkMutex_, as the two
// string methods do.
template <class Done>
bool VELDDrvDevice_GVL::Poll(Done done, bool refreshShadow, uint16_t* input)
{
    // The phase's timer is armed at the first poll that finds the controller not ready: most
    // phases end at their first poll and cost no timer at all.
    bool armed = false;
    for (;;) {
        const uint16_t in = m_IoPortGVL_R_GVLREAD.inw();
        // Copies input bit 11 to output bit 10 on every pass. Only the wait before sending a byte
        // asks for this; the other phases leave the echo bit as it was.
        if (refreshShadow)
            m_IoPortGVL_W_GVLWRITE.outw(ChangeShadow(kOutEcho, (in & kInEchoed) ? kOutEcho : 0));
        // The condition is tested before the timer, so a controller that becomes ready just as the
        // time runs out still counts as ready.
        if (done(in)) {
            if (armed)
                linkTimer_.Cancel();
            if (input)
                *input = in;
            return true;
        }
        // The first miss only arms the timer; expiry is looked at from the second miss on.
        if (!armed) {
            linkTimer_.Set(Timeout::RelativeMs(kPhaseMs));
            armed = true;
        } else if (linkTimer_.Expired()) {
            return false;
        }
    }
}

// Sends one byte in three steps: wait for input bit 9 to be set, put the byte out with the strobe
// low, then wait for bit 9 to clear. The strobe must be high on entry, otherwise the controller
// sees no falling edge; each call leaves it that way.
bool VELDDrvDevice_GVL::SendChar8000(uint8_t ch)
{
    const std::string prefix = "Error " + kClass + "SendChar8000(): Timeout on waiting for ";
    if (!Poll([](uint16_t in) { return (in & kInBusy) != 0; }, true, nullptr)) {
        VTrace(prefix + "BIT_XUA_RW_WGT_BUSY. Char to send: " + std::to_string(ch));
        return false;
    }
    // Byte and strobe change in a single port write. For 0x41 the low byte becomes 0x41 and bit 8
    // becomes 0, while the acknowledge and echo bits keep their state.
    m_IoPortGVL_W_GVLWRITE.outw(ChangeShadow(kOutStrobe, ch));
    const bool taken = Poll([](uint16_t in) { return (in & kInBusy) == 0; }, false, nullptr);
    // The strobe goes up again either way, so that no half-sent byte stays on the line.
    m_IoPortGVL_W_GVLWRITE.outw(ChangeShadow(0x00FF, kOutStrobe));
    // The result is judged only after the line has been released, so both outcomes leave the same
    // idle state for the next byte.
    if (!taken) {
        VTrace(prefix + "~BIT_XUA_RW_WGT_BUSY. Char to send: " + std::to_string(ch));
        return false;
    }
    return true;
}

// Mirror of SendChar8000: the controller lowers its strobe with a byte on the line, this side
// lowers the acknowledge, waits for the strobe to rise and then raises the acknowledge. A false
// return does not mean that ch is untouched: the byte is stored before the release is awaited.
bool VELDDrvDevice_GVL::ReceiveChar8000(uint8_t* ch)
{
    if (!ch) {
        VTrace(kClass + "ReceiveChar8000(): Invalid params");
        return false;
    }
    uint16_t in = 0;
    // Poll hands back the very word in which the strobe was seen low, so data and strobe come from
    // one read.
    if (!Poll([](uint16_t w) { return (w & kInStrobe) == 0; }, false, &in)) {
        VTrace(kClass + "ReceiveChar8000: Timeout on waiting for ~BIT_XUA_RW_WGT_STROBE");
        return false;
    }
    *ch = static_cast<uint8_t>(in & 0xFF);
    m_IoPortGVL_W_GVLWRITE.outw(ChangeShadow(kOutAcknowledge, 0));
    const bool released = Poll([](uint16_t w) { return (w & kInStrobe) != 0; }, false, nullptr);
    // The acknowledge is raised after a time-out too, so that it does not stay low into the next
    // byte.
    m_IoPortGVL_W_GVLWRITE.outw(ChangeShadow(0, kOutAcknowledge));
    if (!released) {
        VTrace(kClass + "ReceiveChar8000: Timeout on waiting for BIT_XUA_RW_WGT_STROBE ( Val (CtrlOut) )");
        return false;
    }
    return true;
}

// Sends one frame: length n + 2, the n data bytes, then their 16-bit sum, low byte first. "Qu"
// goes out as 04 51 75 C6 00, because 0x51 + 0x75 = 0xC6, and the controller confirms it by
// returning 04. With waitForReply false the confirmation is not read here; the caller reads the
// answer that follows.
bool VELDDrvDevice_GVL::SendString8000(const uint8_t* bytes, uint32_t n, bool waitForReply)
{
    const std::string prefix = "Error " + kClass + "SendString8000(): ";
    if (n < 1 || n > kMaxString) {
        VTrace(prefix + "Invalid string length: " + std::to_string(n));
        return false;
    }
    if (!bytes) {
        VTrace(prefix + "Invalid string.");
        return false;
    }
    // Held for the whole frame, so that bytes of two requests cannot mix. ReceiveString8000
    // already owns the mutex when it calls in, so the mutex must let its owner take it again.
    MutexHold hold(linkMutex_);
    if (!SendChar8000(static_cast<uint8_t>(n + 2))) {
        VTrace(prefix + "Cannot send StringLength");
        return false;
    }
    // The sum covers the data bytes only, not the length byte, and wraps at 16 bits.
    uint16_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!SendChar8000(bytes[i])) {
            VTrace(prefix + "Cannot send data number: " + std::to_string(i));
            return false;
        }
        sum = static_cast<uint16_t>(sum + bytes[i]);
    }
    for (uint8_t b : {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)}) {
        if (!SendChar8000(b)) {
            VTrace(prefix + "Error sending ChecksumByte: " + std::to_string(b));
            return false;
        }
    }
    if (!waitForReply)
        return true;
    uint8_t reply = 0;
    if (!ReceiveChar8000(&reply))
        return false;
    // The controller repeats the length byte as its confirmation; any other value fails the
    // command.
    if (reply != n + 2) {
        VTrace(prefix + "Communication error. Stringlength: " + std::to_string(n));
        return false;
    }
    return true;
}

// Sends a request and reads the answer: length byte, data, 16-bit sum, then the length byte once
// more. Returns the number of data bytes, at least 1, or -1. The buffer may already hold part of
// the answer when -1 comes back, so its contents count only on success.
int VELDDrvDevice_GVL::ReceiveString8000(const uint8_t* request, uint32_t requestLength, uint8_t* buffer,
                                         uint32_t length)
{
    const std::string prefix = "Error " + kClass + "ReceiveString8000(): ";
    // Taken here and not just inside SendString8000, because the answer belongs to this request:
    // releasing the mutex in between would let another thread send a command and read these bytes.
    MutexHold hold(linkMutex_);
    if (!SendString8000(request, requestLength, false)) {
        VTrace(prefix + "Cannot send String");
        return -1;
    }
    uint8_t lengthByte = 0;
    if (!ReceiveChar8000(&lengthByte)) {
        VTrace(prefix + "Cannot receive StringLength");
        return -1;
    }
    // The length byte counts the two checksum bytes, so 6 announces 4 data bytes. Values below 2
    // make data negative, which is why it is a signed int.
    const int data = int{lengthByte} - 2;
    // Checked before the first data byte is stored, so an answer longer than the buffer is refused
    // and never cut short.
    if (!buffer || data > static_cast<int>(length)) {
        VTrace(prefix + "String length invalid: " + std::to_string(lengthByte));
        return -1;
    }
    if (data < 1) {
        VTrace(prefix + "Data length invalid: " + std::to_string(data));
        return -1;
    }
    uint16_t sum = 0;
    for (int i = 0; i < data; ++i) {
        if (!ReceiveChar8000(&buffer[i])) {
            VTrace(prefix + "Cannot receive data number: " + std::to_string(i));
            return -1;
        }
        sum = static_cast<uint16_t>(sum + buffer[i]);
    }
    uint8_t low = 0, high = 0;
    if (!ReceiveChar8000(&low) || !ReceiveChar8000(&high)) {
        VTrace(prefix + "Error receiveing ChecksumByte");
        return -1;
    }
    // The low byte arrives first, the same order SendString8000 uses.
    const uint16_t received = static_cast<uint16_t>(low | (high << 8));
    if (received != sum) {
        VTrace(kClass + "ReceiveString8000: Error with checksum: " + std::to_string(received) +
               " calculated: " + std::to_string(sum));
        return -1;
    }
    uint8_t reply = 0;
    if (!ReceiveChar8000(&reply) || reply != lengthByte) {
        VTrace("Error " + kClass + "SendString8000(): Communication error. Stringlength: " + std::to_string(data));
        return -1;
    }
    return data;
}

// Sends a command and waits for its confirmation. The bytes are copied to an entry of the
// lookaside list before SendString8000 checks the length, so a command must fit an entry; Transmit
// therefore tests its length first. Lack of memory and link errors get different status values,
// from which Failed chooses the event.
NTSTATUS VELDDrvDevice_GVL::Send(const std::vector<uint8_t>& command)
{
    Entry buffer(communicationData_);
    if (!buffer.get())
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(buffer.get(), command.data(), command.size());
    return SendString8000(buffer.get(), static_cast<uint32_t>(command.size()), true) ? STATUS_SUCCESS
                                                                                       : STATUS_UNSUCCESSFUL;
}

// Sends a command without values and collects its answer. With got null the answer must have
// exactly room bytes; otherwise anything from 1 to room is accepted and reported through got. The
// caller's buffer is written only once the whole answer has passed its checks.
NTSTATUS VELDDrvDevice_GVL::Request(const char* command, uint8_t* answer, uint32_t room, uint32_t* got)
{
    Entry request(communicationData_);
    Entry reply(communicationData_);
    if (!request.get() || !reply.get())
        return STATUS_INSUFFICIENT_RESOURCES;
    const uint32_t n = static_cast<uint32_t>(std::strlen(command));
    std::memcpy(request.get(), command, n);
    const int length = ReceiveString8000(request.get(), n, reply.get(), room);
    if (length < 0)
        return STATUS_UNSUCCESSFUL;
    // A fixed-size answer must come whole; a variable one reports its length.
    if (!got && static_cast<uint32_t>(length) != room)
        return STATUS_UNSUCCESSFUL;
    std::memcpy(answer, reply.get(), static_cast<size_t>(length));
    if (got)
        *got = static_cast<uint32_t>(length);
    return STATUS_SUCCESS;
}

// Callers pass their own __LINE__, so the line handed on is that of the failed check, not of this
// helper.
NTSTATUS VELDDrvDevice_GVL::Invalid(kernel::Request& r, int line)
{
    return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line);
}

// Splits failures into two events, lack of memory and everything else, so callers can hand over
// any status from Send or Request unchanged.
NTSTATUS VELDDrvDevice_GVL::Failed(kernel::Request& r, NTSTATUS status, int line)
{
    return FailRequest(r, status,
                       status == STATUS_INSUFFICIENT_RESOURCES ? EVENT_ERROR_ALLOCATING_MEMORY : EVENT_ERROR_CALLING_IOCTL,
                       line);
}

// Handles the requests from outside. Codes without a handler go down untouched. The X and Z
// parameter codes only load a table here; the travel itself is started by the same codes in
// InternalDeviceControl.
NTSTATUS VELDDrvDevice_GVL::DeviceControl(kernel::Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_RESET:
        if (!CheckSizes(r, 0, 0, __LINE__))
            return r.Status();
        return PassDown(r);
    case IOCTL_SET_ERROR: return SetError(r);
    case IOCTL_SET_OPERATING_HOURS: return OperatingHours(r, true);
    case IOCTL_GET_OPERATING_HOURS: return OperatingHours(r, false);
    case IOCTL_SET_HARDWARE_INFO: return SetHardwareInfo(r);
    case IOCTL_GET_HARDWARE_INFO: return GetHardwareInfo(r);
    case IOCTL_GET_HARDWARE_STATUS: return HardwareStatus(r);
    case IOCTL_SET_DIGITAL_OUTPUT: return DigitalOutput(r);
    case IOCTL_GET_DIGITAL_INPUT: return DigitalInput(r);
    case IOCTL_SET_ANALOG_OUTPUT: return AnalogOutput(r);
    case IOCTL_GET_ANALOG_INPUT: return AnalogInput(r);
    case IOCTL_SET_AXIS_Y_PARAMS: return Drum(r);
    case IOCTL_GET_AXIS_Y_STATUS: return DrumStatus(r);
    // The value decides only between on and off: 1 to 1000 sends "Wn", 0 sends "Wo" and 1001 is
    // refused. The number itself does not go over the link.
    case IOCTL_SET_SUCTION_VALUE: return Simple(r, 4, "Wn", "Wo", 1000);
    case IOCTL_GET_SUCTION_VALUE: return SuctionValue(r);
    // A limit of 0 means no range check: any nonzero byte counts as on.
    case IOCTL_SET_COVER_LOCK: return Simple(r, 1, "Ve", "Vo", 0);
    case IOCTL_SET_SHUTTER_OPEN: return Simple(r, 1, "Bo", "Bc", 0);
    case IOCTL_SET_BLOWUP_VALUE: return Simple(r, 4, "Bn", "Bf", 1000);
    case IOCTL_SET_CHANNEL_PARAMS: return ChannelParams(r);
    case IOCTL_GET_CHANNEL_STATUS: return ChannelStatus(r);
    case IOCTL_GET_FIXING_SYSTEM_ID: return FixingSystem(r);
    case IOCTL_TRANSMIT_COMMAND: return Transmit(r);
    case IOCTL_RECEIVE_COMMAND: return Receive(r);
    case IOCTL_SET_AXIS_X_PARAMS: return AxisProfile(r, 0);
    case IOCTL_SET_AXIS_Z_PARAMS: return AxisProfile(r, 1);
    case IOCTL_GET_AXIS_X_STATUS: return AxisStatus(r, 0, false);
    case IOCTL_GET_AXIS_Z_STATUS: return AxisStatus(r, 1, false);
    default: return PassDown(r);
    }
}

// The same axis codes mean something else on this path: setting parameters runs a complete move,
// and the status reports the controller's own moving bit instead of the moveRunning flag.
NTSTATUS VELDDrvDevice_GVL::InternalDeviceControl(kernel::Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_SET_AXIS_X_PARAMS: return Move(r, 0);
    case IOCTL_SET_AXIS_Z_PARAMS: return Move(r, 1);
    case IOCTL_GET_AXIS_X_STATUS: return AxisStatus(r, 0, true);
    case IOCTL_GET_AXIS_Z_STATUS: return AxisStatus(r, 1, true);
    default: return PassDown(r);
    }
}

// Serves requests that come down to one of two commands. input must be 4 or 1: with 4 the value is
// read as a 32-bit number, otherwise as the first byte.
NTSTATUS VELDDrvDevice_GVL::Simple(kernel::Request& r, uint32_t input, const char* on, const char* off,
                                   uint32_t limit)
{
    if (!CheckSizes(r, input, 0, __LINE__))
        return r.Status();
    const uint32_t value = input == 4 ? U32(r.OriginalInput(), 0) : r.OriginalInput()[0];
    if (limit != 0 && value > limit)
        return Invalid(r, __LINE__);
    const NTSTATUS status = Send(Cmd(value != 0 ? on : off));
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// Accepts no input or a single byte. Only a byte of 0 sends "Qu"; an empty request or a nonzero
// byte just goes down.
NTSTATUS VELDDrvDevice_GVL::SetError(kernel::Request& r)
{
    if (r.InputLength() > 1 || r.OutputLength() != 0)
        return Invalid(r, __LINE__);
    if (r.InputLength() == 1 && r.OriginalInput()[0] == 0) {
        const NTSTATUS status = Send(Cmd("Qu"));
        if (!NT_SUCCESS(status))
            return Failed(r, status, __LINE__);
    }
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::OperatingHours(kernel::Request& r, bool set)
{
    if (!CheckSizes(r, set ? 4 : 0, set ? 0 : 4, __LINE__))
        return r.Status();
    if (set) {
        auto c = Cmd("Cs");
        // The link carries 16 bits of the 32-bit value, so 65535 is the largest number that
        // arrives whole.
        Be16(c, U32(r.OriginalInput(), 0) & 0xFFFF);
        const NTSTATUS status = Send(c);
        if (!NT_SUCCESS(status))
            return Failed(r, status, __LINE__);
        r.SetInformation(0);
        return PassDown(r);
    }
    uint8_t a[2];
    const NTSTATUS status = Request("Gh", a, 2);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The answer has its high byte first: 01 2C gives 300, stored as a 32-bit number.
    PutU32(r.SystemBuffer(), 0, (uint32_t{a[0]} << 8) | a[1]);
    r.SetInformation(4);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::SetHardwareInfo(kernel::Request& r)
{
    if (!CheckSizes(r, sizeof(_HardwareInfo), 0, __LINE__))
        return r.Status();
    // The type is at offset 8 and must be 1 to 6. It is sent ahead of the field at offset 4, the
    // reverse of their order in the record.
    const uint32_t type = U32(r.OriginalInput(), 8);
    if (type < 1 || type > 6)
        return Invalid(r, __LINE__);
    auto c = Cmd("Rf");
    Be32(c, type);
    Be32(c, U32(r.OriginalInput(), 4));
    const NTSTATUS status = Send(c);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::GetHardwareInfo(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareInfo), __LINE__))
        return r.Status();
    // Zeroed because the type is read from it before the status of the request is looked at; after
    // a failed request the array would otherwise be read uninitialised.
    uint8_t a[16] = {};
    uint32_t got = 0;
    NTSTATUS status = Request("Rn", a, sizeof a, &got);
    const uint32_t type = U32(a, 8);
    // The type occupies bytes 8 to 11, so at least 12 bytes must have come; up to 16 are accepted
    // and the surplus is ignored.
    if (NT_SUCCESS(status) && (got < 12 || type < 1 || type > 6))
        status = STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    uint8_t* out = r.SystemBuffer();
    // The first two words are copied byte for byte to offsets 38 and 42; the type goes to offset
    // 8. The other bytes of the record are not written here.
    std::memcpy(out + 38, a, 4);
    std::memcpy(out + 42, a + 4, 4);
    PutU32(out, 8, type);
    r.SetInformation(sizeof(_HardwareInfo));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::HardwareStatus(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareStatus), __LINE__))
        return r.Status();
    uint8_t a[4];
    const NTSTATUS status = Request("St", a, 4);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The four status bytes start at offset 1; byte 0 of the record is left alone. ChannelStatus
    // reads the same "St" answer as a 32-bit set of flags.
    std::memcpy(r.SystemBuffer() + 1, a, 4);
    r.SetInformation(sizeof(_HardwareStatus));
    return PassDown(r);
}

// The command replaces all 24 outputs at once, so the last state is kept in digital_ and one bit
// is changed in it. An id outside the range changes nothing but still sends the image. If sending
// fails, the image keeps the new bit, and the next output request carries it along.
NTSTATUS VELDDrvDevice_GVL::DigitalOutput(kernel::Request& r)
{
    if (!CheckSizes(r, sizeof(_DigitalOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const bool on = r.OriginalInput()[4] != 0;
    std::array<uint8_t, 3> image;
    {
        // The copy is taken under the lock and sent after it is released: Send waits for a mutex,
        // which must not happen while a spin lock is held.
        SpinLockGuard guard(lock_);
        if (id >= DigitalOutputID_GVL_0 && id <= DigitalOutputID_GVL_23) {
            const uint32_t bit = id - DigitalOutputID_GVL_0;
            // Output 10, for example, is bit 2 of byte 1, mask 0x04.
            const auto mask = static_cast<uint8_t>(1u << (bit % 8));
            digital_[bit / 8] = static_cast<uint8_t>(on ? (digital_[bit / 8] | mask) : (digital_[bit / 8] & ~mask));
        }
        image = digital_;
    }
    // The byte with outputs 16 to 23 goes first, matching the order in which "Og" is decoded in
    // DigitalInput.
    const NTSTATUS status = Send(Cmd("Os", {image[2], image[1], image[0]}));
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// Takes n ids of four bytes and answers with n bytes of 0 or 1. Output ids are answered from the
// state the controller reports, not from digital_, so the result also shows a command that did not
// get through.
NTSTATUS VELDDrvDevice_GVL::DigitalInput(kernel::Request& r)
{
    const uint32_t n = r.OutputLength();
    if (n == 0 || r.InputLength() != 4 * n)
        return Invalid(r, __LINE__);
    uint8_t outputs[3], inputs[3];
    NTSTATUS status = Request("Og", outputs, 3);
    if (NT_SUCCESS(status))
        status = Request("Ig", inputs, 3);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The ids come from the caller's unchanged input: the answer bytes share the buffer.
    const uint8_t* ids = r.OriginalInput();
    uint8_t* out = r.SystemBuffer();
    // The bytes arrive highest group first, hence the index 2 - k / 8: k = 0 is bit 0 of the last
    // byte and k = 10 is bit 2 of the middle one.
    auto bit = [](const uint8_t bytes[3], uint32_t k) { return (bytes[2 - k / 8] >> (k % 8)) & 1; };
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t id = U32(ids, 4 * j);
        if (id >= DigitalOutputID_GVL_0 && id <= DigitalOutputID_GVL_23)
            out[j] = static_cast<uint8_t>(bit(outputs, id - DigitalOutputID_GVL_0));
        else if (id >= DigitalInputID_GVL_0 && id <= DigitalInputID_GVL_23)
            out[j] = static_cast<uint8_t>(bit(inputs, id - DigitalInputID_GVL_0));
    }
    r.SetInformation(n);
    return PassDown(r);
}

// Like the digital outputs, all eight channels go out together, so a changed channel is stored in
// analog_ and the whole image is sent, even when the id matches no channel.
NTSTATUS VELDDrvDevice_GVL::AnalogOutput(kernel::Request& r)
{
    if (!CheckSizes(r, sizeof(_AnalogOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const uint32_t value = U32(r.OriginalInput(), 4);
    // Checked before the scaling, so that the result fits a byte.
    if (value > 1000)
        return Invalid(r, __LINE__);
    std::array<uint8_t, 8> image;
    {
        SpinLockGuard guard(lock_);
        // Scales 0 to 1000 onto 0 to 255 and drops the fraction: 1000 gives 255 and 500 gives 127.
        if (id >= AnalogOutputID_GVL_DAC0 && id <= AnalogOutputID_GVL_DAC7)
            analog_[id - AnalogOutputID_GVL_DAC0] = static_cast<uint8_t>(value * 255 / 1000);
        image = analog_;
    }
    auto c = Cmd("As");
    for (uint8_t b : image)
        c.push_back(b);
    const NTSTATUS status = Send(c);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::AnalogInput(kernel::Request& r)
{
    if (!CheckSizes(r, 4, 4, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    // Ids outside these eight go down without any traffic on the link.
    if (id >= AnalogInputID_GVL_AN0 && id <= AnalogInputID_GVL_AN0 + 7) {
        uint8_t a[8];
        const NTSTATUS status = Request("Ag", a, 8);
        if (!NT_SUCCESS(status))
            return Failed(r, status, __LINE__);
        // The reverse scaling also truncates, so a byte of 127 reads as 498, not 500.
        PutU32(r.SystemBuffer(), 0, uint32_t{a[id - AnalogInputID_GVL_AN0]} * 1000 / 255);
        r.SetInformation(4);
    }
    return PassDown(r);
}

// The drum is only switched on or off here: any nonzero speed sends "Dn" and the number is not
// transmitted. When DrumSpeed returns false it has already given the request its status.
NTSTATUS VELDDrvDevice_GVL::Drum(kernel::Request& r)
{
    uint32_t speed = 0;
    if (!DrumSpeed(r, speed, __LINE__))
        return r.Status();
    const NTSTATUS status = Send(Cmd(speed == 0 ? "Do" : "Dn"));
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::DrumStatus(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_AxisStatus), __LINE__))
        return r.Status();
    uint8_t a[2];
    const NTSTATUS status = Request("Gs", a, 2);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The 16-bit answer goes to offset 9 of the axis status, high byte first on the link: 04 B0
    // gives 1200.
    PutU32(r.SystemBuffer(), 9, (uint32_t{a[0]} << 8) | a[1]);
    r.SetInformation(sizeof(_AxisStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::SuctionValue(kernel::Request& r)
{
    if (!CheckSizes(r, 0, 4, __LINE__))
        return r.Status();
    uint8_t a[1];
    const NTSTATUS status = Request("Tv", a, 1);
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The byte is passed on unscaled, so the result lies between 0 and 255, unlike the 0 to 1000
    // accepted when setting the value.
    PutU32(r.SystemBuffer(), 0, a[0]);
    r.SetInformation(4);
    return PassDown(r);
}

// Accepts 1 to 255 whole records but takes its commands from the first one only. Commands are sent
// one after another and the first failure ends the sequence; what was sent before it stays in
// effect.
NTSTATUS VELDDrvDevice_GVL::ChannelParams(kernel::Request& r)
{
    const uint32_t in = r.InputLength();
    const uint32_t n = in / sizeof(_ChannelParams);
    // Refusing zero records also guarantees that the offsets read from the first record below
    // exist.
    if (r.OutputLength() != 0 || in % sizeof(_ChannelParams) != 0 || n < 1 || n > 255)
        return Invalid(r, __LINE__);
    const uint8_t* p = r.OriginalInput();
    NTSTATUS status = Send(Cmd(p[24] != 0 ? "Ln" : "Lf"));
    if (NT_SUCCESS(status) && p[25] != 0)
        status = Send(Cmd("Lr"));
    if (NT_SUCCESS(status) && channelControl_) {
        const char* command = nullptr;
        uint32_t value = 0;
        bool tableA = true;
        // Only one set point is sent: the first nonzero field among offsets 4, 8 and 12 wins and
        // the later ones are ignored. If all three are zero, no set point command goes out.
        if (U32(p, 4) != 0) {
            command = "Tn";
            value = U32(p, 4);
        } else if (U32(p, 8) != 0) {
            command = "Tm";
            value = U32(p, 8);
        } else if (U32(p, 12) != 0) {
            command = "Dm";
            value = U32(p, 12);
            tableA = false;
        }
        if (command) {
            uint32_t y = 0;
            // Values for "Tn" and "Tm" use table A, those for "Dm" table B. For example 1000 at
            // offset 4 sends "Tn" with 67, and 5000 at offset 12 sends "Dm" with 209.
            const NTSTATUS mapped = tableA ? GetLinearInterpolatedValue(kTableAx, kTableAy, 39, value, &y)
                                           : GetLinearInterpolatedValue(kTableBx, kTableBy, 23, value, &y);
            if (!NT_SUCCESS(mapped))
                return FailRequest(r, mapped, EVENT_ERROR_INTERPOLATION, __LINE__);
            status = Send(Cmd(command, {static_cast<uint8_t>(y)}));
        }
    }
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// Asks the controller once and writes the same result into every record. All link traffic and both
// conversions come before the first write, so a failure leaves the records untouched.
NTSTATUS VELDDrvDevice_GVL::ChannelStatus(kernel::Request& r)
{
    const uint32_t out = r.OutputLength();
    const uint32_t n = out / sizeof(_ChannelStatus);
    if (r.InputLength() != 0 || out % sizeof(_ChannelStatus) != 0 || n < 1 || n > 255)
        return Invalid(r, __LINE__);
    uint8_t a[4];
    NTSTATUS status = Request("St", a, 4);
    uint8_t gt = 0, gf = 0;
    if (NT_SUCCESS(status) && channelControl_) {
        status = Request("Gt", &gt, 1);
        if (NT_SUCCESS(status))
            status = Request("Gf", &gf, 1);
    }
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // The flags are numbered from the first byte up: bit 12 is bit 4 of a[1] and bit 20 is bit 4
    // of a[2].
    const uint32_t v = U32(a, 0);
    auto bit = [v](int k) { return ((v >> k) & 1u) != 0; };
    uint32_t gtValue = 0, gfValue = 0;
    if (channelControl_) {
        // The columns are swapped against ChannelParams, so the byte is the input and the channel
        // value the result: 67 gives 1000.
        NTSTATUS mapped = GetLinearInterpolatedValue(kTableAy, kTableAx, 39, gt, &gtValue);
        if (NT_SUCCESS(mapped))
            mapped = GetLinearInterpolatedValue(kTableBy, kTableBx, 23, gf, &gfValue);
        if (!NT_SUCCESS(mapped))
            return FailRequest(r, mapped, EVENT_ERROR_INTERPOLATION, __LINE__);
    }
    uint8_t* records = r.SystemBuffer();
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* record = records + i * sizeof(_ChannelStatus);
        // Needs both flags, and is the only field filled when channel control is off.
        record[37] = bit(20) && bit(22) ? 1 : 0;
        if (!channelControl_)
            continue;
        PutU32(record, 16, gtValue);
        // The two fields carry the same reading; bit 12 blanks the first and bit 18 the second,
        // independently of each other.
        PutU32(record, 28, bit(12) ? 0 : gfValue);
        PutU32(record, 32, bit(18) ? 0 : gfValue);
        record[36] = 1;
        // Any one of the five flags sets the byte. Bits 12 and 18 are among them, so a blanked
        // reading comes with this byte set.
        record[38] = bit(4) || bit(12) || bit(14) || bit(17) || bit(18) ? 1 : 0;
    }
    r.SetInformation(n * sizeof(_ChannelStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::FixingSystem(kernel::Request& r)
{
    if (!CheckSizes(r, 0, 4, __LINE__))
        return r.Status();
    uint8_t id = 0;
    NTSTATUS status = Request("Ti", &id, 1);
    // An id of 0xFF triggers "Si" and a single second query. There is no further retry: a second
    // 0xFF falls to the range check below.
    if (NT_SUCCESS(status) && id == 0xFF) {
        status = Send(Cmd("Si"));
        if (NT_SUCCESS(status))
            status = Request("Ti", &id, 1);
    }
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    // Valid answers are 0 to 16 and 0xFE; the latter reaches the caller as 254.
    if (id > 16 && id != 0xFE)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_FIXING_SYSTEM, __LINE__);
    PutU32(r.SystemBuffer(), 0, id);
    r.SetInformation(4);
    return PassDown(r);
}

// Sends the caller's bytes as a command. Length and checksum are added by SendString8000, so the
// input must contain the bare command only.
NTSTATUS VELDDrvDevice_GVL::Transmit(kernel::Request& r)
{
    const uint32_t n = r.InputLength();
    if (n < 1 || n > kMaxString || r.OutputLength() != 0)
        return Invalid(r, __LINE__);
    const uint8_t* p = r.OriginalInput();
    const NTSTATUS status = Send(std::vector<uint8_t>(p, p + n));
    if (!NT_SUCCESS(status))
        return Failed(r, status, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// Sends the caller's bytes as a request and returns the answer's data without length and checksum.
// An answer longer than the output buffer fails the request; a shorter one is reported with its
// real length.
NTSTATUS VELDDrvDevice_GVL::Receive(kernel::Request& r)
{
    const uint32_t n = r.InputLength();
    const uint32_t m = r.OutputLength();
    if (n < 1 || n > kMaxString || m < 1)
        return Invalid(r, __LINE__);
    Entry request(communicationData_);
    Entry reply(communicationData_);
    if (!request.get() || !reply.get())
        return Failed(r, STATUS_INSUFFICIENT_RESOURCES, __LINE__);
    std::memcpy(request.get(), r.OriginalInput(), n);
    // The length byte allows at most 255 - 2 = 253 data bytes, so in practice the caller's buffer
    // size is the limit that matters.
    const int length = ReceiveString8000(request.get(), n, reply.get(), std::min<uint32_t>(m, 258));
    if (length < 0)
        return Failed(r, STATUS_UNSUCCESSFUL, __LINE__);
    std::memcpy(r.SystemBuffer(), reply.get(), static_cast<size_t>(length));
    r.SetInformation(static_cast<uint32_t>(length));
    return PassDown(r);
}

// Loads the axis table into the controller: first the count, then one command per entry with its
// index and value. The loop ends at the first failure, which leaves the entries sent so far in
// place. No travel is started here.
NTSTATUS VELDDrvDevice_GVL::AxisProfile(kernel::Request& r, int axis)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* p = r.OriginalInput();
    const uint32_t n = U32(p, 16);
    // The table holds 1024 values: a longer one is refused before anything is sent.
    if (n > kMaxRamp)
        return Invalid(r, __LINE__);
    // Byte 9 marks a stop request, as in Move, so a stop does not load a table even if a count is
    // given.
    if (n != 0 && p[9] == 0) {
        auto length = Cmd(axis == 0 ? "Xr" : "Zr");
        Be16(length, n);
        NTSTATUS status = Send(length);
        for (uint32_t i = 0; i < n && NT_SUCCESS(status); ++i) {
            auto value = Cmd(axis == 0 ? "Xs" : "Zs");
            Be16(value, i);
            // Entry i is a 16-bit number at offset 20 + 2i, for example entry 3 at offset 26.
            Be16(value, win32::ReadLittleEndian<uint16_t>(p + 20 + 2 * i));
            status = Send(value);
        }
        if (!NT_SUCCESS(status))
            return Failed(r, status, __LINE__);
    }
    r.SetInformation(4);
    return PassDown(r);
}

// Fills the position and the moving byte; bytes 4 to 7, which ReadStatus takes as limits, are not
// written here. An internal failure is completed without an event, because Move reports its own.
NTSTATUS VELDDrvDevice_GVL::AxisStatus(kernel::Request& r, int axis, bool internal)
{
    if (!CheckSizes(r, 0, sizeof(_AxisStatus), __LINE__))
        return r.Status();
    uint8_t a[5];
    const NTSTATUS status = Request(axis == 0 ? "Xm" : "Zm", a, 5);
    if (!NT_SUCCESS(status)) {
        if (internal)
            return r.Complete(status, 0);
        return Failed(r, status, __LINE__);
    }
    uint8_t* out = r.SystemBuffer();
    // The answer is one flag byte followed by the position, most significant byte first.
    PutU32(out, 0, (uint32_t{a[1]} << 24) | (uint32_t{a[2]} << 16) | (uint32_t{a[3]} << 8) | a[4]);
    // Outside callers see moveRunning. Internal ones need bit 1 from the controller: Move sets
    // moveRunning itself, so waiting for that flag to fall would never end its own loop.
    out[8] = internal ? ((a[0] >> 1) & 1) : (axes_[axis].moveRunning.load() != 0 ? 1 : 0);
    r.SetInformation(sizeof(_AxisStatus));
    return PassDown(r);
}

// Fetches the status as a driver request instead of calling Request directly, since the limits it
// needs are not part of the controller's answer. The record starts zeroed, so a byte that is not
// filled in reads as no limit or not moving.
bool VELDDrvDevice_GVL::ReadStatus(int axis, Status& status)
{
    uint8_t record[sizeof(_AxisStatus)] = {};
    uint32_t returned = 0;
    const NTSTATUS s = CallDriverWait(this, axis == 0 ? IOCTL_GET_AXIS_X_STATUS : IOCTL_GET_AXIS_Z_STATUS, nullptr,
                                      0, record, sizeof record, true, &returned);
    if (!NT_SUCCESS(s))
        return false;
    status.position = static_cast<int32_t>(U32(record, 0));
    for (int k = 0; k < 4; ++k)
        status.limits[k] = record[4 + k] != 0;
    status.moving = record[8] != 0;
    return true;
}

// Runs one move from start to rest and answers with the distance left to the target. A plain move
// travels to the target and fails at any limit; a reference run travels until a limit of its
// direction and then backs off. A request with byte 9 set only stops the running move. The request
// is held until the axis has stopped, so this call can last many minutes.
NTSTATUS VELDDrvDevice_GVL::Move(kernel::Request& r, int axis)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    AxisState& state = axes_[axis];
    const uint8_t* in = r.OriginalInput();
    const uint32_t target = U32(in, 0);
    const uint32_t direction = U32(in, 4);
    const bool reference = in[10] != 0;
    const Timeout axisTimeout = Timeout::RelativeMs(kAxisTimeoutMs);

    if (in[9] != 0) {
        // A stop: the running move reads the flag at its next poll; the request returns once it
        // has ended.
        InterlockedExchange(state.stop, 1);
        // Getting the semaphore shows that the move has ended; it is given back at once because
        // the stop itself moves nothing.
        if (state.semaphore.Wait(axisTimeout) == STATUS_SUCCESS)
            state.semaphore.Release();
        r.SetInformation(4);
        return PassDown(r);
    }

    Entry first(communicationData_);
    Entry second(communicationData_);
    if (!first.get() || !second.get())
        return FailRequest(r, STATUS_INSUFFICIENT_RESOURCES, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
    if (state.semaphore.Wait(axisTimeout) != STATUS_SUCCESS)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_AXIS_MOVING, __LINE__);
    bool held = true;
    // Runs on every return from here on, so no exit can leave the axis locked. held tells whether
    // this call owns the semaphore at that moment.
    struct Cleanup {
        AxisState& state;
        bool& held;
        ~Cleanup()
        {
            // Cleared before the semaphore is released; the other way round it could wipe out the
            // flag a waiting move has just set.
            InterlockedExchange(state.moveRunning, 0);
            if (held)
                state.semaphore.Release();
        }
    } cleanup{state, held};

    const char* statusCommand = axis == 0 ? "Xm" : "Zm";
    const char* moveCommand = axis == 0 ? "Hp" : "Ro";
    const char* stopCommand = axis == 0 ? "Xt" : "Zt";
    auto linkFailed = [&](int line) { return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_CALLING_IOCTL, line); };

    // Cleared only once the semaphore is owned. Clearing it earlier would erase a stop meant for
    // the move still running, while not clearing it would let an old stop end this one.
    InterlockedExchange(state.stop, 0);
    Status status;
    if (!ReadStatus(axis, status))
        return linkFailed(__LINE__);
    if (status.moving) {
        VTrace("Error " + kClass + "Move(): Error because axis is moving although it should not do that!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_AXIS_MOVING, __LINE__);
    }
    InterlockedExchange(state.moveRunning, 1);
    uint32_t moveTarget = target;
    bool atLimit = false;
    // A plain move does not start while any limit is active, whatever its direction.
    if (!reference) {
        if (AnyLimit(status.limits))
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SWITCH_OR_SENSOR, __LINE__);
    } else {
        // The largest value serves as target so that the limit, not the position, ends the run. If
        // that limit is already active, the travel is skipped and the back-off follows directly.
        moveTarget = 0xFFFFFFFFu;
        atLimit = DirectionLimit(status.limits, direction);
    }

    bool stopped = false;
    if (!atLimit) {
        uint8_t a[5];
        if (!NT_SUCCESS(Request(statusCommand, a, 5)))
            return linkFailed(__LINE__);
        // Taken before the move command, because a later change of bit 0 is the sign that the
        // controller has started.
        const uint8_t startBit = a[0] & 1;
        auto move = Cmd(moveCommand);
        Be32(move, moveTarget);
        if (!NT_SUCCESS(Send(move)))
            return linkFailed(__LINE__);
        state.startTimer.Set(Timeout::RelativeMs(kStartMs));
        // Right after the command the axis may still report rest, which the loop below would take
        // for the end of the move. So this waits for the start bit to change, for at most two
        // seconds; running out of time is not an error. A target of 0 skips the wait.
        while (moveTarget != 0 && !state.startTimer.Expired()) {
            if (!NT_SUCCESS(Request(statusCommand, a, 5)))
                return linkFailed(__LINE__);
            if ((a[0] & 1) != startBit)
                break;
        }

        bool failed = false;
        state.moveTimer.Set(axisTimeout);
        // The order of the tests decides the outcome: a limit outranks a stop request, and both
        // outrank rest. Thus a plain move that hits a limit fails even if a stop came at the same
        // time.
        for (;;) {
            if (!ReadStatus(axis, status))
                return linkFailed(__LINE__);
            if (!reference && AnyLimit(status.limits)) {
                failed = true;
                break;
            }
            // For a reference run the limit is the goal, so the loop ends without failure.
            if (reference && DirectionLimit(status.limits, direction))
                break;
            if (state.stop.load() != 0) {
                stopped = true;
                break;
            }
            if (!status.moving)
                break;
            // An axis that never reports rest would keep this loop (and the axis semaphore)
            // forever: the move timer bounds it.
            if (state.moveTimer.Expired()) {
                failed = true;
                break;
            }
            DelayExecution(Timeout::RelativeMs(kPollMs));
        }
        // Sent however the loop ended, also before a failure is reported, so that the axis is not
        // left travelling.
        if (!NT_SUCCESS(Send(Cmd(stopCommand))))
            return linkFailed(__LINE__);
        // A fresh time limit for the run-down. If it expires, the loop just ends and the check for
        // a moving axis further down reports the failure.
        state.moveTimer.Set(axisTimeout);
        for (;;) {
            if (!ReadStatus(axis, status))
                return linkFailed(__LINE__);
            if (!status.moving || state.moveTimer.Expired())
                break;
            DelayExecution(Timeout::RelativeMs(kPollMs));
        }
        if (failed)
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_AXIS_TIMEOUT, __LINE__);
    }

    // Backs off only from a limit of the run's own direction, and not after a stop, which must not
    // set the axis in motion again.
    if (reference && !stopped && DirectionLimit(status.limits, direction)) {
        // The back-off reaches this axis's move again through the base device: the semaphore is
        // given up while it runs, so that it does not wait for its own caller.
        Entry entry(axisParams_);
        if (!entry.get())
            return FailRequest(r, STATUS_INSUFFICIENT_RESOURCES, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
        _AxisParams backOff;
        // The back-off carries the caller's real target and the opposite direction: a run in
        // direction 0 is followed by one in direction 1.
        backOff.target = target;
        backOff.direction = direction == 0 ? 1 : 0;
        backOff.referenceRun = 1;
        backOff.singleStep = 1;
        codec::Encode(backOff, entry.get());
        uint8_t answer[4] = {};
        uint32_t returned = 0;
        // Set before the release, so that a return while the semaphore is not owned, such as the
        // failed wait below, does not release it a second time.
        held = false;
        state.semaphore.Release();
        const NTSTATUS s = CallDriverWait(this, axis == 0 ? IOCTL_SET_AXIS_X_PARAMS : IOCTL_SET_AXIS_Z_PARAMS,
                                          entry.get(), sizeof(_AxisParams), answer, sizeof answer, false, &returned);
        // Taken again before the result of the back-off is examined, so that the remaining steps
        // and the cleanup run with the axis owned.
        if (state.semaphore.Wait(axisTimeout) != STATUS_SUCCESS)
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_AXIS_MOVING, __LINE__);
        held = true;
        if (!NT_SUCCESS(s))
            return FailRequest(r, s, EVENT_ERROR_CALLING_IOCTL, __LINE__);
    }

    // Read afresh, since the back-off may have moved the axis and changed its limits after the
    // last query.
    if (!ReadStatus(axis, status))
        return linkFailed(__LINE__);
    // A limit or a moving axis here is a failed move: it is reported as one, not as a success
    // that carries no answer.
    if (AnyLimit(status.limits))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SWITCH_OR_SENSOR, __LINE__);
    if (status.moving)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_AXIS_MOVING, __LINE__);
    // Every successful run ends by sending the move command once more with value 0. The position
    // used for the answer was read before this.
    auto clear = Cmd(moveCommand);
    Be32(clear, 0);
    if (!NT_SUCCESS(Send(clear)))
        return linkFailed(__LINE__);
    // The difference is taken modulo 2^32: target 1000 at position 990 gives 10, and at position
    // 1005 gives 0xFFFFFFFB, which is -5 as a signed number. After a stop it tells how far the
    // move still had to go.
    PutU32(r.SystemBuffer(), 0, target - static_cast<uint32_t>(status.position));
    r.SetInformation(4);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_GVL::OnStartDevice(kernel::Request& r) { return StartPortsAndPassDown(r, ports_); }

NTSTATUS VELDDrvDevice_GVL::OnStopDevice(kernel::Request& r) { return CleanupPortsAndPassDown(r, ports_); }

// A device that is stopped and then removed runs the same cleanup twice, so the helper has to
// accept ports that are already cleaned up.
NTSTATUS VELDDrvDevice_GVL::OnRemoveDevice(kernel::Request& r) { return CleanupPortsAndPassDown(r, ports_); }

}  // namespace velddrv
