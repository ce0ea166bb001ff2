// The control protocol between user mode and a board's device stack: the device interface class,
// the I/O control codes, the id enumerations, the event ids, and the records the codes carry.
//
// Records are packed and pointer-free; their sizes are fixed by the protocol and asserted. All
// integers are little-endian. Default member initialisers give each record's protocol defaults.
// A record crosses a buffer only through its codec (Decode/Encode below, on the byte-order
// helpers), never by casting the buffer. Shared by the driver and its co-installer; header-only
// and stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/com/Guid.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

// {813149B3-4494-45BB-9630-3FE6B7ED59E3}
DEFINE_GUID_TEXT(GUID_VELDDRV_INTERFACE, "813149B3-4494-45BB-9630-3FE6B7ED59E3");

// Device type 0x8000, buffered, any access: 0x80000000 | (function << 2).
constexpr uint32_t VelddrvCode(uint32_t function) { return 0x80000000u | (function << 2); }

// Each literal equals VelddrvCode of its function number: 0x80002004 is 0x80000000 | (0x801 << 2),
// and the next code is function 0x802. The two low bits are zero for buffered transfer and bits 14
// and 15 are zero for any access. Both sides of the interface must agree on these numbers, so an
// existing value must not be reused for another request.
inline constexpr uint32_t IOCTL_RESET = 0x80002004;
inline constexpr uint32_t IOCTL_SET_ERROR = 0x80002008;
inline constexpr uint32_t IOCTL_SET_OPERATING_HOURS = 0x8000200C;
inline constexpr uint32_t IOCTL_GET_OPERATING_HOURS = 0x80002010;
inline constexpr uint32_t IOCTL_SET_HARDWARE_INFO = 0x80002014;
inline constexpr uint32_t IOCTL_GET_HARDWARE_INFO = 0x80002018;
inline constexpr uint32_t IOCTL_GET_HARDWARE_STATUS = 0x8000201C;
inline constexpr uint32_t IOCTL_SET_DIGITAL_OUTPUT = 0x80002020;
inline constexpr uint32_t IOCTL_GET_DIGITAL_INPUT = 0x80002024;
inline constexpr uint32_t IOCTL_SET_ANALOG_OUTPUT = 0x80002028;
inline constexpr uint32_t IOCTL_GET_ANALOG_INPUT = 0x8000202C;
inline constexpr uint32_t IOCTL_SET_IPG_ENCODER_PULSES = 0x80002030;
inline constexpr uint32_t IOCTL_GET_IPG_ENCODER_PULSES = 0x80002034;
inline constexpr uint32_t IOCTL_GET_SYNC_IMPULSE = 0x80002038;
inline constexpr uint32_t IOCTL_SET_HEARTBEAT = 0x8000203C;
// Functions are numbered in blocks that start at 0x801, 0x901, 0xA01, 0xB01, 0xC01 and 0xF01; this
// code is 0x901, since 0x2404 >> 2 is 0x901. A new code should take a free number within its
// block.
inline constexpr uint32_t IOCTL_SET_OUTPUT_PARAMS = 0x80002404;
inline constexpr uint32_t IOCTL_GET_OUTPUT_STATUS = 0x80002408;
inline constexpr uint32_t IOCTL_SET_OKS_PARAMS = 0x8000240C;
inline constexpr uint32_t IOCTL_SET_SIMMER_PARAMS = 0x80002410;
inline constexpr uint32_t IOCTL_SET_AXIS_X_PARAMS = 0x80002804;
inline constexpr uint32_t IOCTL_GET_AXIS_X_STATUS = 0x80002808;
inline constexpr uint32_t IOCTL_SET_AXIS_Y_PARAMS = 0x8000280C;
inline constexpr uint32_t IOCTL_GET_AXIS_Y_STATUS = 0x80002810;
inline constexpr uint32_t IOCTL_SET_AXIS_Z_PARAMS = 0x80002814;
inline constexpr uint32_t IOCTL_GET_AXIS_Z_STATUS = 0x80002818;
inline constexpr uint32_t IOCTL_GET_FIXING_SYSTEM_ID = 0x80002C04;
inline constexpr uint32_t IOCTL_SET_SUCTION_VALUE = 0x80003004;
inline constexpr uint32_t IOCTL_GET_SUCTION_VALUE = 0x80003008;
inline constexpr uint32_t IOCTL_SET_PULSE_EXPLICIT = 0x8000300C;
inline constexpr uint32_t IOCTL_SET_SHUTTER_OPEN = 0x80003010;
inline constexpr uint32_t IOCTL_SET_COVER_LOCK = 0x80003014;
inline constexpr uint32_t IOCTL_SET_CHANNEL_PARAMS = 0x80003018;
inline constexpr uint32_t IOCTL_GET_CHANNEL_STATUS = 0x8000301C;
// The block steps from 0x8000301C straight to 0x80003024, leaving function 0xC08 without a name,
// so the codes of a block cannot be walked as a consecutive range.
inline constexpr uint32_t IOCTL_SET_BLOWUP_VALUE = 0x80003024;
inline constexpr uint32_t IOCTL_READ_PORT = 0x80003C04;
inline constexpr uint32_t IOCTL_WRITE_PORT = 0x80003C08;
inline constexpr uint32_t IOCTL_TRANSMIT_COMMAND = 0x80003C0C;
inline constexpr uint32_t IOCTL_RECEIVE_COMMAND = 0x80003C10;
inline constexpr uint32_t IOCTL_FLASH_HARDWARE = 0x80003C14;
inline constexpr uint32_t IOCTL_STORE_NONVOLATILE = 0x80003C18;
inline constexpr uint32_t IOCTL_RESTORE_NONVOLATILE = 0x80003C1C;

