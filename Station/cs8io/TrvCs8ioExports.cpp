// The TRVCS8IO_ exports but the host hooks: start-up and clean-up, the scan, alignment, light
// source, focus, colour sampling, thresholds, balance and the operator's commands.
#include <cmath>
#include <new>
#include <string_view>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/TrvCs8io.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/trvutils/Trvuti32.h"
#include "platform/win32/crt.h"

using cs8io::State;

namespace {

// The scanning object, or null with error 2110.
CScan* NeedScan()
{
    // Callers that can go on without the object, such as TRVCS8IO_SetLinework and
    // TRVCS8IO_UserAction, read State().scan directly instead, so that its absence records no
    // error there.
    CScan* scan = State().scan;
    if (scan == nullptr)
        CS8IO_RECORD_ERROR(2110);
    return scan;
}

// Returns 1 only when the source, the scan mode and, if a record is given, the focus were set. A
// source other than 1 means the laser diode.
int SwitchLightSource(CScan& scan, WORD source, LONG opticFlag, TRVScanFocusRecord* focus)
{
    const DWORD wanted = source == 1 ? 1 : 0;
    // The black/white alignment belongs to one light source, so a change drops it before the lamps
    // are touched. If clearing it fails, the old source stays current and nothing is stored.
    // Choosing the current source again keeps the alignment.
    if (wanted != scan.m_dwLightSource) {
        scan.m_bAlignmentValid = 0;
        if (TRVDEVIC_ClearBWAbgleich() == 0)
            return 0;
    }
    int result = 1;
    if (source == 1) {
        // The xenon lamp must already burn, as it is only tested here and not switched on.
        // Otherwise error 2112 is recorded and m_dwLightSource keeps its old value.
        if (TRVDEVIC_IsXenonOn() == 1) {
            scan.m_dwLightSource = 1;
            TRVDEVIC_TurnLaserdiodeOn(0);
        } else {
            CS8IO_RECORD_ERROR(2112);
            result = 0;
        }
    } else {
        scan.m_dwLightSource = 0;
        TRVDEVIC_TurnLaserdiodeOn(1);
    }
    if (result == 1) {
        result = TRVDEVIC_SetScanmode(3, scan.m_dwLightSource, static_cast<DWORD>(opticFlag));
        if (result == 1 && focus != nullptr)
            result = scan.SetScanFokus(focus);
    }
    cs8io::HideStatus();
    // Reached after a refused switch too. It stores m_dwLightSource, the source really in use, and
    // not the one asked for.
    HDWSETUP_SetSetupValue(69, static_cast<double>(scan.m_dwLightSource));
    return result;
}

// 'P' and 'S' end the drive the same way.
void HaltDrive(CScan* scan, WORD state)
{
    TRVDEVIC_FilmTakeOff(4);
    TRVDEVIC_MotorOff();
    State().scanState = state;
    // The scan data exist only around a scan, while a stop may come at other times. The speed of 0
    // stands until 'C' has brought the drum up again.
    if (scan != nullptr && scan->m_pScanData != nullptr)
        scan->m_pScanData->wCurrentDrumSpeed = 0;
}

}  // namespace

