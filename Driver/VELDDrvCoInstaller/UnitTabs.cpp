// The service tabs of the units: "GVL", "OKS", "Simmer", "Axis", "Drum", "Channel control" and
// "YKF".
#include <cstring>
#include <limits>
#include <string>

#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/detail/Requests.h"
#include "platform/ui/FileDialog.h"
#include "platform/win32/CodePage.h"

namespace velddrv {

namespace {

// Implements the service tabs that set and query the single units of the board. Each tab's Load
// fills its controls, and its Action takes the number of the pressed control, reads and
// range-checks the inputs, then makes the driver call and shows what came back. An Action returns
// false for a refused input, a failed call or a number it does not handle. The OKS and channel
// tabs keep their parameter records in static storage, shared by all objects of the class.
// MakeServiceTabs builds the full set for the test page.
constexpr DWORD kAnyNumber = std::numeric_limits<int>::max();

// The position in the list is the mode number sent to the board: OksTab::Action stores the
// selected index as the mode, so "OKSMode_1x2PixelAnalog" is 2. A new entry in the middle would
// renumber those after it.
const char* const kOksModes[] = {
    "OKSMode_1x16PixelDigital",   "OKSMode_4x4PixelDigital",    "OKSMode_1x2PixelAnalog",
    "OKSMode_3x1PixelAnalog664",  "OKSMode_3x1PixelAnalog754",  "OKSMode_3x1PixelAnalog763",
    "OKSMode_3x1PixelAnalog772",  "OKSMode_3x1PixelAnalog844",  "OKSMode_3x1PixelAnalog853",
    "OKSMode_3x1PixelAnalog862",  "OKSMode_3x1PixelAnalog880",  "OKSMode_3x1PixelAnalog808",
    "OKSMode_3x1PixelAnalog088",
};
// Indexed like the OKS modes: the selected position, 0 to 3, is sent as the simmer mode.
const char* const kSimmerModes[] = {"SimmerMode_NoSimmer", "SimmerMode_NoPixel", "SimmerMode_HalfPixel",
                                    "SimmerMode_WholePixel"};
// The position is the number sent, and it is one above the suffix in the name:
// "IPGPrescalerID_Default" is 0, "IPGPrescalerID_0" is 1 and "IPGPrescalerID_7" is 8.
const char* const kPrescalers[] = {"IPGPrescalerID_Default", "IPGPrescalerID_0", "IPGPrescalerID_1",
                                   "IPGPrescalerID_2",       "IPGPrescalerID_3", "IPGPrescalerID_4",
                                   "IPGPrescalerID_5",       "IPGPrescalerID_6", "IPGPrescalerID_7"};

CString Decimal(DWORD value)
{
    CString text;
    text.Format("%u", value);
    return text;
}

// Whether `path` ends with `extension` (".pof"), ignoring case.
bool HasExtension(const CString& path, const char* extension)
{
    const int length = static_cast<int>(std::strlen(extension));
    // "C:\a.POF" matches ".pof". A path shorter than the extension fails on its length before any
    // comparison.
    return path.GetLength() >= length && path.Right(length).CompareNoCase(extension) == 0;
}

}  // namespace

// "GVL"

CString GvlTab::FormatAnswer(const BYTE* bytes, DWORD count, int display)
{
    // The bytes 65 and 10 become "0x41, 0x0a" in hex and "065, 010" in decimal; in text form the
    // 65 becomes "A" with its quotes. No bytes give an empty text.
    CString text;
    for (DWORD i = 0; i < count; ++i) {
        CString one;
        if (display == Ascii)
            one.Format("\"%c\"", bytes[i]);
        else
            one.Format(display == Hex ? "0x%02x" : "%03d", static_cast<int>(bytes[i]));
        if (i > 0)
            text += ", ";
        text += one;
    }
    return text;
}

// Text display is the initial choice, and also the one Action falls back to when neither Hex nor
// Decimal is checked.
void GvlTab::Load(ui::DialogContext& ctx) { SetChecked(ctx, Ascii, true); }

bool GvlTab::Action(ui::DialogContext& ctx, int n)
{
    // Empties the byte fields and the answer; the command text and the number of tries stay for
    // the next use.
    if (n == Clear) {
        for (int i = 0; i < kFields; ++i)
            SetText(ctx, FirstField + i, "");
        SetText(ctx, Answer, "");
        return true;
    }
    if (n != Send && n != Receive)
        return false;
    std::string command = static_cast<const char*>(Text(ctx, Command));
    // The byte fields up to the first empty one follow the text.
    for (int i = 0; i < kFields; ++i) {
        // The trimmed copy only decides whether the field is blank; Number reads the control again
        // for the value. A blank field ends the list, so 65, blank, 66 adds only the 65.
        CString field = Text(ctx, FirstField + i);
        field.TrimLeft();
        field.TrimRight();
        if (field.IsEmpty())
            break;
        DWORD byte = 0;
        if (!Number(ctx, FirstField + i, 0, 255, byte))
            return false;
        // The value goes in as one raw byte, not as digits: the text "V" followed by a field of 13
        // makes the two bytes 0x56 0x0D.
        command.push_back(static_cast<char>(byte));
    }
    DWORD tries = 0;
    // The length is checked after the byte fields are added, so text and fields together must make
    // 1 to kMaxCommand bytes. Nothing has been sent up to here.
    if (!Number(ctx, Tries, 1, kAnyNumber, tries) || command.empty() || command.size() > kMaxCommand) {
        SyntaxError();
        return false;
    }
    bool ok = true;
    // Every try is made, whatever the earlier ones gave; one failure makes the whole action return
    // false.
    for (DWORD attempt = 0; attempt < tries; ++attempt) {
        if (n == Send) {
            // The call stands left of the && so that it still runs once an earlier try has failed.
            ok = detail::TransmitCommand(Device(), command.data(), static_cast<DWORD>(command.size())) && ok;
            continue;
        }
        char answer[kMaxCommand] = {};
        DWORD length = 0;
        if (!detail::ReceiveCommand(Device(), command.data(), static_cast<DWORD>(command.size()), answer,
                                    sizeof answer, &length)) {
            // The answer on show stays as it was, and a later success does not take the failure
            // back.
            ok = false;
            continue;
        }
        // Each successful try replaces the answer of the one before. The length is held to the
        // buffer size, so a larger reported length cannot make FormatAnswer read past it.
        const int display = Checked(ctx, Hex) ? Hex : Checked(ctx, Decimal) ? Decimal : Ascii;
        SetText(ctx, Answer, FormatAnswer(reinterpret_cast<const BYTE*>(answer), std::min<DWORD>(length, sizeof answer),
                                          display));
    }
    return ok;
}

// "OKS"

_OKSParams* OksTab::Records()
{
    // The fields are, in order, mode, offset, maximum power and clock divider, so each record
    // starts with a maximum power of 1000 and zeros elsewhere. Being static, the records keep
    // their values after the tab is gone.
    static _OKSParams records[kChannels] = {{0, 0, 1000, 0}, {0, 0, 1000, 0}, {0, 0, 1000, 0}, {0, 0, 1000, 0}};
    return records;
}

void OksTab::Load(ui::DialogContext& ctx)
{
    // Only the first record is shown. A mode beyond the list selects entry 0, and the channel
    // count starts at 1 whatever was set last.
    const _OKSParams& first = Records()[0];
    FillList(ctx, Mode, kOksModes, std::size(kOksModes), first.mode < std::size(kOksModes) ? int(first.mode) : 0);
    SetText(ctx, Channels, "1");
    SetText(ctx, Offset, Decimal(first.offset));
    SetText(ctx, ClockDivider, Decimal(first.clockDivider));
    SetText(ctx, MaximumPower, Decimal(first.maximumPower));
}

bool OksTab::Action(ui::DialogContext& ctx, int n)
{
    if (n != Set)
        return false;
    // All inputs are read into locals and checked before a record is touched, so a refused input
    // leaves the stored records as they were.
    DWORD channels = 0, offset = 0, divider = 0, power = 0;
    const int mode = Selection(ctx, Mode);
    // The tab keeps four records: more channels than that are a syntax error, not an overrun.
    if (!Number(ctx, Channels, 1, kChannels, channels) || !Number(ctx, Offset, 0, kAnyNumber, offset) ||
        !Number(ctx, ClockDivider, 0, kAnyNumber, divider) || !Number(ctx, MaximumPower, 0, kAnyNumber, power))
        return false;
    if (mode < 0) {
        SyntaxError();
        return false;
    }
    _OKSParams* records = Records();
    // The same values go to the first `channels` records and only those are sent. With a count of
    // 2, records 0 and 1 change while 2 and 3 keep their contents.
    for (DWORD i = 0; i < channels; ++i)
        records[i] = _OKSParams{static_cast<DWORD>(mode), offset, power, divider};
    return VELDDRV_SetOKSParams(Device(), records, channels);
}

// "Simmer"

void SimmerTab::Load(ui::DialogContext& ctx) { FillList(ctx, SimmerMode, kSimmerModes, std::size(kSimmerModes)); }

bool SimmerTab::Action(ui::DialogContext& ctx, int n)
{
    if (n != Set)
        return false;
    // A fresh record for each call: a number that fails its check abandons it and nothing reaches
    // the board.
    _SimmerParams params;
    const int mode = Selection(ctx, SimmerMode);
    if (!Number(ctx, MainFrequency, 0, kAnyNumber, params.mainFrequency) ||
        !Number(ctx, MainDuty, 0, kMaxMainDuty, params.mainDuty) ||
        !Number(ctx, SimmerDelay, 0, kAnyNumber, params.simmerDelay) ||
        !Number(ctx, SimmerFrequency, 0, kAnyNumber, params.simmerFrequency) ||
        !Number(ctx, SimmerDuty, 0, 1000, params.simmerDuty))
        return false;
    // A negative index means no entry is selected; cast to DWORD it would become a huge mode
    // number.
    if (mode < 0) {
        SyntaxError();
        return false;
    }
    params.simmerMode = static_cast<DWORD>(mode);
    return VELDDRV_SetSimmerParams(Device(), &params);
}

// "Axis"

AxisTab::AxisTab(HANDLE device) : ServiceTab(device, 125)
{
    // The tab's record starts zero-filled (direction home, slow, no ramp), not with the
    // record's defaults.
    record_.direction = 0;
    record_.fast = 0;
}

void AxisTab::Load(ui::DialogContext& ctx)
{
    SetChecked(ctx, AxisX, true);
    // Direction 0 is home and any other value is front. The two boxes are set as opposites.
    SetChecked(ctx, Home, record_.direction == 0);
    SetChecked(ctx, Front, record_.direction != 0);
    SetText(ctx, Position, Decimal(record_.target));
}

bool AxisTab::Action(ui::DialogContext& ctx, int n)
{
    // Z is used only when its box is checked; otherwise the commands go to X.
    const bool z = Checked(ctx, AxisZ);
    switch (n) {
    case Get: {
        _AxisStatus status;
        // A failed query returns before any control is set, so the status of the last good one
        // stays on show.
        if (!(z ? VELDDRV_GetAxisZStatus(Device(), &status) : VELDDRV_GetAxisXStatus(Device(), &status)))
            return false;
        SetChecked(ctx, SensorLeft, status.sensorLeft);
        SetChecked(ctx, SensorRight, status.sensorRight);
        SetChecked(ctx, SwitchLeft, status.switchLeft);
        SetChecked(ctx, SwitchRight, status.switchRight);
        SetChecked(ctx, Moving, status.moving);
        SetText(ctx, RemainingSteps, Decimal(status.remainingSteps));
        return true;
    }
    // Move, Reference and Stop send the same record and differ only in its stop and reference-run
    // flags, which are never both set.
    case Move: return Send(ctx, false, false);
    case Reference: return Send(ctx, false, true);
    case Stop: return Send(ctx, true, false);
    case Ramp: return true;  // the ramp is not edited here
    default: return false;
    }
}

bool AxisTab::Send(ui::DialogContext& ctx, bool stop, bool reference)
{
    DWORD target = 0;
    if (!Number(ctx, Position, 0, kAnyNumber, target))
        return false;
    // The record lives as long as the tab, so every flag is written anew each time; a stop flag
    // left from the last command would otherwise go out with the next move. Fields not set here
    // keep their earlier values.
    record_.target = target;
    record_.direction = Checked(ctx, Front) ? 1 : 0;
    record_.fast = Checked(ctx, Fast) ? 1 : 0;
    record_.singleStep = Checked(ctx, SingleStep) ? 1 : 0;
    record_.stop = stop ? 1 : 0;
    record_.referenceRun = reference ? 1 : 0;
    DWORD done = 0;
    const bool ok = Checked(ctx, AxisZ) ? VELDDRV_SetAxisZParams(Device(), &record_, &done)
                                        : VELDDRV_SetAxisXParams(Device(), &record_, &done);
    // The position the driver returned is shown only after a successful call.
    if (ok)
        SetText(ctx, PositionDone, Decimal(done));
    return ok;
}

// "Drum"

void DrumTab::Load(ui::DialogContext& ctx) { FillList(ctx, Prescaler, kPrescalers, std::size(kPrescalers)); }

bool DrumTab::Action(ui::DialogContext& ctx, int n)
{
    switch (n) {
    case SetSpeed: {
        _AxisParams params;
        // The && keeps a speed outside 0 to 1000 from being sent. The other fields of the record
        // go out with their initial values.
        return Number(ctx, OutputValue, 0, 1000, params.speed) && VELDDRV_SetAxisYParams(Device(), &params);
    }
    case GetSpeed: {
        _AxisStatus status;
        if (!VELDDRV_GetAxisYStatus(Device(), &status))
            return false;
        SetText(ctx, Speed, Decimal(status.speed));
        return true;
    }
    case SetPulses: {
        _IPGAndEncoderPulses pulses;
        const int prescaler = Selection(ctx, Prescaler);
        // The unit needs IPG pulses: 0 is refused before anything is sent.
        if (!Number(ctx, IpgPulses, 1, kAnyNumber, pulses.ipgPulses) ||
            !Number(ctx, SyncDelay, 0, kAnyNumber, pulses.syncDelay))
            return false;
        // No prescaler is selected, which is also the state GetPulses leaves when the board
        // reports a number outside the list.
        if (prescaler < 0) {
            SyntaxError();
            return false;
        }
        pulses.prescaler = static_cast<DWORD>(prescaler);
        return VELDDRV_SetIPGAndEncoderPulses(Device(), &pulses);
    }
    case GetPulses: {
        _IPGAndEncoderPulses pulses;
        if (!VELDDRV_GetIPGAndEncoderPulses(Device(), &pulses))
            return false;
        SetText(ctx, IpgPulses, Decimal(pulses.ipgPulses));
        SetText(ctx, SyncDelay, Decimal(pulses.syncDelay));
        SetText(ctx, EncoderA, Decimal(pulses.encoderA));
        SetText(ctx, EncoderB, Decimal(pulses.encoderB));
        // A number beyond the nine names clears the selection with -1 rather than showing a wrong
        // entry.
        if (ui::Window* list = Control(ctx, Prescaler))
            list->SetCurSel(pulses.prescaler < std::size(kPrescalers) ? static_cast<int>(pulses.prescaler) : -1);
        SetChecked(ctx, IpgReady, pulses.ipgReady != 0);
        // The sync impulse comes from a second query. If that fails the action returns false,
        // though the pulse fields above already show new values.
        BYTE impulse = 0;
        if (!VELDDRV_GetSyncImpulse(Device(), &impulse))
            return false;
        SetText(ctx, SyncPulse, Decimal(impulse));
        return true;
    }
    default: return false;
    }
}

// "Channel control"

_ChannelParams* ChannelTab::Records()
{
    // One set of records for all objects of the class. They carry the settings of the other
    // channels from one Set to the next, since Set edits one record but sends a run of them.
    static _ChannelParams records[kChannels];
    return records;
}

bool ChannelTab::Action(ui::DialogContext& ctx, int n)
{
    // The check box is its own command: its number is the action, and its state at the click is
    // the value sent.
    if (n == ShutterOpen)
        return VELDDRV_SetShutterOpen(Device(), Checked(ctx, ShutterOpen));
    if (n == OutputExplicit)
        return VELDDRV_SetPulseExplicit(Device(), Checked(ctx, OutputExplicit));
    if (n != Get && n != Set)
        return false;
    DWORD channels = 0;
    DWORD channel = 0;
    // Only 255 records are kept: a channel or a count outside them is a syntax error.
    if (!Number(ctx, Channels, 1, kChannels, channels) || !Number(ctx, Channel, 0, kChannels - 1, channel))
        return false;
    if (n == Get) {
        // The channel shown must be among those read.
        if (channel >= channels) {
            SyntaxError();
            return false;
        }
        // The query reads channels 0 to channels - 1 in one call, even though only one of them is
        // shown.
        std::vector<_ChannelStatus> status(channels);
        if (!VELDDRV_GetChannelStatus(Device(), status.data(), channels))
            return false;
        const _ChannelStatus& s = status[channel];
        // The order must follow the ids of the status controls, which are consecutive from
        // StatusPower: the first value goes to StatusPower, the ninth to StatusPower + 8.
        const DWORD values[] = {s.power, s.powerSet, s.laserSet, s.aomSet, s.laserTemperature, s.aomInflowTemperature,
                                s.aomOutflowTemperature, s.laserWaterFlow, s.aomWaterFlow};
        for (int i = 0; i < 9; ++i)
            SetText(ctx, StatusPower + i, Decimal(values[i]));
        SetChecked(ctx, Stable, s.stable);
        SetChecked(ctx, On, s.on);
        SetChecked(ctx, CriticalError, s.criticalError);
        return true;
    }
    DWORD power = 0, increment = 0, decrement = 0;
    if (!Number(ctx, Power, 0, kAnyNumber, power) || !Number(ctx, PowerIncrement, 0, kAnyNumber, increment) ||
        !Number(ctx, PowerDecrement, 0, kAnyNumber, decrement))
        return false;
    // Changes the one record, then sends the run from record 0. Channel 3 with a count of 4 edits
    // record 3 and sends records 0 to 3, the first three as last stored.
    _ChannelParams& record = Records()[channel];
    record.power = power;
    record.powerIncrement = increment;
    record.powerDecrement = decrement;
    // The box asks for the opposite of the field: checked gives 0, clear gives 1.
    record.regulated = Checked(ctx, Unregulated) ? 0 : 1;
    return VELDDRV_SetChannelParams(Device(), Records(), channels);
}

// "YKF"

bool YkfTab::Action(ui::DialogContext& ctx, int n)
{
    // Only puts the chosen path into the edit; the file is used when Flash or Upload is pressed. A
    // cancelled dialog leaves the edit alone.
    if (n == LoadFile) {
        CString path;
        if (!ui::ChooseFile({true, "Flash Files (.pof;.dat)", "*.pof;*.dat", nullptr}, path))
            return false;
        SetText(ctx, File, path);
        return true;
    }
    if (n != Flash && n != Upload)
        return false;
    const CString path = Text(ctx, File);
    // A path that is not valid text is refused, never altered.
    const auto wide = win32::Utf8ToUtf16Strict(static_cast<const char*>(path));
    const bool pof = HasExtension(path, ".pof");
    const bool dat = HasExtension(path, ".dat");
    // Flash accepts both extensions, Upload only ".dat". The test stands before the use of `wide`,
    // which holds no value for invalid text.
    if (!wide || (n == Flash && !pof && !dat) || (n == Upload && !dat)) {
        SyntaxError();
        return false;
    }
    const LPCWSTR text = wide->c_str();
    if (n == Upload)
        return VELDDRV_RestoreNonVolatile(Device(), text);
    // The extension picks the operation: ".pof" goes to the flash call, ".dat" to the store of the
    // non-volatile data, which Upload restores.
    return pof ? VELDDRV_FlashHardware(Device(), text) : VELDDRV_StoreNonVolatile(Device(), text);
}

// The order must match kServiceTabs, because the page uses one index for both: index 6, "TQD", is
// the output test made with false, and index 8, "RXA", the one made with true.
std::vector<std::unique_ptr<ServiceTab>> MakeServiceTabs(HANDLE device)
{
    std::vector<std::unique_ptr<ServiceTab>> tabs;
    tabs.push_back(std::make_unique<GeneralTab>(device));
    tabs.push_back(std::make_unique<BasicTab>(device));
    tabs.push_back(std::make_unique<IoTab>(device));
    tabs.push_back(std::make_unique<OutputStatusTab>(device));
    tabs.push_back(std::make_unique<GvlTab>(device));
    tabs.push_back(std::make_unique<OksTab>(device));
    tabs.push_back(std::make_unique<OutputTestTab>(device, false));
    tabs.push_back(std::make_unique<SimmerTab>(device));
    tabs.push_back(std::make_unique<OutputTestTab>(device, true));
    tabs.push_back(std::make_unique<AxisTab>(device));
    tabs.push_back(std::make_unique<DrumTab>(device));
    tabs.push_back(std::make_unique<ChannelTab>(device));
    tabs.push_back(std::make_unique<YkfTab>(device));
    return tabs;
}

}  // namespace velddrv
