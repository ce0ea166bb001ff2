/*
 * Keeps the register ports, the stored pulse record and the pulse measurement behind the derived
 * output units. A record arriving by request is copied under the spin lock and then passed down;
 * reprogramming takes a private copy, patches it and sends it with the lock released. The
 * measurement does not take that lock: it polls a status port and gives up when the atomic reset
 * flag is raised.
 */
#include "Driver/VELDDrv/detail/OutputUnitDevice.h"

#include <cstring>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr uint32_t kEventMeasurement = 0xE0070042;
// The limit holds for each of the three phases of MeasureRevolution, so one measurement makes at
// most 30,000,000 reads.
constexpr uint32_t kMeasureReads = 10'000'000;

}  // namespace

OutputUnitDevice::OutputUnitDevice(const char* className, PhysicalDevice& physical, uint32_t boardNumber,
                                   bool busInterface, RegistryKey& key, const PortRow* rows, size_t count,
                                   const int* startOrder, int fastWritePort, bool fastWrites)
    : VELDDrvUnitDevice(className, physical, boardNumber, busInterface, key), rows_(rows),
      ports_(new CSmartPort[count])
{
    // Only the table follows the start order; the port array stays in index order. With an order
    // of {2, 0, 1} the first entry started is port 2, and Port(2) still finds it. The rows are
    // kept by pointer, so they must outlive this object.
    for (size_t i = 0; i < count; ++i) {
        const int index = startOrder ? startOrder[i] : static_cast<int>(i);
        portTable_.push_back({rows[index].member, &ports_[static_cast<size_t>(index)], rows[index].address,
                              fastWrites && index == fastWritePort, false});
    }
}

NTSTATUS OutputUnitDevice::SetIpgRecord(Request& r)
{
    if (!CheckSizes(r, sizeof(_IPGAndEncoderPulses), 0, __LINE__))
        return r.Status();
    {
        SpinLockGuard guard(lock_);
        std::memcpy(ipgRecord_.data(), r.OriginalInput(), ipgRecord_.size());
    }
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS OutputUnitDevice::ProgramIpg(uint32_t pulses)
{
    std::array<uint8_t, 21> record;
    {
        // The lock covers just the copy, because CallDriverWait below can block and a spin lock
        // must not be held across a wait. The patches go into the local copy, leaving the stored
        // record as it was.
        SpinLockGuard guard(lock_);
        record = ipgRecord_;
    }
    win32::WriteLittleEndian<uint32_t>(record.data(), pulses);
    win32::WriteLittleEndian<uint32_t>(record.data() + 16, 0);
    uint32_t returned = 0;
    const NTSTATUS status = CallDriverWait(this, IOCTL_SET_IPG_ENCODER_PULSES, record.data(),
                                           static_cast<uint32_t>(record.size()), nullptr, 0, false, &returned);
    if (!NT_SUCCESS(status))
        LOG_ERROR(this, EVENT_ERROR_CALLING_IOCTL, status, __FILE__, __LINE__);
    return status;
}

NTSTATUS OutputUnitDevice::MeasurePulses(Request& r, int statusPort, const PulseBits& bits)
{
    if (!CheckSizes(r, 0, sizeof(_IPGAndEncoderPulses), __LINE__))
        return r.Status();
    // The order matters: a reset that CheckReset notices here is cleared at once, so only one
    // flagged during the measurement aborts it.
    CheckReset();
    resetPending_ = 0;
    uint8_t* out = r.SystemBuffer();
    std::memset(out, 0, sizeof(_IPGAndEncoderPulses));
    out[20] = (In(statusPort) & bits.ready) ? 1 : 0;
    PulseCounts counts;
    const bool ok = MeasureRevolution([&] { return In(statusPort); }, [this] { return resetPending_.load() != 0; },
                                      bits, kMeasureReads, counts);
    if (!ok) {
        VTrace("Error " + ClassName() + "::IOCTL_GET_IPG_ENCODER_PULSES_Handler(): Error reading ipg and encoder pulses!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventMeasurement, __LINE__);
    }
    // Bytes 4 to 7 and 16 to 19 keep the zeros of the memset; the encoder count is stored twice.
    win32::WriteLittleEndian<uint32_t>(out, counts.laser);
    win32::WriteLittleEndian<uint32_t>(out + 8, counts.encoder);
    win32::WriteLittleEndian<uint32_t>(out + 12, counts.encoder);
    r.SetInformation(sizeof(_IPGAndEncoderPulses));
    return PassDown(r);
}

}  // namespace velddrv