// `DeviceMask` bits, one per unit.
enum DeviceMask : uint32_t {
    // Each value is a single bit, so units combine by OR: RXA and YKF together give 0x10 | 0x80 =
    // 0x90. A mask travels in _HardwareInfo at offset 12.
    DeviceMask_PZJ = 0x01,
    DeviceMask_IPG = 0x02,
    DeviceMask_QDX = 0x04,
    DeviceMask_GVL = 0x08,
    DeviceMask_RXA = 0x10,
    DeviceMask_TQD = 0x20,
    DeviceMask_PZE = 0x40,
    DeviceMask_YKF = 0x80,
    // This is the ninth bit and does not fit a byte, so a mask must be kept in a wider type or
    // this unit is lost from it.
    DeviceMask_COM = 0x100,
};

// Event-log message ids used by the base device and the frame (the whole table is in
// VELDDrvMessages.cpp).
inline constexpr uint32_t EVENT_INFO_INITIALIZED_IRQ = 0x6007004E;
// The ids follow the NTSTATUS layout. The leading 0xE sets both severity bits (error) and the
// customer bit, where the 0x6 of the id above means informational with the customer bit; 0x007 is
// the facility, and the low 16 bits number the message. The severity is therefore part of the id
// and cannot be changed without changing the id.
inline constexpr uint32_t EVENT_ERROR_INITIALIZING_PORT = 0xE0070001;
inline constexpr uint32_t EVENT_ERROR_TREATING_IOCTL = 0xE0070002;
inline constexpr uint32_t EVENT_ERROR_CALLING_IOCTL = 0xE0070003;
inline constexpr uint32_t EVENT_ERROR_ALLOCATING_MEMORY = 0xE0070004;
inline constexpr uint32_t EVENT_ERROR_INVALID_ARGUMENTS = 0xE0070005;
inline constexpr uint32_t EVENT_ERROR_READING_WRITING_PORT = 0xE0070043;

