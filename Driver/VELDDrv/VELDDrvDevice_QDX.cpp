/*
 * Drives the two stepper axes, the analog and digital outputs and the inputs of the unit, passing
 * handled requests on down the stack unless they fail. An axis move takes two requests: the
 * external one sets the direction and loads the ramp, and the internal one with the same code
 * makes the steps. Output words are kept in shadows, and one mutex guards shadows, ramps and port
 * access. A move holds that mutex from first to last step, so a stop reaches it through an atomic
 * flag instead.
 */
#include "Driver/VELDDrv/VELDDrvDevice_QDX.h"

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr uint32_t kEventSwitchOrSensor = 0xE0070008;
// The leading hex digit A carries warning severity, where the E of the other codes means error;
// Readiness logs this one and carries on.
constexpr uint32_t kEventWarningSensorTouched = 0xA0070058;
constexpr uint32_t kEventReferenceVoltage = 0xE007003E;
constexpr uint32_t kEventNtc = 0xE007003F;

constexpr uint16_t kWord1Sync = 1u << 12;
constexpr uint16_t kWord1Reference = 1u << 14;
constexpr uint16_t kWord1Ntc = 1u << 15;

// Per axis: the input bits of word 2 and the mask bits, in the order switch left, switch right,
// sensor left, sensor right; the step bit of word B, the direction and switch bits of word C.
struct AxisBits {
    uint16_t input[4];
    uint32_t mask[4];
    uint16_t step, direction, switchUpDown;
};
constexpr AxisBits kAxisBits[2] = {
    {{1u << 1, 1u << 2, 1u << 11, 1u << 12}, {1u << 1, 1u << 3, 1u << 0, 1u << 2}, 1u << 0, 1u << 0, 1u << 1},
    {{1u << 3, 1u << 4, 1u << 13, 1u << 14}, {1u << 5, 1u << 7, 1u << 4, 1u << 6}, 1u << 4, 1u << 4, 1u << 5},
};

// Offsets into _AxisParams.
constexpr uint32_t kAxisSteps = 0, kAxisDirection = 4, kAxisStop = 9, kAxisMode = 10, kAxisAct = 11,
                   kAxisSpeed = 12, kAxisRampLength = 16, kAxisRamp = 20;

// Holds the mutex for a scope, so that the early returns and breaks inside locked blocks release
// it too.
class DeviceLock {
public:
    explicit DeviceLock(Mutex& m) : m_(m) { m_.Wait(); }
    ~DeviceLock() { m_.Release(); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    Mutex& m_;
};

uint32_t U32(const uint8_t* p, uint32_t offset) { return win32::ReadLittleEndian<uint32_t>(p + offset); }

}  // namespace

// Picks the four inputs of one axis out of word 2 and applies the two masks, whose bit positions
// differ from those of the word: the left sensor of axis 0 is bit 11 in the word but bit 0 in the
// masks.
VELDDrvDevice_QDX::AxisInputs VELDDrvDevice_QDX::Axis(uint16_t word2, int axis, uint32_t invertMask,
                                                     uint32_t disableMask)
{
    const AxisBits& bits = kAxisBits[axis];
    bool level[4];
    for (int k = 0; k < 4; ++k) {
        bool on = (word2 & bits.input[k]) != 0;
        if (invertMask & bits.mask[k])
            on = !on;
        // Disabling comes after inverting, so that a disabled input reads as off whatever the
        // other mask says. In the reverse order, an input set in both masks would read as
        // permanently on.
        if (disableMask & bits.mask[k])
            on = false;
        level[k] = on;
    }
    return {level[0], level[1], level[2], level[3]};
}

