/*
 * Turns a requested pulse count into five register words and writes them to the generator, and
 * adds the accepted range to hardware information requests. A pulse request is range-checked
 * first, then computed and written under a semaphore that admits one request at a time, and only
 * then passed down. The port table is set up at start and cleaned up at stop and remove.
 */
#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr NTSTATUS kMembersNotInitialized = Status(0xC0000287);
constexpr uint32_t kEventSemaphoreTimeout = 0xE0070052;
constexpr uint32_t kBaseRate = 640000;

}  // namespace

// pulses must not be zero; SetPulses ensures this with its range check. For 7000, q is 91 with
// 3000 left over. The loop then finds 214, which takes off 2990, and 63701, which takes off the
// last 10, so the slots become 0, 214, 63701 and the remainder is 0.
IpgDividers ComputeIpgDividers(uint32_t pulses)
{
    IpgDividers result;
    uint32_t n = kBaseRate;
    result.q = n / pulses;
    uint32_t r = n % pulses;
    std::vector<uint32_t> dividers;
    while (r != 0 && dividers.size() < 3) {
        uint32_t d = n / r;
        if (d == 0)
            d = 1;
        // Rounding d down can make n / d larger than r, and the unsigned r would then wrap. With n
        // = 640000 and r = 3000, d = 213 would take off 3004, so 214 is used.
        if (n / d > r)
            ++d;
        // r has to be reduced before n, because both lines need the same n / d. The difference n -
        // r thus stays at q * pulses.
        r -= n / d;
        n -= n / d;
        dividers.push_back(d);
    }
    result.remainder = r;
    // Right-aligned: the last divider found always sits in slot 2.
    const size_t first = 3 - dividers.size();
    for (size_t i = 0; i < dividers.size(); ++i)
        result.slots[first + i] = dividers[i];
    auto negated = [](uint32_t s) { return static_cast<uint16_t>(s == 0 ? 0 : (0x10000u - (s & 0xFFFF)) & 0xFFFF); };
    const auto& s = result.slots;
    result.data[0] = negated(s[0]);
    result.data[1] = negated(s[1]);
    result.data[2] = negated(s[2]);
    uint16_t high = 0;
    // Slot 2 is filled whenever any slot is, so zero here means that no correction is needed. Its
    // value can exceed 16 bits, so bits 16 to 19 of its negative go into this word beside the
    // three in-use flags: 640 gives 0xFD80 in data[2] and 0x4F here.
    if (s[2] != 0) {
        high = static_cast<uint16_t>(((0x100000u - s[2]) >> 16) & 0xF);
        if (s[0] != 0)
            high |= 0x10;
        if (s[1] != 0)
            high |= 0x20;
        high |= 0x40;
    }
    result.data[3] = high;
    const uint32_t main = 0x10000u - result.q;
    // The high byte takes bits 0 to 7 of the negated q and the low byte bits 1 to 8: q = 213 gives
    // 0xFF2B and so 0x2B95.
    result.data[4] = static_cast<uint16_t>(((main & 0xFF) << 8) | ((main >> 1) & 0xFF));
    return result;
}

VELDDrvDevice_IPG::VELDDrvDevice_IPG(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_IPG", physical, boardNumber, busInterface, key)
{
    ports_ = {
        {"m_IoPortIPG_R_IPGSTROBE", &m_IoPortIPG_R_IPGSTROBE, 0x0300, false, false},
        {"m_IoPortIPG_W_IPGBASE", &m_IoPortIPG_W_IPGBASE, 0x0300, false, false},
        {"m_IoPortIPG_W_IPGDATA", &m_IoPortIPG_W_IPGDATA, 0x0700, false, false},
    };
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    semaphore_ = CreateSemaphore(1, 1, "VELDDrvDevice_IPG semaphore");
    if (!semaphore_) {
        m_ConstructorStatus = kMembersNotInitialized;
        VTraceStatus("Error VELDDrvDevice_IPG::VELDDrvDevice_IPG(constructor): Members not initialized properly!",
                     m_ConstructorStatus);
    }
}

NTSTATUS VELDDrvDevice_IPG::DeviceControl(Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_GET_HARDWARE_INFO:
        if (!CheckSizes(r, 0, sizeof(_HardwareInfo), __LINE__))
            return r.Status();
        win32::WriteLittleEndian<uint32_t>(r.SystemBuffer() + 30, kIpgLowestPulses);
        win32::WriteLittleEndian<uint32_t>(r.SystemBuffer() + 34, kIpgHighestPulses);
        r.SetInformation(sizeof(_HardwareInfo));
        return PassDown(r);
    case IOCTL_SET_IPG_ENCODER_PULSES:
        if (!CheckSizes(r, sizeof(_IPGAndEncoderPulses), 0, __LINE__))
            return r.Status();
        return SetPulses(r);
    default: return PassDown(r);
    }
}

NTSTATUS VELDDrvDevice_IPG::SetPulses(Request& r)
{
    const uint32_t pulses = win32::ReadLittleEndian<uint32_t>(r.OriginalInput());
    if (pulses < kIpgLowestPulses || pulses > kIpgHighestPulses)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    if (semaphore_->Wait(Timeout::Infinite()) != STATUS_SUCCESS)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventSemaphoreTimeout, __LINE__);
    VTrace("VELDDrvDevice_IPG::IOCTL_SET_IPG_ENCODER_PULSES_Handler(): Pulses: " + std::to_string(pulses));
    Program(pulses);
    semaphore_->Release();
    r.SetInformation(0);
    return PassDown(r);
}

void VELDDrvDevice_IPG::Program(uint32_t pulses)
{
    const IpgDividers dividers = ComputeIpgDividers(pulses);
    // Each select must be written before its data word; SetPulses holds the semaphore so that two
    // requests cannot mix their pairs.
    for (uint16_t select = 0; select < dividers.data.size(); ++select) {
        m_IoPortIPG_W_IPGBASE.outw(select);
        m_IoPortIPG_W_IPGDATA.outw(dividers.data[select]);
    }
}

NTSTATUS VELDDrvDevice_IPG::OnStartDevice(Request& r) { return StartPortsAndPassDown(r, ports_); }

NTSTATUS VELDDrvDevice_IPG::OnStopDevice(Request& r) { return CleanupPortsAndPassDown(r, ports_); }

NTSTATUS VELDDrvDevice_IPG::OnRemoveDevice(Request& r) { return CleanupPortsAndPassDown(r, ports_); }

}  // namespace velddrv