enum _EDeviceTypeID : uint32_t {
    // The values run from 0 to 5 in this order, and 0 is also the default of
    // _HardwareInfo::deviceType, so a record nobody has filled reads as undefined. New types
    // belong at the end to keep the existing numbers.
    DeviceTypeID_Undefined, DeviceTypeID_Tandrel, DeviceTypeID_ecoKOR, DeviceTypeID_miraKOR,
    DeviceTypeID_Belvan, DeviceTypeID_rotaKOR,
};
enum _EIPGPrescalerID : uint32_t {
    // Default takes 0, so every numbered member is one higher than its name: IPGPrescalerID_0 is 1
    // and IPGPrescalerID_7 is 8. Converting between the two needs that offset of one.
    IPGPrescalerID_Default, IPGPrescalerID_0, IPGPrescalerID_1, IPGPrescalerID_2, IPGPrescalerID_3,
    IPGPrescalerID_4, IPGPrescalerID_5, IPGPrescalerID_6, IPGPrescalerID_7,
};
enum _EAnalogOutputID : uint32_t {
    // The ids run on across the units: QDX has 1 to 8, RXA 9 and 10, GVL 11 to 18. Zero names no
    // output, so a default _AnalogOutput addresses nothing.
    AnalogOutputID_QDX_AN0 = 1, AnalogOutputID_QDX_AN1, AnalogOutputID_QDX_AN2, AnalogOutputID_QDX_AN3,
    AnalogOutputID_QDX_AN4, AnalogOutputID_QDX_AN5, AnalogOutputID_QDX_AN6, AnalogOutputID_QDX_AN7,
    AnalogOutputID_RXA_DAC0, AnalogOutputID_RXA_DAC1,
    AnalogOutputID_GVL_DAC0, AnalogOutputID_GVL_DAC1, AnalogOutputID_GVL_DAC2, AnalogOutputID_GVL_DAC3,
    AnalogOutputID_GVL_DAC4, AnalogOutputID_GVL_DAC5, AnalogOutputID_GVL_DAC6, AnalogOutputID_GVL_DAC7,
};
enum _EAnalogInputID : uint32_t {
    // Inputs take 20 to 25, clear of the outputs' 1 to 18, so an analog id alone tells its
    // direction. The digital ids reuse these numbers and need their own enumeration to be read.
    AnalogInputID_GVL_AN0 = 20, AnalogInputID_GVL_AN1, AnalogInputID_GVL_AN2, AnalogInputID_GVL_AN3,
    AnalogInputID_GVL_AN4, AnalogInputID_GVL_AN5,
};
enum _EDigitalOutputID : uint32_t {
    // RXA holds 1 to 8, QDX 9 to 15 and GVL 16 to 39, so GVL line n has the id 16 + n. Inserting a
    // member in the middle would renumber all that follow.
    DigitalOutputID_RXA_OKOUT1 = 1, DigitalOutputID_RXA_OKOUT2, DigitalOutputID_RXA_OKOUT3, DigitalOutputID_RXA_OKOUT4,
    DigitalOutputID_RXA_RELAIS1, DigitalOutputID_RXA_RELAIS2, DigitalOutputID_RXA_RELAIS3, DigitalOutputID_RXA_RELAIS4,
    DigitalOutputID_QDX_PL_SC, DigitalOutputID_QDX_TAKT1, DigitalOutputID_QDX_TAKT2, DigitalOutputID_QDX_DIRECTION1,
    DigitalOutputID_QDX_DIRECTION2, DigitalOutputID_QDX_SWITCHUPDOWN1, DigitalOutputID_QDX_SWITCHUPDOWN2,
    DigitalOutputID_GVL_0, DigitalOutputID_GVL_1, DigitalOutputID_GVL_2, DigitalOutputID_GVL_3, DigitalOutputID_GVL_4,
    DigitalOutputID_GVL_5, DigitalOutputID_GVL_6, DigitalOutputID_GVL_7, DigitalOutputID_GVL_8, DigitalOutputID_GVL_9,
    DigitalOutputID_GVL_10, DigitalOutputID_GVL_11, DigitalOutputID_GVL_12, DigitalOutputID_GVL_13,
    DigitalOutputID_GVL_14, DigitalOutputID_GVL_15, DigitalOutputID_GVL_16, DigitalOutputID_GVL_17,
    DigitalOutputID_GVL_18, DigitalOutputID_GVL_19, DigitalOutputID_GVL_20, DigitalOutputID_GVL_21,
    DigitalOutputID_GVL_22, DigitalOutputID_GVL_23,
};
// Pins the end of the implicit count: an output added or dropped above shifts the last id and
// stops the build here.
static_assert(DigitalOutputID_GVL_23 == 39);
enum _EDigitalInputID : uint32_t {
    // The digital inputs start above the last digital output, with 40 left free, so the two ranges
    // do not overlap. QDX takes 41 to 72 and RXA 73 to 80.
    DigitalInputID_QDX_SPEEDSOLL = 41, DigitalInputID_QDX_FAHR, DigitalInputID_QDX_BREMS, DigitalInputID_QDX_SPEEDMIND,
    DigitalInputID_QDX_STOP, DigitalInputID_QDX_ACTIME, DigitalInputID_QDX_CSEDIR, DigitalInputID_QDX_CSETAKT,
    DigitalInputID_QDX_F_BR, DigitalInputID_QDX_SPEEDSTOP, DigitalInputID_QDX_RESET, DigitalInputID_QDX_IENCA,
    DigitalInputID_QDX_PLL0, DigitalInputID_QDX_FAHR2, DigitalInputID_QDX_Reftest, DigitalInputID_QDX_NTC,
    DigitalInputID_QDX_PLN_SC, DigitalInputID_QDX_End1L, DigitalInputID_QDX_End1R, DigitalInputID_QDX_End2L,
    DigitalInputID_QDX_End2R, DigitalInputID_QDX_Dir1rd, DigitalInputID_QDX_Dir2rd, DigitalInputID_QDX_Takt1,
    DigitalInputID_QDX_LDK3_Focstat, DigitalInputID_QDX_Focstat, DigitalInputID_QDX_Tkt2, DigitalInputID_QDX_Sens1L,
    DigitalInputID_QDX_Sens1R, DigitalInputID_QDX_Sens2L, DigitalInputID_QDX_Sens2R, DigitalInputID_QDX_ACBR,
    DigitalInputID_RXA_FINP0, DigitalInputID_RXA_FINP1, DigitalInputID_RXA_FINP2, DigitalInputID_RXA_FINP3,
    DigitalInputID_RXA_FINP4, DigitalInputID_RXA_FINP5, DigitalInputID_RXA_FINP6, DigitalInputID_RXA_FINP7,
    DigitalInputID_GVL_0,  // the 24 GVL input lines, 81 to 104
    DigitalInputID_GVL_23 = DigitalInputID_GVL_0 + 23,
};
// Checks the last QDX id and both ends of the GVL range, since members without explicit values
// move together when one is inserted before them.
static_assert(DigitalInputID_QDX_ACBR == 72 && DigitalInputID_GVL_0 == 81 && DigitalInputID_GVL_23 == 104);
enum _EOKSMode : uint32_t {
    // Values count from 0 to 12 in declaration order, not by the digits in the names: the 664 mode
    // is 3 and the 088 mode is 12. A zeroed _OKSParams therefore selects the first digital mode.
    OKSMode_1x16PixelDigital, OKSMode_4x4PixelDigital, OKSMode_1x2PixelAnalog, OKSMode_3x1PixelAnalog664,
    OKSMode_3x1PixelAnalog754, OKSMode_3x1PixelAnalog763, OKSMode_3x1PixelAnalog772, OKSMode_3x1PixelAnalog844,
    OKSMode_3x1PixelAnalog853, OKSMode_3x1PixelAnalog862, OKSMode_3x1PixelAnalog880, OKSMode_3x1PixelAnalog808,
    OKSMode_3x1PixelAnalog088,
};
// Values are 0 to 3; the zero default of _SimmerParams::simmerMode is thus NoSimmer.
enum _ESimmerMode : uint32_t { SimmerMode_NoSimmer, SimmerMode_NoPixel, SimmerMode_HalfPixel, SimmerMode_WholePixel };
// 32-bit enumerations whose members the unit devices define; 0 is real hardware.
using _EHeartBeatID = uint32_t;
using _EFixingSystemID = uint32_t;
using _EEmulationLevel = uint32_t;