extern "C" {

TRVCS8IO_API int TRVCS8IO_InitCs8io(TRVScanJobInitRecord* record)
{
    CS8IO_ENTER();
    if (TRVCS8IO_InitCs8ioSoftware(record) == 0)
        return 0;
    return TRVCS8IO_InitCs8ioHardware();
}

TRVCS8IO_API int TRVCS8IO_InitCs8ioSoftware(TRVScanJobInitRecord* record)
{
    CS8IO_ENTER();
    // Checked before the machine is touched, because the callback is copied into the utilities'
    // record further down and must exist by then.
    if (record == nullptr || record->callback == nullptr) {
        TRVERROR_WriteToLOGFile("TRVCS8IO_InitCs8io zero pointer \n ");
        CS8IO_RECORD_ERROR(2110);
        return 0;
    }
    if (TRVDEVIC_InitScanner(record->dwEmulation != 0 ? TRUE : FALSE) == 0)
        return 0;
    TRVERROR_ClearError();
    cs8io::LibraryState& state = State();
    // A repeated start-up keeps the existing scanning object and only gives it the new record.
    if (state.scan == nullptr)
        state.scan = new (std::nothrow) CScan();
    if (state.scan == nullptr) {
        CS8IO_RECORD_ERROR(5);
        return 0;
    }
    state.scan->SetInitData(record);
    // This record lies in the library state and not on the stack, so the address given to
    // TRVUTILS_InitUtils stays good after the return.
    state.utilities.dwEmulation = record->dwEmulation;
    state.utilities.callback = record->callback;
    state.utilities.dwReserved = 0;
    return TRVUTILS_InitUtils(&state.utilities) != 0 ? 1 : 0;
}

TRVCS8IO_API int TRVCS8IO_InitCs8ioHardware()
{
    CS8IO_ENTER();
    return TRVDEVIC_InitHardware();
}

TRVCS8IO_API int TRVCS8IO_ClearCs8io()
{
    CS8IO_ENTER();
    cs8io::LibraryState& state = State();
    delete state.scan;
    // With the pointer back at null, later exports fail with 2110 or do nothing, and a new
    // start-up makes a fresh object.
    state.scan = nullptr;
    TRVUTILS_ClearUtils();
    TRVDEVIC_ClearMaschinenType();
    return 1;
}

TRVCS8IO_API int TRVCS8IO_ScanTheFile(TRVScanParamRecord* params, HTRV output, LONG context, TRVScanFocusRecord* focus)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    // The outcome is read from the error record and not from this call. A stop by the operator
    // therefore gives 0 as well, as long as its error 2002 is still set at the end.
    scan->Scan(params, output, context, focus);
    TRVERROR_WriteToLOGFile("hardware scan-procedure  finished \n");
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

TRVCS8IO_API int TRVCS8IO_StartBWAlignement(LONG opticFlag, TRVScanFocusRecord* focus)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    if (focus == nullptr) {
        TRVERROR_WriteToLOGFile("TRVCS8IO_StartBWAlignement zero pointer \n");
        CS8IO_RECORD_ERROR(2001);
        return 0;
    }
    // The laser diode is lit whichever light source is current; TRVCS8IO_StopBWAlignement turns it
    // off again.
    TRVDEVIC_TurnLaserdiodeOn(1);
    scan->Message(cs8io::kMsgAlignmentBegins, 0);
    const int result = TRVDEVIC_SetScanmode(3, scan->m_dwLightSource, static_cast<DWORD>(opticFlag));
    if (result != 1)
        return result;
    return scan->SetScanFokus(focus);
}

TRVCS8IO_API int TRVCS8IO_StopBWAlignement()
{
    CS8IO_ENTER();
    TRVDEVIC_TurnLaserdiodeOn(0);
    return 1;
}

TRVCS8IO_API int TRVCS8IO_DoSchwarzAbgleich(LONG opticFlag)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    int result = TRVDEVIC_SetScanmode(3, scan->m_dwLightSource, static_cast<DWORD>(opticFlag));
    if (result == 1)
        result = TRVDEVIC_ClearBWAbgleich();
    if (result == 1)
        result = TRVDEVIC_DoSchwarzAbgleich(1);
    // Black alone never makes a valid alignment, even when it worked. The flag is set again by
    // TRVCS8IO_DoWeissAbgleich, so black has to come before white.
    scan->m_bAlignmentValid = 0;
    return result;
}

TRVCS8IO_API int TRVCS8IO_DoWeissAbgleich(LONG /*unused*/)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    const int result = TRVDEVIC_DoWeissAbgleich();
    // Only an alignment that worked is a valid one.
    scan->m_bAlignmentValid = result == 1 ? 1 : 0;
    return result;
}

TRVCS8IO_API int TRVCS8IO_SetLightSource(WORD source, LONG opticFlag, TRVScanFocusRecord* focus)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    TRVERROR_WriteToLOGFile(source == 1 ? "TRVCS8IO_SetLightSource to Xenon \n" : "TRVCS8IO_SetLightSource to Laser \n");
    TRVERROR_ClearError();
    return SwitchLightSource(*scan, source, opticFlag, focus);
}

TRVCS8IO_API WORD TRVCS8IO_GetLightSource()
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    // 0 stands both for the laser diode and for a missing scanning object; only the latter records
    // error 2110.
    return scan == nullptr ? WORD{0} : static_cast<WORD>(scan->m_dwLightSource);
}

TRVCS8IO_API int TRVCS8IO_TurnXenonLightOn(LONG on)
{
    CS8IO_ENTER();
    // The object itself is not used; this only refuses the call before start-up or after clean-up.
    if (NeedScan() == nullptr)
        return 0;
    TRVERROR_ClearError();
    return TRVDEVIC_TurnXenonOn(on);
}

TRVCS8IO_API int TRVCS8IO_SetXenonLight(LONG on) { return TRVCS8IO_TurnXenonLightOn(on); }

