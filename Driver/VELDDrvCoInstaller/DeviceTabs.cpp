// The service tabs of the board itself: "General", "Basic", "IO" and "OutputStatus".
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/detail/Requests.h"

namespace velddrv {

namespace {

// The position in this table is the device type number, used in both directions by GeneralTab:
// "Get" selects by it and "Reset" sends it. A new name therefore belongs at the end.
const char* const kDeviceTypes[] = {"DeviceTypeID_Undefined", "DeviceTypeID_Tandrel", "DeviceTypeID_ecoKOR",
                                    "DeviceTypeID_miraKOR",   "DeviceTypeID_Belvan",  "DeviceTypeID_rotaKOR"};

// IoTab sends the list position plus 1 as the output's id, so the order here is fixed: the first
// entry is 1, DigitalOutputID_GVL_0 at position 15 is 16, and the last is 39.
const char* const kDigitalOutputs[] = {
    "DigitalOutputID_RXA_OKOUT1", "DigitalOutputID_RXA_OKOUT2", "DigitalOutputID_RXA_OKOUT3",
    "DigitalOutputID_RXA_OKOUT4", "DigitalOutputID_RXA_RELAIS1", "DigitalOutputID_RXA_RELAIS2",
    "DigitalOutputID_RXA_RELAIS3", "DigitalOutputID_RXA_RELAIS4", "DigitalOutputID_QDX_PL_SC",
    "DigitalOutputID_QDX_TAKT1", "DigitalOutputID_QDX_TAKT2", "DigitalOutputID_QDX_DIRECTION1",
    "DigitalOutputID_QDX_DIRECTION2", "DigitalOutputID_QDX_SWITCHUPDOWN1",
    "DigitalOutputID_QDX_SWITCHUPDOWN2", "DigitalOutputID_GVL_0", "DigitalOutputID_GVL_1",
    "DigitalOutputID_GVL_2", "DigitalOutputID_GVL_3", "DigitalOutputID_GVL_4", "DigitalOutputID_GVL_5",
    "DigitalOutputID_GVL_6", "DigitalOutputID_GVL_7", "DigitalOutputID_GVL_8", "DigitalOutputID_GVL_9",
    "DigitalOutputID_GVL_10", "DigitalOutputID_GVL_11", "DigitalOutputID_GVL_12", "DigitalOutputID_GVL_13",
    "DigitalOutputID_GVL_14", "DigitalOutputID_GVL_15", "DigitalOutputID_GVL_16", "DigitalOutputID_GVL_17",
    "DigitalOutputID_GVL_18", "DigitalOutputID_GVL_19", "DigitalOutputID_GVL_20", "DigitalOutputID_GVL_21",
    "DigitalOutputID_GVL_22", "DigitalOutputID_GVL_23",
};
// The ids here are the list position plus 41: the first entry is 41 and DigitalInputID_RXA_FINP7
// at position 39 is 80. Moving or removing an entry shifts the ids of those behind it.
const char* const kDigitalInputs[] = {
    "DigitalInputID_QDX_SPEEDSOLL", "DigitalInputID_QDX_FAHR", "DigitalInputID_QDX_BREMS",
    "DigitalInputID_QDX_SPEEDMIND", "DigitalInputID_QDX_STOP", "DigitalInputID_QDX_ACTIME",
    "DigitalInputID_QDX_CSEDIR", "DigitalInputID_QDX_CSETAKT", "DigitalInputID_QDX_F_BR",
    "DigitalInputID_QDX_SPEEDSTOP", "DigitalInputID_QDX_RESET", "DigitalInputID_QDX_IENCA",
    "DigitalInputID_QDX_PLL0", "DigitalInputID_QDX_FAHR2", "DigitalInputID_QDX_Reftest",
    "DigitalInputID_QDX_NTC", "DigitalInputID_QDX_PLN_SC", "DigitalInputID_QDX_End1L",
    "DigitalInputID_QDX_End1R", "DigitalInputID_QDX_End2L", "DigitalInputID_QDX_End2R",
    "DigitalInputID_QDX_Dir1rd", "DigitalInputID_QDX_Dir2rd", "DigitalInputID_QDX_Takt1",
    "DigitalInputID_QDX_LDK3_Focstat", "DigitalInputID_QDX_Focstat", "DigitalInputID_QDX_Tkt2",
    "DigitalInputID_QDX_Sens1L", "DigitalInputID_QDX_Sens1R", "DigitalInputID_QDX_Sens2L",
    "DigitalInputID_QDX_Sens2R", "DigitalInputID_QDX_ACBR", "DigitalInputID_RXA_FINP0",
    "DigitalInputID_RXA_FINP1", "DigitalInputID_RXA_FINP2", "DigitalInputID_RXA_FINP3",
    "DigitalInputID_RXA_FINP4", "DigitalInputID_RXA_FINP5", "DigitalInputID_RXA_FINP6",
    "DigitalInputID_RXA_FINP7", "DigitalOutputID_GVL_0", "DigitalOutputID_GVL_1", "DigitalOutputID_GVL_2",
    "DigitalOutputID_GVL_3", "DigitalOutputID_GVL_4", "DigitalOutputID_GVL_5", "DigitalOutputID_GVL_6",
    "DigitalOutputID_GVL_7", "DigitalOutputID_GVL_8", "DigitalOutputID_GVL_9", "DigitalOutputID_GVL_10",
    "DigitalOutputID_GVL_11", "DigitalOutputID_GVL_12", "DigitalOutputID_GVL_13", "DigitalOutputID_GVL_14",
    "DigitalOutputID_GVL_15", "DigitalOutputID_GVL_16", "DigitalOutputID_GVL_17", "DigitalOutputID_GVL_18",
    "DigitalOutputID_GVL_19", "DigitalOutputID_GVL_20", "DigitalOutputID_GVL_21", "DigitalOutputID_GVL_22",
    "DigitalOutputID_GVL_23",
};
// As with the digital outputs, the id is the position plus 1, which gives 1 to 18 for these
// entries.
const char* const kAnalogOutputs[] = {
    "AnalogOutputID_QDX_AN0", "AnalogOutputID_QDX_AN1", "AnalogOutputID_QDX_AN2", "AnalogOutputID_QDX_AN3",
    "AnalogOutputID_QDX_AN4", "AnalogOutputID_QDX_AN5", "AnalogOutputID_QDX_AN6", "AnalogOutputID_QDX_AN7",
    "AnalogOutputID_RXA_DAC0", "AnalogOutputID_RXA_DAC1", "AnalogOutputID_GVL_DAC0",
    "AnalogOutputID_GVL_DAC1", "AnalogOutputID_GVL_DAC2", "AnalogOutputID_GVL_DAC3",
    "AnalogOutputID_GVL_DAC4", "AnalogOutputID_GVL_DAC5", "AnalogOutputID_GVL_DAC6",
    "AnalogOutputID_GVL_DAC7",
};
// The id is the position plus 20, which gives 20 to 25.
const char* const kAnalogInputs[] = {
    "AnalogInputID_GVL_AN0", "AnalogInputID_GVL_AN1", "AnalogInputID_GVL_AN2", "AnalogInputID_GVL_AN3",
    "AnalogInputID_GVL_AN4", "AnalogInputID_GVL_AN5",
};

// Pads to eight digits, so 26 becomes 0x0000001A.
CString Hex32(DWORD value)
{
    CString text;
    text.Format("0x%08X", value);
    return text;
}

// The unsigned format keeps values from 2147483648 on from appearing negative.
CString Decimal(DWORD value)
{
    CString text;
    text.Format("%u", value);
    return text;
}

// The field may fill its whole array without a terminator. strnlen stops at the array's size, and
// the std::string in between adds the terminator that the CString constructor needs.
CString FixedText(const char* field, size_t size) { return CString(std::string(field, strnlen(field, size)).c_str()); }

}  // namespace

// "General"

void GeneralTab::Load(ui::DialogContext& ctx)
{
    FillList(ctx, DeviceType, kDeviceTypes, std::size(kDeviceTypes));
    SetText(ctx, Warning, "A reset restores the defaults, such as the counters and the ramp.");
}

// `n` is the id of the control that was pressed. The result tells whether the action was carried
// out; an unknown id gives false.
bool GeneralTab::Action(ui::DialogContext& ctx, int n)
{
    if (n == Get) {
        _HardwareInfo info;
        if (!VELDDRV_GetHardwareInfo(Device(), &info))
            return false;
        SetText(ctx, UnitId, Hex32(info.unitId));
        SetText(ctx, Firmware, FixedText(info.firmwareRevision, sizeof info.firmwareRevision));
        SetText(ctx, DeviceMask, Hex32(info.deviceMask));
        SetText(ctx, Serial, Decimal(info.serialNumber));
        // A type beyond the table, such as 6, clears the selection instead of indexing past the
        // names. "Reset" then refuses until a type is chosen by hand.
        if (ui::Window* list = Control(ctx, DeviceType))
            list->SetCurSel(info.deviceType < std::size(kDeviceTypes) ? static_cast<int>(info.deviceType) : -1);
        SetText(ctx, IfyId, Hex32(info.ifyUnitId));
        SetText(ctx, YkfRevision, FixedText(info.ykfRevision, sizeof info.ykfRevision));
        return true;
    }
    if (n == Reset) {
        DWORD serial = 0;
        const int type = Selection(ctx, DeviceType);
        if (!Number(ctx, Serial, 0, std::numeric_limits<DWORD>::max(), serial))
            return false;
        // Without this check the -1 of an empty selection would be converted to 4294967295 and
        // sent as the device type.
        if (type < 0) {
            SyntaxError();
            return false;
        }
        // Only the type and the serial number are taken from the dialog; the other values that
        // "Get" shows are not sent back.
        _HardwareInfo info;
        info.deviceType = static_cast<DWORD>(type);
        info.serialNumber = serial;
        return VELDDRV_SetHardwareInfo(Device(), &info);
    }
    return false;
}

// "Basic"

bool BasicTab::Action(ui::DialogContext& ctx, int n)
{
    switch (n) {
    case GetStatus: {
        _HardwareStatus status;
        if (!VELDDRV_GetHardwareStatus(Device(), &status))
            return false;
        SetChecked(ctx, Error, status.error != 0);
        SetText(ctx, ErrorReport, Decimal(status.errorReport));
        return true;
    }
    // The check box works both ways: GetStatus fills it from the board, and this sends its present
    // state to the board.
    case SetError: return VELDDRV_SetError(Device(), Checked(ctx, Error));
    case ResetUnits: return VELDDRV_Reset(Device());
    case GetHours: {
        DWORD hours = 0;
        if (!VELDDRV_GetOperatingHours(Device(), &hours))
            return false;
        SetText(ctx, Hours, Decimal(hours));
        return true;
    }
    case SetHours: {
        DWORD hours = 0;
        // The && keeps an entry that Number rejects from being sent as 0 hours.
        return Number(ctx, Hours, 0, std::numeric_limits<DWORD>::max(), hours) &&
               VELDDRV_SetOperatingHours(Device(), hours);
    }
    case Write: return PortAccess(ctx, true);
    case Read: return PortAccess(ctx, false);
    default: return false;
    }
}

// Writes to or reads from one port "Tries" times and shows the running count and the successes.
// True means that each try succeeded.
bool BasicTab::PortAccess(ui::DialogContext& ctx, bool write)
{
    DWORD port = 0;
    DWORD value = 0;
    DWORD tries = 0;
    // The port must fit the 16 bits it is cut to below. The limit on tries also keeps the loop
    // counter from wrapping, since it can still pass the highest value by one.
    if (!Number(ctx, Port, 0, 0xFFFF, port) || !Number(ctx, Tries, 0, std::numeric_limits<int>::max(), tries))
        return false;
    // When reading, the field is only an output, so whatever text it holds is not checked.
    if (write && !Number(ctx, Value, 0, 0xFFFF, value))
        return false;
    // Without a port or a try there is nothing to do.
    if (port == 0 || tries == 0)
        return false;
    const auto show = [&](DWORD current, DWORD okay) {
        SetText(ctx, Current, Decimal(current));
        SetText(ctx, Okay, Decimal(okay));
    };
    if (Checked(ctx, Fast)) {
        // One armed buffer write of the value "Tries" times; "&Read" writes 0 the same way.
        DWORD bytes = 0;
        // The byte count is not used any further. The call serves as a check of the number of
        // tries before memory is requested.
        if (!detail::RecordBytes(tries, sizeof(WORD), bytes))
            return false;
        std::vector<WORD> words;
        // Each try takes a word of two bytes, so a large entry can ask for gigabytes: 2000000000
        // tries need 4000000000 bytes. Running out of memory ends the action with false instead of
        // an exception.
        try {
            words.assign(tries, static_cast<WORD>(write ? value : 0));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The buffer goes out in a single request, so there is no partial count: "Okay" shows
        // either all tries or 0.
        const bool ok = detail::WritePortBuffer(Device(), static_cast<WORD>(port), words.data(), tries);
        show(tries, ok ? tries : 0);
        return ok;
    }
    DWORD okay = 0;
    // A failed try does not stop the series. With 5 tries of which the third fails, the display
    // ends at 5 and 4, and the result is false.
    for (DWORD attempt = 1; attempt <= tries; ++attempt) {
        WORD read = 0;
        const bool ok = write ? detail::WritePort(Device(), static_cast<WORD>(port), static_cast<WORD>(value))
                              : detail::ReadPort(Device(), static_cast<WORD>(port), &read);
        if (ok) {
            ++okay;
            if (!write) {
                CString text;
                // The word is widened without a sign, so 40000 appears as 40000 or 0x9c40, never
                // as a negative number. After a failed read the field keeps the last value that
                // was read.
                text.Format(Checked(ctx, DisplayHex) ? "0x%04x" : "%d", static_cast<int>(read));
                SetText(ctx, Value, text);
            }
        }
        show(attempt, okay);
    }
    return okay == tries;
}

// "IO"

void IoTab::Load(ui::DialogContext& ctx)
{
    // The lists are filled in table order, because Action turns the selected position straight
    // into an id. Sorting them would address other lines of the board.
    FillList(ctx, DigitalOutput, kDigitalOutputs, std::size(kDigitalOutputs));
    FillList(ctx, DigitalInput, kDigitalInputs, std::size(kDigitalInputs));
    FillList(ctx, AnalogOutput, kAnalogOutputs, std::size(kAnalogOutputs));
    FillList(ctx, AnalogInput, kAnalogInputs, std::size(kAnalogInputs));
}

bool IoTab::Action(ui::DialogContext& ctx, int n)
{
    switch (n) {
    case SetDigital: {
        const int position = Selection(ctx, DigitalOutput);
        // Without a selection the position is -1, which would become id 0; nothing is sent.
        if (position < 0)
            return false;
        return VELDDRV_SetDigitalOutput(Device(), static_cast<_EDigitalOutputID>(position + 1),
                                        Checked(ctx, DigitalOutputState));
    }
    case GetDigital: {
        const int position = Selection(ctx, DigitalInput);
        if (position < 0)
            return false;
        // The digital input ids start at 41, so position 0 is sent as 41 and position 5 as 46.
        const auto id = static_cast<_EDigitalInputID>(position + 41);
        BOOL state = FALSE;
        // The call takes arrays of ids and states; here both are single variables and the count is
        // 1. The check box is changed only after a successful read.
        if (!VELDDRV_GetDigitalInput(Device(), &id, &state, 1))
            return false;
        SetChecked(ctx, DigitalInputState, state != 0);
        return true;
    }
    case SetAnalog: {
        const int position = Selection(ctx, AnalogOutput);
        DWORD value = 0;
        // Thousandths: a value above 1000 is not sent.
        if (!Number(ctx, AnalogOutputValue, 0, 1000, value) || position < 0)
            return false;
        // Analog output ids start at 1, so position 8, AnalogOutputID_RXA_DAC0, is sent as 9.
        return VELDDRV_SetAnalogOutput(Device(), static_cast<_EAnalogOutputID>(position + 1), value);
    }
    case GetAnalog: {
        const int position = Selection(ctx, AnalogInput);
        DWORD value = 0;
        // The position is tested first, so an empty selection ends here and does not reach the
        // board as id 19. Position 2 is sent as 22.
        if (position < 0 || !VELDDRV_GetAnalogInput(Device(), static_cast<_EAnalogInputID>(position + 20), &value))
            return false;
        CString text;
        // The hexadecimal form has at least four digits: 255 appears as 0x00ff, or as 255 with the
        // box unchecked.
        text.Format(Checked(ctx, AnalogHex) ? "0x%04x" : "%d", static_cast<int>(value));
        SetText(ctx, AnalogInputValue, text);
        return true;
    }
    default: return false;
    }
}

// "OutputStatus"

bool OutputStatusTab::Action(ui::DialogContext& ctx, int n)
{
    // The tab has only this one action. All its controls are filled from a single status record,
    // so they show the same moment; when the read fails they keep their earlier contents.
    if (n != Get)
        return false;
    _OutputStatus status;
    if (!VELDDRV_GetOutputStatus(Device(), &status))
        return false;
    SetChecked(ctx, ParamsInitialized, status.parametersInitialised);
    SetChecked(ctx, WriteAllowed, status.writeAllowed);
    SetChecked(ctx, LlDecoderReady, status.lineDecoderReady);
    SetChecked(ctx, PixelDecoderReady, status.pixelDecoderReady);
    SetChecked(ctx, OutputHeightReached, status.outputHeightReached);
    SetChecked(ctx, RepeatHeightReached, status.repeatHeightReached);
    SetChecked(ctx, Contiguous, status.contiguous);
    // The current bank: 1 is bank 0, 2 is bank 1.
    SetChecked(ctx, Bank0, status.currentBank == 1);
    // A bank value other than 1 or 2 leaves both boxes unchecked.
    SetChecked(ctx, Bank1, status.currentBank == 2);
    SetText(ctx, Bank0Counter, Decimal(status.bank0Counter));
    SetText(ctx, Bank1Counter, Decimal(status.bank1Counter));
    return true;
}

}  // namespace velddrv