#pragma pack(push, 1)

// The six capability bytes push ifyUnitId to offset 26, so it and the fields after it are
// unaligned; without packing the compiler would pad and the 135-byte layout would break. A field
// added anywhere moves the ones behind it and needs new offsets in both codec functions.
struct _HardwareInfo {
    // Starts as all ones, unlike ifyUnitId, which starts at zero; a test for an unfilled id has to
    // use the right value for each.
    uint32_t unitId = 0xFFFFFFFF;       // 0: RXA/TQD unit id
    uint32_t serialNumber = 0;          // 4
    uint32_t deviceType = 0;            // 8: _EDeviceTypeID
    uint32_t deviceMask = 0;            // 12
    uint32_t syncDelayStep = 0;         // 16
    uint8_t capabilities[6] = {};       // 20
    uint32_t ifyUnitId = 0;             // 26
    // The default range is 2500 to 120000 rather than empty, so a record nobody fills still
    // describes a usable pair of limits.
    uint32_t lowestCircumference = 2500;     // 30
    uint32_t highestCircumference = 120000;  // 34
    // Both text fields have a fixed width and are copied as raw bytes. A text that fills its field
    // has no terminator, so readers must stop at 17 and 80 bytes.
    char firmwareRevision[17] = {};     // 38
    char ykfRevision[80] = {};          // 55
};
static_assert(sizeof(_HardwareInfo) == 135);

// The leading byte puts both 32-bit fields at odd offsets, 1 and 5. Natural alignment would make
// this 12 bytes instead of 9.
struct _HardwareStatus {
    uint8_t error = 0;            // 0
    uint32_t errorReport = 0;     // 1
    uint32_t downloadState = 0;   // 5
};
static_assert(sizeof(_HardwareStatus) == 9);