TRVCS8IO_API int TRVCS8IO_TurnLaserLightOn(LONG on)
{
    CS8IO_ENTER();
    TRVERROR_ClearError();
    return TRVDEVIC_TurnLaserdiodeOn(on);
}

TRVCS8IO_API int TRVCS8IO_SetLaserLight(LONG on) { return TRVCS8IO_TurnLaserLightOn(on); }

TRVCS8IO_API int TRVCS8IO_IsXenonOn()
{
    CS8IO_ENTER();
    return TRVDEVIC_IsXenonOn();
}

TRVCS8IO_API int TRVCS8IO_FokusTest(TRVScanFocusRecord* focus)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    if (focus == nullptr) {
        TRVERROR_WriteToLOGFile("TRVCS8IO_FokusTest zero pointer \n");
        CS8IO_RECORD_ERROR(2001);
        return 0;
    }
    TRVERROR_ClearError();
    const int result = scan->SetScanFokus(focus);
    // Only a running scan waits here after the focus was set; paused or idle, the call returns at
    // once.
    if (State().scanState == cs8io::kScanning) {
        REALTIME_Delay(1500);
        TRVERROR_WriteToLOGFile("TRVCS8IO_FokusTest Delay ready \n");
    }
    return result;
}

TRVCS8IO_API int TRVCS8IO_SendColorToCallback(LONG context)
{
    CS8IO_ENTER();
    CScan* scan = NeedScan();
    if (scan == nullptr)
        return 0;
    // The context goes into the start-up record first, since the messages sent below hand it back
    // to the application.
    if (scan->m_pInit != nullptr)
        scan->m_pInit->context = context;
    DWORD colour = 0;
    const int result = TRVDEVIC_GetRGBValue(&colour);
    if (result != 1) {
        TRVERROR_WriteToLOGFile("TRVDEVIC_GetRGBValues returned with FALSE \n");
        return result;
    }
    BOOL selected = 0;
    // Only line-work looks at the colour selection; otherwise selected stays 0 and the wait at the
    // end is skipped.
    if (scan->m_bLinework == 1) {
        selected = TRVDEVIC_GetColorselect();
        // One byte more than the length passed on, and zeroed, so that the text stays terminated
        // for the comparison.
        char optic[26] = {};
        HDWSETUP_GetSetupValueEx(12, optic, 25);
        if (std::string_view(optic) == "XYZ")
            ASM_ConvertXYZToRGB(&colour, 1);
    }
    // Under emulation a random colour replaces the value read. Red is the low byte: red 10, green
    // 20 and blue 30 give 0x1E140A.
    if (scan->IsEmulation()) {
        const DWORD red = static_cast<DWORD>(crt::rand() % 256);
        const DWORD green = static_cast<DWORD>(crt::rand() % 256);
        const DWORD blue = static_cast<DWORD>(crt::rand() % 256);
        colour = red | (green << 8) | (blue << 16);
    }
    // Without the xenon lamp only the low byte counts as the sample, so 0x1E140A becomes 0x0A.
    if (scan->m_dwLightSource != 1)
        colour &= 0xFF;
    scan->Message(cs8io::kMsgColour, colour & 0xFFFFFF);
    if (selected == 1) {
        REALTIME_Delay(100);
        scan->MessageDouble(cs8io::kMsgColourSelected, 1.0);
        // Waits until the selection is released, so that one long press is not reported again by
        // the next call.
        while (TRVDEVIC_GetColorselect() == 1)
            REALTIME_Delay(100);
    }
    return result;
}

TRVCS8IO_API int TRVCS8IO_SetLinework(LONG on)
{
    CS8IO_ENTER();
    CScan* scan = State().scan;
    // Without a scanning object there is nothing to switch, which counts as success here.
    if (scan == nullptr)
        return 1;
    scan->m_bLinework = on;
    // Only switching on depends on the alignment; switching off goes straight to the device.
    if (on == 1 && scan->AlignmentCheck() == 0)
        return 0;
    TRVDEVIC_SetLinework(static_cast<DWORD>(on));
    return 1;
}

TRVCS8IO_API void TRVCS8IO_SetTwoLevelThreshold(double threshold)
{
    CS8IO_ENTER();
    CScan* scan = State().scan;
    if (scan == nullptr || scan->m_pScanData == nullptr)
        return;
    // NaN would pass both range comparisons, hence the separate test for a finite value.
    if (!std::isfinite(threshold) || threshold < 0.0 || threshold > 100.0) {
        TRVERROR_WriteToLOGFile("TRVCS8IO_SetTwoLevelThreshold %lf not in range \n", threshold);
        return;
    }
    scan->m_pScanData->dbThreshold = threshold;
    // The scan data keep the exact percentage, but the device gets the percentage of the byte
    // step: a byte of 128 goes out as about 50.2.
    TRVDEVIC_Set2LevelSensitivity(cs8io::ThresholdByte(threshold) * 100.0 / 255.0, 1);
}

