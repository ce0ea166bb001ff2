// The exports of the store's fixed global entries and of the exposing lists.
#include <cstring>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "platform/helpkit/HelpKit32.h"

namespace {

// Valid indexes are 0 to 9, the same ten rows that the exposing dialog edits.
constexpr int kExposingElements = 10;

// The exposing list's element, read the way the exposing dialog leaves it: the list points at
// the current device's section and re-reads its text, but the element is the one parsed when
// the store object was built.
double ExposingElement(CINIList CSetup::*list, int index, const char* call)
{
    // A wrong index is logged with the export's name and answered with 0, so callers cannot tell
    // it from a stored zero by the result.
    if (index < 0 || index >= kExposingElements) {
        hwconf32::Log(4, "%s: exposing index %d is outside 0 to %d\n", call, index, kExposingElements - 1);
        return 0.0;
    }
    CSetup& store = hwconf32::Store();
    CINIList& entry = store.*list;
    entry.SetSection(store.CurrentDeviceName());
    entry.ReadProfile();
    return *entry.GetAt(index);
}

}  // namespace

extern "C" {

void HDWSETUP_GetDevice(char* buffer, int length)
{
    HWCONF32_ENTER();
    hwconf32::CopyFixed(buffer, length, hwconf32::Store().CurrentDeviceName());
}

void HDWSETUP_GetOpticalDrive(char* buffer, int length)
{
    HWCONF32_ENTER();
    hwconf32::CopyFixed(buffer, length, hwconf32::Store().m_Optical.GetString());
}

void HDWSETUP_GetMOController(char* buffer, int length)
{
    HWCONF32_ENTER();
    hwconf32::CopyFixed(buffer, length, hwconf32::Store().m_Controller.GetString());
}

WORD HDWSETUP_IsNetwork()
{
    HWCONF32_ENTER();
    // The entry is a long, and the cast keeps its low 16 bits.
    return static_cast<WORD>(hwconf32::Store().m_Network.GetLong());
}

WORD HDWSETUP_GetEmulationMode()
{
    HWCONF32_ENTER();
    CSetup& store = hwconf32::Store();
    const WORD mode = static_cast<WORD>(store.m_Emulation.GetLong());
    // The device "Record Station" counts as emulated even when the entry says 0, so
    // HDWSETUP_IsEmulation is TRUE for it as well. Any other mode is passed on unchanged, for that
    // device too.
    if (mode == 0 && std::strcmp(store.CurrentDeviceName(), "Record Station") == 0)
        return 1;
    return mode;
}

BOOL HDWSETUP_IsEmulation()
{
    // HDWSETUP_GetEmulationMode enters the library itself.
    return HDWSETUP_GetEmulationMode() != 0 ? TRUE : FALSE;
}

LONG HDWSETUP_GetRealtimeDelay()
{
    HWCONF32_ENTER();
    CINIData& delay = hwconf32::Store().m_Delay;
    // The entry is read again on each call, so a delay changed in the profile after the store was
    // built is seen; the network and emulation entries above are answered from the store as it
    // stands.
    delay.ReadProfile();
    return delay.GetLong();
}

void HDWSETUP_SetRealtimeDelay(LONG count)
{
    HWCONF32_ENTER();
    CINIData& delay = hwconf32::Store().m_Delay;
    // The store's entry is set first, because WriteEntry is handed that entry and not the number.
    delay.SetLong(count);
    hwconf32::WriteEntry(delay, hwconf32::kSettingsProfile, hwconf32::kGlobalSection, "Delay");
}

WORD HDWSETUP_GetWarningLevel()
{
    HWCONF32_ENTER();
    CINIData& level = hwconf32::Store().m_Level;
    level.ReadProfile();
    return static_cast<WORD>(level.GetLong());
}

double HDWSETUP_GetExposingSpeed(int index)
{
    HWCONF32_ENTER();
    return ExposingElement(&CSetup::m_ExposeSpeedMS, index, "HDWSETUP_GetExposingSpeed");
}

WORD HDWSETUP_GetExposingMoves(int index)
{
    HWCONF32_ENTER();
    // The list holds doubles, so the element is truncated: 12.7 moves are answered as 12. The
    // speed above is returned with its fraction.
    return static_cast<WORD>(
        hwconf32::TruncateToInt(ExposingElement(&CSetup::m_ExposeMoves, index, "HDWSETUP_GetExposingMoves")));
}

WORD HDWSETUP_GetExposingSMFrequence(int index)
{
    HWCONF32_ENTER();
    return static_cast<WORD>(hwconf32::TruncateToInt(
        ExposingElement(&CSetup::m_ExposeSMFrequence, index, "HDWSETUP_GetExposingSMFrequence")));
}

int HDWSETUP_GetExternalRotationAngle()
{
    // HDWSETUP_GetSetupValue enters the library itself.
    return hwconf32::TruncateToInt(HDWSETUP_GetSetupValue(28)) + 90;
}

int HDWSETUP_GetLanguage()
{
    HWCONF32_ENTER();
    CINIData& language = hwconf32::Store().m_Language;
    const int number = language.GetInt();
    // Languages are 0 to 4. A larger number, such as 7, is answered with 0 and also reset in the
    // store's entry; a negative one is answered with 0 but left in the entry.
    if (number > 4)
        language.SetString("0");
    return number >= 0 && number <= 4 ? number : 0;
}

BOOL HDWSETUP_IsMeasureMM()
{
    HWCONF32_ENTER();
    // Exactly 1 means millimetres; any other number gives FALSE. HDWSETUP_IsResolutionMM follows
    // the same rule.
    return hwconf32::Store().m_Measure.GetInt() == 1 ? TRUE : FALSE;
}

BOOL HDWSETUP_IsResolutionMM()
{
    HWCONF32_ENTER();
    return hwconf32::Store().m_Resolution.GetInt() == 1 ? TRUE : FALSE;
}

void HDWSETUP_GetDefaultPath(char* buffer, int length)
{
    HWCONF32_ENTER();
    // Checked before the buffer is cleared, since a negative length would become a huge size in
    // memset.
    if (buffer == nullptr || length <= 0)
        return;
    std::memset(buffer, 0, static_cast<size_t>(length));
    CINIData& path = hwconf32::Store().m_Path;
    path.ReadProfile();
    hwconf32::CopyText(buffer, length, path.GetString());
    // The test is made on the caller's copy, so it judges the very text that is handed out. If the
    // path is not available, the buffer is cleared again so that no tail of the longer path stays
    // behind "C:\".
    if (!HELPER_IsPathAvailable(buffer)) {
        std::memset(buffer, 0, static_cast<size_t>(length));
        hwconf32::CopyText(buffer, length, "C:\\");
    }
}

int HDWSETUP_IsCalibrationModeOn()
{
    HWCONF32_ENTER();
    CINIData& mode = hwconf32::Store().m_CalibrationModeOn;
    mode.ReadProfile();
    // The number is returned as stored and not reduced to 0 or 1, so callers should test it
    // against zero.
    return mode.GetInt();
}

}  // extern "C"