VELDDrvDevice_QDX::VELDDrvDevice_QDX(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_QDX", physical, boardNumber, busInterface, key)
{
    // Several offsets appear twice, once for a write port and once for a read port: 0x4300 serves
    // both WRDA0 and RDAN.
    ports_ = {
        {"m_IoPortQDX_W_WRDA0", &m_IoPortQDX_W_WRDA0, 0x4300, false, false},
        {"m_IoPortQDX_W_WRDA1", &m_IoPortQDX_W_WRDA1, 0x4700, false, false},
        {"m_IoPortQDX_W_WRDA2", &m_IoPortQDX_W_WRDA2, 0x4B00, false, false},
        {"m_IoPortQDX_W_WRDA3", &m_IoPortQDX_W_WRDA3, 0x4F00, false, false},
        {"m_IoPortQDX_W_PL_SC", &m_IoPortQDX_W_PL_SC, 0x5300, false, false},
        {"m_IoPortQDX_W_CSETKT", &m_IoPortQDX_W_CSETKT, 0x5700, false, false},
        {"m_IoPortQDX_W_CSEDIR", &m_IoPortQDX_W_CSEDIR, 0x5F00, false, false},
        {"m_IoPortQDX_R_RDAN", &m_IoPortQDX_R_RDAN, 0x4300, false, false},
        {"m_IoPortQDX_R_RDDC", &m_IoPortQDX_R_RDDC, 0x5300, false, false},
        {"m_IoPortQDX_R_CLRSTEPCNTA", &m_IoPortQDX_R_CLRSTEPCNTA, 0x4B00, false, false},
        {"m_IoPortQDX_R_CLRSTEPCNTB", &m_IoPortQDX_R_CLRSTEPCNTB, 0x4F00, false, false},
        {"m_IoPortQDX_R_RDSTEPCNTALW", &m_IoPortQDX_R_RDSTEPCNTALW, 0x4700, false, false},
        {"m_IoPortQDX_R_RDSTEPCNTAHW", &m_IoPortQDX_R_RDSTEPCNTAHW, 0x5700, false, false},
        {"m_IoPortQDX_R_RDSTEPCNTBLW", &m_IoPortQDX_R_RDSTEPCNTBLW, 0x5B00, false, false},
        {"m_IoPortQDX_R_RDSTEPCNTBHW", &m_IoPortQDX_R_RDSTEPCNTBHW, 0x5F00, false, false},
    };
    // Gives every entry a defined delay, so that a move made before any ramp was loaded still
    // finds a value at index 0.
    for (AxisState& axis : axes_)
        axis.ramp.fill(kQdxDefaultRampValue);
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    // The masks are optional; if a value cannot be read, the member keeps its initial setting.
    uint32_t value = 0;
    if (NT_SUCCESS(Key().QueryValue("InvertSensorsAndSwitchesMask", value)))
        invertMask_ = value;
    value = 0;
    if (NT_SUCCESS(Key().QueryValue("DisableSensorsAndSwitchesMask", value)))
        disableMask_ = value;
}

NTSTATUS VELDDrvDevice_QDX::DeviceControl(Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_SET_ANALOG_OUTPUT: return AnalogOutput(r);
    case IOCTL_SET_DIGITAL_OUTPUT: return DigitalOutput(r);
    case IOCTL_GET_DIGITAL_INPUT: return DigitalInput(r);
    case IOCTL_GET_SYNC_IMPULSE: return SyncImpulse(r);
    case IOCTL_SET_OUTPUT_PARAMS: return Readiness(r);
    case IOCTL_GET_AXIS_X_STATUS: return AxisStatus(r, 0);
    case IOCTL_GET_AXIS_Z_STATUS: return AxisStatus(r, 1);
    case IOCTL_SET_AXIS_X_PARAMS: return PrepareAxis(r, 0);
    case IOCTL_SET_AXIS_Z_PARAMS: return PrepareAxis(r, 1);
    case IOCTL_SET_AXIS_Y_PARAMS: return Drum(r);
    default: return PassDown(r);
    }
}