// Five 32-bit values fill bytes 0 to 19, and the ready flag is the single byte at 20.
struct _IPGAndEncoderPulses {
    uint32_t ipgPulses = 0, syncDelay = 0, encoderA = 0, encoderB = 0, prescaler = 0;
    uint8_t ipgReady = 0;
};
static_assert(sizeof(_IPGAndEncoderPulses) == 21);

// Element i of `P` sits at offset 4 * i, so P[4] is at 16 and the three flag bytes follow at 28.
// Reordering the array changes the protocol even though the size check still passes.
struct _OutputParams {
    uint32_t P[7] = {};  // circumference, begin, height, repeat height, sync delay, pulse delay, advance
    uint8_t inverted = 0, reinitialise = 0, waitUntilFinished = 0;
};
static_assert(sizeof(_OutputParams) == 31);

struct _OutputStatus {
    uint8_t parametersInitialised = 0, writeAllowed = 0, lineDecoderReady = 0, pixelDecoderReady = 0,
            outputHeightReached = 0, repeatHeightReached = 0;
    // The default 3 matches neither of the two banks that have a counter here, so an unfilled
    // record does not claim that bank 0 or 1 is current.
    uint32_t currentBank = 3, bank0Counter = 0, bank1Counter = 0;
    uint8_t contiguous = 0;
};
static_assert(sizeof(_OutputStatus) == 19);

// Four 32-bit fields without padding; only their order fixes the protocol, since swapping two
// would leave the size at 16.
struct _OKSParams {
    uint32_t mode = 0, offset = 0, maximumPower = 0, clockDivider = 0;
};
static_assert(sizeof(_OKSParams) == 16);

struct _SimmerParams {
    uint32_t mainFrequency = 0, mainDuty = 0, simmerDelay = 0, simmerFrequency = 0, simmerDuty = 0, simmerMode = 0;
};
static_assert(sizeof(_SimmerParams) == 24);

// The ramp table is carried whole whatever its length field says, so even a simple move takes 20 +
// 2 * 1024 = 2068 bytes.
struct _AxisParams {
    uint32_t target = 0;
    uint32_t direction = 1;
    // `fast` starts at 1 and the other flags at 0, so a default record asks for neither a stop nor
    // a reference run.
    uint8_t fast = 1, stop = 0, referenceRun = 0, singleStep = 0;
    uint32_t speed = 0;
    // Decode takes this value as it stands, so code that walks `ramp` with it has to keep the
    // index below 1024.
    uint32_t rampLength = 0;
    uint16_t ramp[1024] = {};
};
static_assert(sizeof(_AxisParams) == 2068);

// Five flag bytes separate the two 32-bit values and leave `speed` at the odd offset 9.
struct _AxisStatus {
    uint32_t remainingSteps = 0;
    uint8_t switchLeft = 0, switchRight = 0, sensorLeft = 0, sensorRight = 0, moving = 0;
    uint32_t speed = 0;
};
static_assert(sizeof(_AxisStatus) == 13);

struct _ChannelParams {
    uint32_t power = 0;
    uint32_t further[3] = {};
    uint32_t powerIncrement = 0, powerDecrement = 0;
    // The defaults are on and regulated with power 0, so a sender that wants a channel off must
    // clear `on` explicitly.
    uint8_t on = 1, resetRequest = 0, regulated = 1;
};
static_assert(sizeof(_ChannelParams) == 27);

// Nine 32-bit values and three flags give 39 bytes, the record size of the YKF unit's channel
// table: 255 records take 9945 bytes.
struct _ChannelStatus {
    uint32_t power = 0, powerSet = 0, laserSet = 0, aomSet = 0, laserTemperature = 0, aomInflowTemperature = 0,
             aomOutflowTemperature = 0, laserWaterFlow = 1, aomWaterFlow = 1;
    // A default record is off, not stable and in critical error, so a channel without a reading
    // yet does not look healthy.
    uint8_t stable = 0, on = 0, criticalError = 1;
};
static_assert(sizeof(_ChannelStatus) == 39);

// Five bytes, the same size as _DigitalOutput, so a buffer's length cannot tell the two apart; the
// control code has to.
struct _PortWrite {
    uint16_t port = 0, value = 0;
    uint8_t arm = 0;
};
static_assert(sizeof(_PortWrite) == 5);

struct _DigitalOutput {
    uint32_t id = 0;
    uint8_t state = 0;
};
static_assert(sizeof(_DigitalOutput) == 5);

