// CVELDDriver: the board class over the VELDDRV_* functions, with its emulation levels.
#include "Driver/VELDDrvCoInstaller/VELDDriver.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/detail/Requests.h"
#include "platform/win32/Clock.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

using namespace velddrv;

namespace {

// Wraps one board behind methods that either call the driver or pretend to. Level 0 works on the
// real device; any other level keeps the handle closed. Most methods check their arguments first,
// at every level, then succeed at once when emulating, or else pass the call on with the open
// handle. A few go through EmulateWithWait instead, where level 2 also sleeps for a set time and
// higher levels report failure. The card number is remembered across closing and emulation, so the
// same board can be opened again.
constexpr _EEmulationLevel kWaiting = 2;

// The hardware's time for a write of `byteCount` bytes: 220 ns a word and 1 µs besides, in whole
// milliseconds. Computed in 64 bits: the word count times 220 passes 32 bits near 39 MB.
DWORD WriteMilliseconds(DWORD byteCount)
{
    // 1,000,000 bytes are 500,000 words, so 110,001,000 ns and a result of 110 ms. The division
    // rounds down: 9,000 bytes need 991,000 ns and give 0, which means no wait.
    const uint64_t nanoseconds = uint64_t{byteCount / 2} * 220 + 1000;
    return static_cast<DWORD>(nanoseconds / 1000 / 1000);
}

// A percent the board takes in tenths. A negative or non-finite percent has no defined
// conversion to an integer, so it is refused with the values above 100.
bool Tenths(double percent, DWORD& tenths)
{
    if (!std::isfinite(percent) || percent < 0.0 || percent > 100.0)
        return false;
    // Digits past the tenth are cut off, not rounded: 12.34 becomes 123, and 100 becomes 1000, the
    // largest result.
    tenths = static_cast<DWORD>(percent * 10.0);
    return true;
}

bool Refuse()
{
    // Sets the last error, so a refused argument can be told from other failures through
    // GetLastError.
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

CVELDDriver::CVELDDriver() : CVELDDriver(0) {}

CVELDDriver::CVELDDriver(_EEmulationLevel level) : m_emulation(level), m_device(INVALID_HANDLE_VALUE), m_card(0) {}

CVELDDriver::~CVELDDriver() { Close(); }

bool CVELDDriver::SetEmulation(_EEmulationLevel level)
{
    const _EEmulationLevel previous = m_emulation;
    bool ok = true;
    // The new level is stored even when this close fails; the failure shows only in the return
    // value.
    if (level != 0)
        ok = Close();
    m_emulation = level;
    // Leaving emulation opens the remembered card again. The level must be stored first, because
    // Open returns early while emulating. Going from 0 to 0 opens nothing.
    if (previous != 0 && level == 0)
        ok = Open(m_card);
    return ok;
}

// An emulated board counts as open even if Open was never called.
bool CVELDDriver::IsOpen() const { return Emulating() || m_device != INVALID_HANDLE_VALUE; }

bool CVELDDriver::InstallDriver(HWND window, LPCSTR path, _EDeviceTypeID deviceType, int* result)
{
    return VELDDRV_InstallDriver(window, path, deviceType, result) != FALSE;
}

DWORD CVELDDriver::GetNumberOfCards() { return VELDDRV_GetNumberOfCards(); }

bool CVELDDriver::Restart(DWORD card) { return VELDDRV_Restart(card) != FALSE; }

bool CVELDDriver::Open(DWORD card)
{
    // Opening the card that is already open keeps its handle; another card closes the old one
    // first.
    if (m_device != INVALID_HANDLE_VALUE) {
        if (card == m_card)
            return true;
        if (!Close())
            return false;
    }
    // Remembered before the emulation test and before the open is tried, so SetEmulation(0) and
    // Restart() use this card even when no device was opened.
    m_card = card;
    if (Emulating())
        return true;
    m_device = VELDDRV_Open(card);
    return m_device != INVALID_HANDLE_VALUE;
}

bool CVELDDriver::Restart()
{
    // The board is restarted with this object's handle closed, and the handle stays closed: Open
    // must be called again before further use.
    Close();
    if (Emulating())
        return true;
    return VELDDRV_Restart(m_card) != FALSE;
}

bool CVELDDriver::Close()
{
    if (m_device == INVALID_HANDLE_VALUE)
        return true;
    const bool ok = VELDDRV_Close(m_device) != FALSE;
    // The handle is forgotten even when the close failed, so it is never closed twice. Closing a
    // closed board succeeds.
    m_device = INVALID_HANDLE_VALUE;
    return ok;
}

// Returns whether the call was emulated; the outcome to report is in `result`. Level 1 succeeds at
// once, level 2 succeeds after the wait, and level 3 fails at once. At level 0 `result` is left
// alone and the caller goes on to the driver.
bool CVELDDriver::EmulateWithWait(DWORD milliseconds, bool& result) const
{
    if (!Emulating())
        return false;
    result = m_emulation <= kWaiting;
    if (m_emulation == kWaiting && milliseconds)
        Sleep(milliseconds);
    return true;
}

// The pattern of the methods without a wait: any emulation level gives success and the driver is
// not called, so the levels above 2 do not fail here.
bool CVELDDriver::Reset() { return Emulating() || VELDDRV_Reset(m_device); }

bool CVELDDriver::SetHeartBeat(_EHeartBeatID id) { return Emulating() || VELDDRV_SetHeartBeat(m_device, id); }

bool CVELDDriver::SetOutputParams(const _OutputParams* params)
{
    // Tested before the emulation, so a null pointer is refused at every level; the other methods
    // that take pointers keep the same order.
    if (!params)
        return Refuse();
    bool result = false;
    if (EmulateWithWait(33, result))
        return result;
    return VELDDRV_SetOutputParams(m_device, params);
}

bool CVELDDriver::Write(const WORD* words, DWORD byteCount)
{
    // The size is in bytes, two for each word, and not a count of words.
    if (!words || byteCount == 0)
        return Refuse();
    bool result = false;
    if (EmulateWithWait(WriteMilliseconds(byteCount), result))
        return result;
    return VELDDRV_Write(m_device, words, byteCount);
}

bool CVELDDriver::SetAxisXParams(const _AxisParams* params, DWORD* position)
{
    if (!params || !position)
        return Refuse();
    bool result = false;
    // Stands in for the time of an axis move. `position` is not written when emulated, so the
    // caller should give it a value beforehand.
    if (EmulateWithWait(1500, result))
        return result;
    return VELDDRV_SetAxisXParams(m_device, params, position);
}

bool CVELDDriver::SetAxisZParams(const _AxisParams* params, DWORD* position)
{
    if (!params || !position)
        return Refuse();
    bool result = false;
    if (EmulateWithWait(1500, result))
        return result;
    return VELDDRV_SetAxisZParams(m_device, params, position);
}

bool CVELDDriver::GetAxisXStatus(_AxisStatus* status)
{
    if (!status)
        return Refuse();
    // When emulated the call succeeds without touching the record; this holds for the other
    // queries too.
    return Emulating() || VELDDRV_GetAxisXStatus(m_device, status);
}

bool CVELDDriver::GetAxisZStatus(_AxisStatus* status)
{
    if (!status)
        return Refuse();
    return Emulating() || VELDDRV_GetAxisZStatus(m_device, status);
}

bool CVELDDriver::SetPulseExplicit(bool pulse) { return Emulating() || VELDDRV_SetPulseExplicit(m_device, pulse); }

bool CVELDDriver::SetAnalogOutput(_EAnalogOutputID id, DWORD value)
{
    // The range is 0 to 1000 inclusive, checked when emulating as well.
    if (value > 1000)
        return Refuse();
    return Emulating() || VELDDRV_SetAnalogOutput(m_device, id, value);
}

bool CVELDDriver::SetDigitalOutput(_EDigitalOutputID id, bool state)
{
    return Emulating() || VELDDRV_SetDigitalOutput(m_device, id, state);
}

bool CVELDDriver::SetIPGAndEncoderPulses(const _IPGAndEncoderPulses* pulses)
{
    // Zero IPG pulses are refused here before the driver is asked, as the "Drum" tab does with its
    // input.
    if (!pulses || pulses->ipgPulses == 0)
        return Refuse();
    return Emulating() || VELDDRV_SetIPGAndEncoderPulses(m_device, pulses);
}

bool CVELDDriver::GetIPGAndEncoderPulses(_IPGAndEncoderPulses* pulses)
{
    if (!pulses)
        return Refuse();
    return Emulating() || VELDDRV_GetIPGAndEncoderPulses(m_device, pulses);
}

bool CVELDDriver::GetSyncImpulse(BYTE* impulse)
{
    if (!impulse)
        return Refuse();
    bool result = false;
    if (EmulateWithWait(600, result))
        return result;
    return VELDDRV_GetSyncImpulse(m_device, impulse);
}

bool CVELDDriver::SetSimmerParams(const _SimmerParams* params)
{
    if (!params)
        return Refuse();
    return Emulating() || VELDDRV_SetSimmerParams(m_device, params);
}

bool CVELDDriver::SetError(bool flag) { return Emulating() || VELDDRV_SetError(m_device, flag); }

bool CVELDDriver::SetOperatingHours(DWORD hours) { return Emulating() || VELDDRV_SetOperatingHours(m_device, hours); }

bool CVELDDriver::GetOperatingHours(DWORD* hours)
{
    if (!hours)
        return Refuse();
    return Emulating() || VELDDRV_GetOperatingHours(m_device, hours);
}

bool CVELDDriver::SetHardwareInfo(const _HardwareInfo* info)
{
    if (!info)
        return Refuse();
    return Emulating() || VELDDRV_SetHardwareInfo(m_device, info);
}

bool CVELDDriver::GetHardwareInfo(_HardwareInfo* info)
{
    if (!info)
        return Refuse();
    return Emulating() || VELDDRV_GetHardwareInfo(m_device, info);
}

bool CVELDDriver::GetHardwareStatus(_HardwareStatus* status)
{
    if (!status)
        return Refuse();
    return Emulating() || VELDDRV_GetHardwareStatus(m_device, status);
}

bool CVELDDriver::GetAnalogInput(_EAnalogInputID id, DWORD* value)
{
    if (!value)
        return Refuse();
    return Emulating() || VELDDRV_GetAnalogInput(m_device, id, value);
}

bool CVELDDriver::GetDigitalInput(const _EDigitalInputID* ids, BOOL* states, DWORD count)
{
    // One count covers both arrays, so each must hold at least that many entries.
    if (!ids || !states || count == 0)
        return Refuse();
    return Emulating() || VELDDRV_GetDigitalInput(m_device, ids, states, count);
}

bool CVELDDriver::GetOutputStatus(_OutputStatus* status)
{
    if (!status)
        return Refuse();
    return Emulating() || VELDDRV_GetOutputStatus(m_device, status);
}

bool CVELDDriver::SetOKSParams(const _OKSParams* params, DWORD count)
{
    if (!params || count == 0)
        return Refuse();
    return Emulating() || VELDDRV_SetOKSParams(m_device, params, count);
}

bool CVELDDriver::SetChannelParams(const _ChannelParams* params, DWORD count)
{
    if (!params || count == 0)
        return Refuse();
    bool result = false;
    // Waits 50 ms at level 2 whatever the count; GetChannelStatus waits 1 ms.
    if (EmulateWithWait(50, result))
        return result;
    return VELDDRV_SetChannelParams(m_device, params, count);
}

bool CVELDDriver::GetChannelStatus(_ChannelStatus* status, DWORD count)
{
    if (!status || count == 0)
        return Refuse();
    bool result = false;
    if (EmulateWithWait(1, result))
        return result;
    return VELDDRV_GetChannelStatus(m_device, status, count);
}

bool CVELDDriver::SetShutterOpen(bool open) { return Emulating() || VELDDRV_SetShutterOpen(m_device, open); }

bool CVELDDriver::SetCoverLock(bool lock)
{
    return Emulating() || detail::SendFlag(m_device, IOCTL_SET_COVER_LOCK, lock);
}

bool CVELDDriver::GetFixingSystemID(_EFixingSystemID* id)
{
    if (!id)
        return Refuse();
    return Emulating() || VELDDRV_GetFixingSystemID(m_device, id);
}

bool CVELDDriver::SendTenths(DWORD code, double percent)
{
    DWORD tenths = 0;
    // The percent is checked before the emulation test, so 100.1 or a NaN is refused at every
    // level. 45.5 is sent as 455.
    if (!Tenths(percent, tenths))
        return Refuse();
    return Emulating() || detail::SendU32(m_device, code, tenths);
}

bool CVELDDriver::SetBlowupValue(double percent) { return SendTenths(IOCTL_SET_BLOWUP_VALUE, percent); }

bool CVELDDriver::SetSuctionValue(double percent) { return SendTenths(IOCTL_SET_SUCTION_VALUE, percent); }

bool CVELDDriver::GetSuctionValue(double* percent)
{
    if (!percent)
        return Refuse();
    if (Emulating())
        return true;
    // The board answers in tenths: 255 becomes 25.5. The caller's value is written only after a
    // successful read.
    DWORD tenths = 0;
    if (!detail::ReceiveU32(m_device, IOCTL_GET_SUCTION_VALUE, &tenths))
        return false;
    *percent = tenths * 0.1;
    return true;
}

bool CVELDDriver::SetDrumSpeedPercent(double percent)
{
    DWORD tenths = 0;
    if (!Tenths(percent, tenths))
        return Refuse();
    if (Emulating())
        return true;
    // The drum is driven as axis Y, with its speed in tenths of a percent. The rest of the record
    // keeps its initial values.
    _AxisParams params;
    params.speed = tenths;
    return VELDDRV_SetAxisYParams(m_device, &params);
}

bool CVELDDriver::GetDrumSpeed(double* speed)
{
    if (!speed)
        return Refuse();
    if (Emulating())
        return true;
    // The speed is handed on as the board reports it, without the factor of ten that
    // SetDrumSpeedPercent applies.
    _AxisStatus status;
    if (!VELDDRV_GetAxisYStatus(m_device, &status))
        return false;
    *speed = static_cast<double>(status.speed);
    return true;
}

bool CVELDDriver::ReadPort(WORD port, WORD* value)
{
    // Port 0 is refused in all three port methods, also when emulating.
    if (port == 0 || !value)
        return Refuse();
    return Emulating() || detail::ReadPort(m_device, port, value);
}

bool CVELDDriver::WritePort(WORD port, WORD value)
{
    if (port == 0)
        return Refuse();
    return Emulating() || detail::WritePort(m_device, port, value);
}

bool CVELDDriver::WritePortBuffer(WORD port, const WORD* words, DWORD count)
{
    if (port == 0 || !words || count == 0)
        return Refuse();
    return Emulating() || detail::WritePortBuffer(m_device, port, words, count);
}

bool CVELDDriver::TransmitCommand(const char* text, DWORD length)
{
    if (!text || length == 0)
        return Refuse();
    return Emulating() || detail::TransmitCommand(m_device, text, length);
}

bool CVELDDriver::ReceiveCommand(const char* text, DWORD length, char* answer, DWORD answerSize, DWORD* answerLength)
{
    if (!text || length == 0 || !answer || answerSize == 0 || !answerLength)
        return Refuse();
    // An emulated command succeeds with neither the answer nor its length written, so a caller
    // that reads them must set both beforehand.
    if (Emulating())
        return true;
    return detail::ReceiveCommand(m_device, text, length, answer, answerSize, answerLength);
}