TRVCS8IO_API void TRVCS8IO_SetBalanceValues(LONG first, LONG second, LONG third)
{
    CS8IO_ENTER();
    CScan* scan = State().scan;
    // Before start-up the values are dropped without an error, not kept for later.
    if (scan != nullptr)
        scan->SetBalanceValues(first, second, third);
}

TRVCS8IO_API int TRVCS8IO_SetPlotpowerVoltage(double volts)
{
    CS8IO_ENTER();
    return TRVDEVIC_SetPlotPowerVoltage(volts);
}

TRVCS8IO_API int TRVCS8IO_SetVoltageSteps(double value, LONG mode)
{
    CS8IO_ENTER();
    if (mode == 1) {
        TRVDEVIC_NRV_SetLinearSpannung(value);
        return 1;
    }
    // The position must be a whole DWORD, and converting a double outside that range is undefined.
    // So 12.9 gives 12, negative values, NaN and infinity give 0, and finite values too large give
    // 0xFFFFFFFF.
    const double whole = std::isfinite(value) && value > 0.0 ? std::trunc(value) : 0.0;
    return TRVDEVIC_NRV_SetOpticPosition(whole < 4294967295.0 ? static_cast<DWORD>(whole) : 0xFFFFFFFFu);
}

// Moves the scan state: 'C' leads from paused through preparing to scanning, 'P' from scanning to
// paused, and 'S' to stopped from whatever state. Only the low word of the key counts.
TRVCS8IO_API void TRVCS8IO_UserAction(LONG key)
{
    CS8IO_ENTER();
    cs8io::LibraryState& state = State();
    CScan* scan = state.scan;
    const WORD command = static_cast<WORD>(key & 0xFFFF);
    switch (command) {
    case 'C':
        if (state.scanState != cs8io::kPaused)
            return;
        TRVERROR_WriteToLOGFile("CONTINUE \n");
        // A device that is not ready leaves the scan paused, so the operator can try 'C' again.
        // The error is taken out of the record and sent with the message, as one left there would
        // make the whole scan count as failed.
        if (TRVDEVIC_DevReadyValidWhenDrumStand() == 1 && TRVDEVIC_GetDeviceReady() == 0) {
            const DWORD error = TRVERROR_GetLastError();
            TRVERROR_ClearError();
            if (scan != nullptr)
                scan->Message(cs8io::kMsgNotReady, error);
            return;
        }
        state.scanState = cs8io::kPreparing;
        if (scan != nullptr && scan->m_pScanData != nullptr) {
            const WORD speed = scan->DrumSpeed();
            if (TRVDEVIC_StartingUp1(speed, 0) == 1) {
                // The shutter opens only once the drum has come up to speed, and the state turns
                // to scanning after that.
                TRVDEVIC_SetShutterOpen(1);
                state.scanState = cs8io::kScanning;
                scan->m_pScanData->wCurrentDrumSpeed = speed;
            }
        }
        return;
    case 'P':
        if (state.scanState == cs8io::kScanning) {
            TRVERROR_WriteToLOGFile("PAUSE \n");
            HaltDrive(scan, cs8io::kPaused);
        } else if (state.scanState == cs8io::kPreparing) {
            if (TRVERROR_IsError() == 0) {
                CS8IO_RECORD_ERROR(2002);
                TRVERROR_WriteToLOGFile("TRVCS8IO_UserAction 'PAUSE' ; terminated by User \n\n");
            } else {
                TRVERROR_WriteToLOGFile("TRVCS8IO_UserAction 'PAUSE' ; some Error is already setted \n\n");
            }
            HaltDrive(scan, cs8io::kStopped);
        }
        return;
    case 'S':
        // An error already recorded is kept, since it is the first cause; 2002 is recorded only
        // when there is none.
        if (TRVERROR_IsError() == 0) {
            CS8IO_RECORD_ERROR(2002);
            TRVERROR_WriteToLOGFile("TRVCS8IO_UserAction 'STOP' ; terminated by User \n\n");
        } else {
            TRVERROR_WriteToLOGFile("TRVCS8IO_UserAction 'STOP' ; some Error is already setted \n\n");
        }
        // Not tied to a state: the motor is switched off even when no scan is running.
        HaltDrive(scan, cs8io::kStopped);
        return;
    default:
        return;
    }
}

}  // extern "C"