// Both fields are 32 bits wide, so `value` starts at offset 4, where _DigitalOutput has its
// one-byte state.
struct _AnalogOutput {
    uint32_t id = 0, value = 0;
};
static_assert(sizeof(_AnalogOutput) == 8);

#pragma pack(pop)

// Codecs: one pair per record, field by field at the protocol's offsets.
namespace codec {

namespace detail {
// The width written is deduced from the argument: a uint16_t takes two bytes, a uint32_t four.
// Changing a field's type in a record therefore changes how many bytes land in the buffer, and a
// literal passed here would be written as an int.
template <class T>
void Put(uint8_t* p, size_t offset, T v) { win32::WriteLittleEndian<T>(p + offset, v); }
}  // namespace detail

// Reads a field at an offset. A macro, since a reference may not bind to a member of a packed
// record (it may sit at any address); the assignment stores through the member itself.
#define VELDDRV_GET(p, offset, field) \
    ((field) = win32::ReadLittleEndian<std::remove_cvref_t<decltype(field)>>((p) + (offset)))

// No Decode or Encode below takes a length, so the caller must have checked that the buffer holds
// the whole record, 135 bytes here. The last copy starts at 55 and ends exactly there.
inline void Decode(const uint8_t* p, _HardwareInfo& r)
{
    VELDDRV_GET(p, 0, r.unitId); VELDDRV_GET(p, 4, r.serialNumber); VELDDRV_GET(p, 8, r.deviceType); VELDDRV_GET(p, 12, r.deviceMask);
    VELDDRV_GET(p, 16, r.syncDelayStep); std::memcpy(r.capabilities, p + 20, 6); VELDDRV_GET(p, 26, r.ifyUnitId);
    VELDDRV_GET(p, 30, r.lowestCircumference); VELDDRV_GET(p, 34, r.highestCircumference);
    std::memcpy(r.firmwareRevision, p + 38, 17); std::memcpy(r.ykfRevision, p + 55, 80);
}
// Writes every field, defaults included. A mask placed earlier with EncodeDeviceMask is
// overwritten by r.deviceMask, so the full record has to be encoded first or carry the mask
// itself.
inline void Encode(const _HardwareInfo& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.unitId); Put(p, 4, r.serialNumber); Put(p, 8, r.deviceType); Put(p, 12, r.deviceMask);
    Put(p, 16, r.syncDelayStep); std::memcpy(p + 20, r.capabilities, 6); Put(p, 26, r.ifyUnitId);
    Put(p, 30, r.lowestCircumference); Put(p, 34, r.highestCircumference);
    std::memcpy(p + 38, r.firmwareRevision, 17); std::memcpy(p + 55, r.ykfRevision, 80);
}
// The device-mask field alone (what the base device fills).
inline void EncodeDeviceMask(uint32_t mask, uint8_t* p) { detail::Put(p, 12, mask); }

inline void Decode(const uint8_t* p, _HardwareStatus& r)
{
    // Flag bytes are copied unchanged and not reduced to 0 or 1: a 2 in the buffer stays 2. Test
    // flags for non-zero rather than for equality with 1.
    r.error = p[0]; VELDDRV_GET(p, 1, r.errorReport); VELDDRV_GET(p, 5, r.downloadState);
}
inline void Encode(const _HardwareStatus& r, uint8_t* p)
{
    p[0] = r.error; detail::Put(p, 1, r.errorReport); detail::Put(p, 5, r.downloadState);
}

inline void Decode(const uint8_t* p, _IPGAndEncoderPulses& r)
{
    VELDDRV_GET(p, 0, r.ipgPulses); VELDDRV_GET(p, 4, r.syncDelay); VELDDRV_GET(p, 8, r.encoderA); VELDDRV_GET(p, 12, r.encoderB);
    VELDDRV_GET(p, 16, r.prescaler); r.ipgReady = p[20];
}
inline void Encode(const _IPGAndEncoderPulses& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.ipgPulses); Put(p, 4, r.syncDelay); Put(p, 8, r.encoderA); Put(p, 12, r.encoderB);
    Put(p, 16, r.prescaler); p[20] = r.ipgReady;
}