// Here the axis parameter codes run the move, whereas in DeviceControl they only prepare it or
// request a stop.
NTSTATUS VELDDrvDevice_QDX::InternalDeviceControl(Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_GET_AXIS_X_STATUS: return AxisStatus(r, 0);
    case IOCTL_GET_AXIS_Z_STATUS: return AxisStatus(r, 1);
    case IOCTL_SET_AXIS_X_PARAMS: return MoveAxis(r, 0);
    case IOCTL_SET_AXIS_Z_PARAMS: return MoveAxis(r, 1);
    default: return PassDown(r);
    }
}

// Changes some bits of an output word and leaves its other outputs as they were. Shadow and port
// are updated under one lock, so two callers cannot lose each other's bits. The lock is taken
// here, so PrepareAxis calls this before opening its own locked scopes.
void VELDDrvDevice_QDX::UpdateShadow(uint16_t& shadow, CSmartPort& port, uint16_t clear, uint16_t set)
{
    DeviceLock lock(lock_);
    shadow = static_cast<uint16_t>((shadow & ~clear) | set);
    port.outw(shadow);
}

NTSTATUS VELDDrvDevice_QDX::AnalogOutput(Request& r)
{
    if (!CheckSizes(r, sizeof(_AnalogOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const uint32_t value = U32(r.OriginalInput(), 4);
    if (value > 1000)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // Scales 0 to 1000 onto one byte, rounding down: 500 becomes 127 (0x7F) and 1000 becomes 255.
    const uint16_t raw = static_cast<uint16_t>(value * 255 / 1000);
    CSmartPort* ports[4] = {&m_IoPortQDX_W_WRDA0, &m_IoPortQDX_W_WRDA1, &m_IoPortQDX_W_WRDA2, &m_IoPortQDX_W_WRDA3};
    // Two outputs share each port, AN0 to AN3 in the low bytes and AN4 to AN7 in the high bytes.
    // AN4 at 500 therefore replaces the high byte of WRDA0 with 0x7F and leaves AN0 alone. Other
    // ids change nothing here and are passed down.
    if (id >= AnalogOutputID_QDX_AN0 && id <= AnalogOutputID_QDX_AN3) {
        const uint32_t k = id - AnalogOutputID_QDX_AN0;
        UpdateShadow(analog_[k], *ports[k], 0x00FF, raw);
    } else if (id >= AnalogOutputID_QDX_AN4 && id <= AnalogOutputID_QDX_AN7) {
        const uint32_t k = id - AnalogOutputID_QDX_AN4;
        UpdateShadow(analog_[k], *ports[k], 0xFF00, static_cast<uint16_t>(raw << 8));
    }
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_QDX::DigitalOutput(Request& r)
{
    if (!CheckSizes(r, sizeof(_DigitalOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const bool on = r.OriginalInput()[4] != 0;
    struct Target {
        uint16_t* shadow;
        CSmartPort* port;
        uint16_t bit;
    };
    Target target{nullptr, nullptr, 0};
    switch (id) {
    case DigitalOutputID_QDX_PL_SC: target = {&wordA_, &m_IoPortQDX_W_PL_SC, 1u << 0}; break;
    case DigitalOutputID_QDX_TAKT1: target = {&wordB_, &m_IoPortQDX_W_CSETKT, 1u << 0}; break;
    case DigitalOutputID_QDX_TAKT2: target = {&wordB_, &m_IoPortQDX_W_CSETKT, 1u << 4}; break;
    case DigitalOutputID_QDX_DIRECTION1: target = {&wordC_, &m_IoPortQDX_W_CSEDIR, 1u << 0}; break;
    case DigitalOutputID_QDX_SWITCHUPDOWN1: target = {&wordC_, &m_IoPortQDX_W_CSEDIR, 1u << 1}; break;
    case DigitalOutputID_QDX_DIRECTION2: target = {&wordC_, &m_IoPortQDX_W_CSEDIR, 1u << 4}; break;
    case DigitalOutputID_QDX_SWITCHUPDOWN2: target = {&wordC_, &m_IoPortQDX_W_CSEDIR, 1u << 5}; break;
    default: break;
    }
    // An id that this unit does not own leaves the shadow pointer null, and the request just goes
    // on down.
    if (target.shadow)
        UpdateShadow(*target.shadow, *target.port, target.bit, on ? target.bit : 0);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_QDX::DigitalInput(Request& r)
{
    // n 32-bit ids in, n states out.
    const uint32_t n = r.OutputLength();
    if (n == 0)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    if (!CheckSizes(r, 4 * n, n, __LINE__))
        return r.Status();
    // Both words are read once under the lock, so all states in one answer come from the same
    // reading.
    uint16_t word1 = 0, word2 = 0;
    {
        DeviceLock lock(lock_);
        word1 = m_IoPortQDX_R_RDAN.inw();
        word2 = m_IoPortQDX_R_RDDC.inw();
    }
    // The ids come from the caller's unchanged input: a unit above may already have written its
    // states over the id bytes of the shared buffer.
    const uint8_t* ids = r.OriginalInput();
    uint8_t* out = r.SystemBuffer();
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t id = U32(ids, 4 * j);
        // Bytes for ids outside this unit's range are left untouched, which preserves what another
        // unit wrote there.
        if (id < DigitalInputID_QDX_SPEEDSOLL || id > DigitalInputID_QDX_ACBR)
            continue;
        const uint32_t k = id - DigitalInputID_QDX_SPEEDSOLL;
        // The ids run on across both words: k = 12 is bit 12 of word 1, and k = 20 is bit 4 of
        // word 2.
        out[j] = k < 16 ? ((word1 >> k) & 1) : ((word2 >> (k - 16)) & 1);
    }
    r.SetInformation(n);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_QDX::SyncImpulse(Request& r)
{
    if (!CheckSizes(r, 0, 1, __LINE__))
        return r.Status();
    uint16_t word1 = 0;
    {
        DeviceLock lock(lock_);
        word1 = m_IoPortQDX_R_RDAN.inw();
    }
    r.SystemBuffer()[0] = (word1 & kWord1Sync) ? 1 : 0;
    r.SetInformation(1);
    return PassDown(r);
}

// Takes no lock itself; the caller must hold lock_. With an uninitialised port it returns false
// and leaves inputs unchanged.
bool VELDDrvDevice_QDX::ReadAxis(int axis, AxisInputs& inputs)
{
    if (!m_IoPortQDX_R_RDDC.IsInitialized())
        return false;
    inputs = Axis(m_IoPortQDX_R_RDDC.inw(), axis, invertMask_, disableMask_);
    return true;
}

// Checks that the machine may be used and changes no output. An active input on axis 0 fails the
// request, while one on axis 1 is only logged. After that the reference bit must be set and the
// NTC bit clear, two tests of opposite polarity.
NTSTATUS VELDDrvDevice_QDX::Readiness(Request& r)
{
    if (!CheckSizes(r, sizeof(_OutputParams), 0, __LINE__))
        return r.Status();
    AxisInputs x;
    uint16_t word1 = 0;
    {
        DeviceLock lock(lock_);
        if (!ReadAxis(0, x))
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_CALLING_IOCTL, __LINE__);
        if (x.Any())
            return FailRequest(r, STATUS_UNSUCCESSFUL, kEventSwitchOrSensor, __LINE__);
        if (Axis(m_IoPortQDX_R_RDDC.inw(), 1, invertMask_, disableMask_).Any())
            LOG_ERROR(this, kEventWarningSensorTouched, STATUS_SUCCESS, __FILE__, __LINE__, r.MajorFunction(),
                      r.IoctlCode());
        word1 = m_IoPortQDX_R_RDAN.inw();
    }
    if ((word1 & kWord1Reference) == 0)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventReferenceVoltage, __LINE__);
    if (word1 & kWord1Ntc)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventNtc, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_QDX::AxisStatus(Request& r, int axis)
{
    if (!CheckSizes(r, 0, sizeof(_AxisStatus), __LINE__))
        return r.Status();
    AxisInputs in;
    bool read = false;
    {
        DeviceLock lock(lock_);
        read = ReadAxis(axis, in);
    }
    // A failed read completes the request here, so the lower devices never see it.
    if (!read)
        return r.Complete(STATUS_UNSUCCESSFUL, 0);
    // Only bytes 4 to 7 are filled; the first four bytes of the record are not touched.
    uint8_t* out = r.SystemBuffer();
    out[4] = in.switchLeft;
    out[5] = in.switchRight;
    out[6] = in.sensorLeft;
    out[7] = in.sensorRight;
    r.SetInformation(sizeof(_AxisStatus));
    return PassDown(r);
}

// Readies an axis for a move, or asks a running move to stop. Without the stop byte it sets the
// direction, reads the counter-clear port, waits and loads the ramp; the steps themselves are made
// by MoveAxis.
NTSTATUS VELDDrvDevice_QDX::PrepareAxis(Request& r, int axis)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    const uint32_t length = U32(in, kAxisRampLength);
    // The table holds 1024 values: a longer ramp is refused before anything changes, so that
    // neither the copy nor the move's ramp index can run past its end.
    if (length > kQdxRampEntries)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    const AxisBits& bits = kAxisBits[axis];
    AxisState& state = axes_[axis];
    if (in[kAxisStop] == 0) {
        // A direction of 1 sets the direction bit and any other value clears it; the up/down bit
        // is cleared in both cases.
        const bool forward = U32(in, kAxisDirection) == 1;
        UpdateShadow(wordC_, m_IoPortQDX_W_CSEDIR, static_cast<uint16_t>(bits.switchUpDown | bits.direction),
                     forward ? bits.direction : 0);
        {
            // The value read is discarded; the access to the clear port is what matters.
            DeviceLock lock(lock_);
            (axis == 0 ? m_IoPortQDX_R_CLRSTEPCNTA : m_IoPortQDX_R_CLRSTEPCNTB).inw();
        }
        // The wait is made outside the lock, so other requests can use the ports meanwhile.
        DelayExecution(Timeout::RelativeMs(30));
        // Length 0 keeps the ramp loaded before (a zero-filled record carries no ramp).
        if (length != 0) {
            // The lock keeps the ramp from changing under a running move, which reads it at every
            // step.
            DeviceLock lock(lock_);
            state.rampLength = length;
            for (uint32_t k = 0; k < length; ++k)
                state.ramp[k] = win32::ReadLittleEndian<uint16_t>(in + kAxisRamp + 2 * k);
        }
    } else {
        // Set without taking lock_, because MoveAxis holds that lock for the whole move and a stop
        // waiting for it would come too late.
        state.stopRequested.store(1);
    }
    r.SetInformation(4);
    return PassDown(r);
}

// Steps the axis until an input condition or a stop ends the move, and returns the number of steps
// made. The step count is an upper limit: using it up without such an end counts as a failure, and
// so does a count of 0.
NTSTATUS VELDDrvDevice_QDX::MoveAxis(Request& r, int axis)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    if (in[kAxisAct] == 0 || in[kAxisStop] != 0) {
        r.SetInformation(4);
        return PassDown(r);
    }
    AxisState& state = axes_[axis];
    const uint16_t stepBit = kAxisBits[axis].step;
    // In this mode the axis runs while one of its inputs is active and ends once all are clear;
    // otherwise it runs until one becomes active.
    const bool untilClear = in[kAxisMode] != 0;
    // Cleared before the lock is taken, so a stop that arrives while this move waits for the lock
    // still ends it, with no step made.
    state.stopRequested.store(0);
    const uint32_t steps = U32(in, kAxisSteps);
    uint32_t made = 0;
    bool ended = false;
    bool failedRead = false;
    {
        DeviceLock lock(lock_);
        // The copy stays valid for the whole move, since changes to wordB_ need the lock held
        // here.
        const uint16_t wordB = wordB_;
        uint32_t ri = 0;
        for (uint32_t i = 0; i < steps; ++i) {
            const bool stop = state.stopRequested.load() != 0;
            // ri climbs the ramp one entry per step, holds at the last entry, and descends once no
            // more steps remain than ri. With 10 steps and a ramp length of 4 it runs 1, 2, 3, 3,
            // 3, 3, 3, 2, 1, 0. A stop starts the descent at once.
            if (!stop && ri < steps - i) {
                if (ri + 1 < state.rampLength)
                    ++ri;
            } else if (ri > 0) {
                --ri;
            }
            AxisInputs inputs;
            if (!ReadAxis(axis, inputs)) {
                failedRead = true;
                break;
            }
            // Tested before the step is output, so no further step is made once the end condition
            // holds. A stop takes effect only at ri 0: from ri 3 the axis still makes steps at 2
            // and 1 while it slows down.
            if ((!untilClear && inputs.Any()) || (untilClear && !inputs.Any()) || (ri == 0 && stop)) {
                ended = true;
                break;
            }
            m_IoPortQDX_W_CSETKT.outw(static_cast<uint16_t>(wordB | stepBit));
            const uint16_t value = state.ramp[ri];
            // The table holds the complement of the delay, so larger values mean faster steps:
            // 0xFC17 waits 1000, and 0xFFFF skips the wait.
            if (value != 0xFFFF)
                StallExecution(0xFFFFu - value);
            ++made;
        }
        // Puts the output word back to its shadow state on every way out of the loop.
        m_IoPortQDX_W_CSETKT.outw(wordB);
    }
    // Written before the outcome is checked, so the caller learns the step count after a failed
    // move as well.
    win32::WriteLittleEndian<uint32_t>(r.SystemBuffer(), made);
    if (!ended || failedRead) {
        LOG_ERROR(this, kEventSwitchOrSensor, STATUS_UNSUCCESSFUL, __FILE__, __LINE__, r.MajorFunction(),
                  r.IoctlCode());
        return r.Complete(STATUS_UNSUCCESSFUL, 4);
    }
    r.SetInformation(4);
    return PassDown(r);
}

// Sets the drum speed by issuing a separate analog output request for AN2, so that scaling and
// shadow handling stay in AnalogOutput. The stop byte turns the speed into 0, but only after the
// range check, so a speed above 1000 is refused even with stop set.
NTSTATUS VELDDrvDevice_QDX::Drum(Request& r)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 0, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    uint32_t speed = U32(in, kAxisSpeed);
    if (speed > 1000)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    if (in[kAxisStop] != 0)
        speed = 0;
    uint8_t analog[sizeof(_AnalogOutput)];
    codec::Encode(_AnalogOutput{AnalogOutputID_QDX_AN2, speed}, analog);
    uint32_t returned = 0;
    const NTSTATUS status =
        CallDriverWait(this, IOCTL_SET_ANALOG_OUTPUT, analog, sizeof analog, nullptr, 0, false, &returned);
    // If the inner request fails, its status becomes the result and this request is not passed
    // down.
    if (!NT_SUCCESS(status))
        return r.Complete(status, 0);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_QDX::OnStartDevice(Request& r) { return StartPortsAndPassDown(r, ports_); }

NTSTATUS VELDDrvDevice_QDX::OnStopDevice(Request& r) { return CleanupPortsAndPassDown(r, ports_); }

NTSTATUS VELDDrvDevice_QDX::OnRemoveDevice(Request& r) { return CleanupPortsAndPassDown(r, ports_); }

}  // namespace velddrv