inline void Decode(const uint8_t* p, _OutputParams& r)
{
    // The seven values occupy bytes 0 to 27, the last one starting at 24, and the flags continue
    // at 28.
    for (size_t i = 0; i < 7; ++i)
        VELDDRV_GET(p, 4 * i, r.P[i]);
    r.inverted = p[28]; r.reinitialise = p[29]; r.waitUntilFinished = p[30];
}
inline void Encode(const _OutputParams& r, uint8_t* p)
{
    for (size_t i = 0; i < 7; ++i)
        detail::Put(p, 4 * i, r.P[i]);
    p[28] = r.inverted; p[29] = r.reinitialise; p[30] = r.waitUntilFinished;
}

inline void Decode(const uint8_t* p, _OutputStatus& r)
{
    // Six single bytes come first, so the 32-bit values begin at 6, 10 and 14, which only the
    // byte-wise helpers may read on any platform.
    r.parametersInitialised = p[0]; r.writeAllowed = p[1]; r.lineDecoderReady = p[2]; r.pixelDecoderReady = p[3];
    r.outputHeightReached = p[4]; r.repeatHeightReached = p[5];
    VELDDRV_GET(p, 6, r.currentBank); VELDDRV_GET(p, 10, r.bank0Counter); VELDDRV_GET(p, 14, r.bank1Counter);
    r.contiguous = p[18];
}
inline void Encode(const _OutputStatus& r, uint8_t* p)
{
    p[0] = r.parametersInitialised; p[1] = r.writeAllowed; p[2] = r.lineDecoderReady; p[3] = r.pixelDecoderReady;
    p[4] = r.outputHeightReached; p[5] = r.repeatHeightReached;
    detail::Put(p, 6, r.currentBank); detail::Put(p, 10, r.bank0Counter); detail::Put(p, 14, r.bank1Counter);
    p[18] = r.contiguous;
}

inline void Decode(const uint8_t* p, _OKSParams& r)
{
    VELDDRV_GET(p, 0, r.mode); VELDDRV_GET(p, 4, r.offset); VELDDRV_GET(p, 8, r.maximumPower);
    VELDDRV_GET(p, 12, r.clockDivider);
}
inline void Encode(const _OKSParams& r, uint8_t* p)
{
    detail::Put(p, 0, r.mode); detail::Put(p, 4, r.offset); detail::Put(p, 8, r.maximumPower);
    detail::Put(p, 12, r.clockDivider);
}

inline void Decode(const uint8_t* p, _SimmerParams& r)
{
    VELDDRV_GET(p, 0, r.mainFrequency); VELDDRV_GET(p, 4, r.mainDuty); VELDDRV_GET(p, 8, r.simmerDelay); VELDDRV_GET(p, 12, r.simmerFrequency);
    VELDDRV_GET(p, 16, r.simmerDuty); VELDDRV_GET(p, 20, r.simmerMode);
}
inline void Encode(const _SimmerParams& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.mainFrequency); Put(p, 4, r.mainDuty); Put(p, 8, r.simmerDelay); Put(p, 12, r.simmerFrequency);
    Put(p, 16, r.simmerDuty); Put(p, 20, r.simmerMode);
}

inline void Decode(const uint8_t* p, _AxisParams& r)
{
    VELDDRV_GET(p, 0, r.target); VELDDRV_GET(p, 4, r.direction); r.fast = p[8]; r.stop = p[9]; r.referenceRun = p[10];
    r.singleStep = p[11]; VELDDRV_GET(p, 12, r.speed); VELDDRV_GET(p, 16, r.rampLength);
    // The last entry is read from 20 + 2 * 1023 = 2066, so the buffer must hold all 2068 bytes
    // even when rampLength is zero.
    for (size_t i = 0; i < 1024; ++i)
        VELDDRV_GET(p, 20 + 2 * i, r.ramp[i]);
}
inline void Encode(const _AxisParams& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.target); Put(p, 4, r.direction); p[8] = r.fast; p[9] = r.stop; p[10] = r.referenceRun;
    p[11] = r.singleStep; Put(p, 12, r.speed); Put(p, 16, r.rampLength);
    // All 1024 entries are written, unused ones as well, so nothing from the buffer's earlier
    // content remains within the record.
    for (size_t i = 0; i < 1024; ++i)
        Put(p, 20 + 2 * i, r.ramp[i]);
}

inline void Decode(const uint8_t* p, _AxisStatus& r)
{
    VELDDRV_GET(p, 0, r.remainingSteps); r.switchLeft = p[4]; r.switchRight = p[5]; r.sensorLeft = p[6];
    r.sensorRight = p[7]; r.moving = p[8]; VELDDRV_GET(p, 9, r.speed);
}
inline void Encode(const _AxisStatus& r, uint8_t* p)
{
    detail::Put(p, 0, r.remainingSteps); p[4] = r.switchLeft; p[5] = r.switchRight; p[6] = r.sensorLeft;
    p[7] = r.sensorRight; p[8] = r.moving; detail::Put(p, 9, r.speed);
}

inline void Decode(const uint8_t* p, _ChannelParams& r)
{
    // The three elements of `further` sit between `power` and the increments, at 4, 8 and 12; the
    // flags start at 24.
    VELDDRV_GET(p, 0, r.power); VELDDRV_GET(p, 4, r.further[0]); VELDDRV_GET(p, 8, r.further[1]); VELDDRV_GET(p, 12, r.further[2]);
    VELDDRV_GET(p, 16, r.powerIncrement); VELDDRV_GET(p, 20, r.powerDecrement); r.on = p[24]; r.resetRequest = p[25];
    r.regulated = p[26];
}
inline void Encode(const _ChannelParams& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.power); Put(p, 4, r.further[0]); Put(p, 8, r.further[1]); Put(p, 12, r.further[2]);
    Put(p, 16, r.powerIncrement); Put(p, 20, r.powerDecrement); p[24] = r.on; p[25] = r.resetRequest;
    p[26] = r.regulated;
}

inline void Decode(const uint8_t* p, _ChannelStatus& r)
{
    // The nine values lie at multiples of four up to 32 and the flags at 36 to 38, matching the
    // record's declaration order.
    VELDDRV_GET(p, 0, r.power); VELDDRV_GET(p, 4, r.powerSet); VELDDRV_GET(p, 8, r.laserSet); VELDDRV_GET(p, 12, r.aomSet);
    VELDDRV_GET(p, 16, r.laserTemperature); VELDDRV_GET(p, 20, r.aomInflowTemperature); VELDDRV_GET(p, 24, r.aomOutflowTemperature);
    VELDDRV_GET(p, 28, r.laserWaterFlow); VELDDRV_GET(p, 32, r.aomWaterFlow); r.stable = p[36]; r.on = p[37];
    r.criticalError = p[38];
}
inline void Encode(const _ChannelStatus& r, uint8_t* p)
{
    using detail::Put;
    Put(p, 0, r.power); Put(p, 4, r.powerSet); Put(p, 8, r.laserSet); Put(p, 12, r.aomSet);
    Put(p, 16, r.laserTemperature); Put(p, 20, r.aomInflowTemperature); Put(p, 24, r.aomOutflowTemperature);
    Put(p, 28, r.laserWaterFlow); Put(p, 32, r.aomWaterFlow); p[36] = r.stable; p[37] = r.on;
    p[38] = r.criticalError;
}

inline void Decode(const uint8_t* p, _PortWrite& r)
{
    // Two 16-bit fields, so the value starts at 2 and the arm byte at 4.
    VELDDRV_GET(p, 0, r.port); VELDDRV_GET(p, 2, r.value); r.arm = p[4];
}
inline void Encode(const _PortWrite& r, uint8_t* p)
{
    detail::Put(p, 0, r.port); detail::Put(p, 2, r.value); p[4] = r.arm;
}

inline void Decode(const uint8_t* p, _DigitalOutput& r) { VELDDRV_GET(p, 0, r.id); r.state = p[4]; }
inline void Encode(const _DigitalOutput& r, uint8_t* p) { detail::Put(p, 0, r.id); p[4] = r.state; }

inline void Decode(const uint8_t* p, _AnalogOutput& r) { VELDDRV_GET(p, 0, r.id); VELDDRV_GET(p, 4, r.value); }
inline void Encode(const _AnalogOutput& r, uint8_t* p) { detail::Put(p, 0, r.id); detail::Put(p, 4, r.value); }

// Port read: u16 port in, u16 value out; 32-bit answers of the set-axis requests and the like.
inline uint16_t DecodeU16(const uint8_t* p) { return win32::ReadLittleEndian<uint16_t>(p); }
// These plain-integer forms write exactly two or four bytes and leave the rest of the buffer
// alone; the caller reports the matching length.
inline void EncodeU16(uint16_t v, uint8_t* p) { win32::WriteLittleEndian<uint16_t>(p, v); }
inline uint32_t DecodeU32(const uint8_t* p) { return win32::ReadLittleEndian<uint32_t>(p); }
inline void EncodeU32(uint32_t v, uint8_t* p) { win32::WriteLittleEndian<uint32_t>(p, v); }

}  // namespace codec

}  // namespace velddrv
