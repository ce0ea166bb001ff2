// The settings page: the device parameters in the hardware key and their controls.
#include "Driver/VELDDrvCoInstaller/SettingsPage.h"

#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/ui/FileDialog.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/WinError.h"

namespace velddrv {

namespace {

constexpr char kCaption[] = "VELDDrv";

// DeviceMask bits of the unit check boxes, in control order.
constexpr DWORD kUnitBits[] = {DeviceMask_IPG, DeviceMask_QDX, DeviceMask_GVL, DeviceMask_YKF, DeviceMask_COM};
// The output group, in control order; "None" is none of them.
constexpr DWORD kOutputBits[] = {DeviceMask_RXA, DeviceMask_TQD, DeviceMask_PZE};
// ChannelControlType of "GVL", "Serial" and "YKF" ("Off" is 0).
constexpr DWORD kChannelBits[] = {0x1, 0x2, 0x8};

DWORD ReadNumber(HKEY key, const char* name)
{
    // The stored data (at most 4 bytes) over a zero, whatever its type, as the driver reads it.
    BYTE data[4] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    // A missing value reads as 0, and so does one longer than 4 bytes, since the query then fails
    // with ERROR_MORE_DATA.
    if (RegQueryValueEx(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS)
        return 0;
    // The lowest byte comes first, and bytes the value does not fill stay zero. The single byte
    // stored by WriteFlag therefore reads as 0 or 1, and the bytes 34 12 (hex) read as 0x1234.
    return DWORD{data[0]} | DWORD{data[1]} << 8 | DWORD{data[2]} << 16 | DWORD{data[3]} << 24;
}

std::string ReadText(HKEY key, const char* name)
{
    DWORD size = 0;
    DWORD type = 0;
    // The first query passes no buffer and only asks for type and size; anything but a non-empty
    // REG_SZ counts as no text.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return {};
    // Registry strings may be stored without their terminator, so one extra zero byte ensures that
    // the conversion below ends inside the buffer.
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    std::string value(text.data());
    // Cut to the same limit that DoDataExchange enforces when saving, so an overlong stored path
    // does not block the page from being applied.
    if (value.size() > kMaxSrecPathLength)
        value.resize(kMaxSrecPathLength);
    return value;
}

bool WriteNumber(HKEY key, const char* name, DWORD value)
{
    // Spelled out lowest byte first, the order in which ReadNumber puts the bytes together again.
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                          static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(key, name, 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

bool WriteFlag(HKEY key, const char* name, BYTE value)
{
    // Any non-zero flag is stored as one byte 1, in a REG_BINARY value rather than a REG_DWORD;
    // ReadNumber accepts both because it ignores the type.
    const BYTE data = value ? 1 : 0;
    return RegSetValueEx(key, name, 0, REG_BINARY, &data, 1) == ERROR_SUCCESS;
}

// The radio index of a field whose choices are single bits (the first set bit wins); `none` when
// no bit of the group is set.
int Choice(DWORD value, const DWORD* bits, int count, int none)
{
    // The order of the table decides when several bits are set: with kChannelBits, 0xA holds 0x2
    // and 0x8 and gives index 1.
    for (int i = 0; i < count; ++i)
        if (value & bits[i])
            return i;
    return none;
}

DWORD GroupMask(const DWORD* bits, int count)
{
    // The union of a group's bits, used to clear the whole group before the chosen bit is set;
    // kChannelBits gives 0xB.
    DWORD mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= bits[i];
    return mask;
}

}  // namespace

DeviceSettings ReadDeviceSettings(HKEY key)
{
    // Values that cannot be read come back as 0, false or an empty path, so an empty key still
    // gives a complete record.
    DeviceSettings s;
    s.deviceMask = ReadNumber(key, "DeviceMask");
    s.invertSensorsAndSwitchesMask = ReadNumber(key, "InvertSensorsAndSwitchesMask");
    s.disableSensorsAndSwitchesMask = ReadNumber(key, "DisableSensorsAndSwitchesMask");
    s.channelControlType = ReadNumber(key, "ChannelControlType");
    s.channelControlUsedCOM = ReadNumber(key, "ChannelControlUsedCOM");
    s.enableTrimMode = ReadNumber(key, "EnableTrimMode") != 0;
    s.enableInterrupt = ReadNumber(key, "EnableInterrupt") != 0;
    s.enableFastWrite = ReadNumber(key, "EnableFastWrite") != 0;
    s.enableDMA = ReadNumber(key, "EnableDMA") != 0;
    s.enableMemoryTest = ReadNumber(key, "EnableMemoryTest") != 0;
    s.isPlotter = ReadNumber(key, "IsPlotter") != 0;
    s.invertFastSlow = ReadNumber(key, "InvertFastSlow") != 0;
    s.niosSrecFile = ReadText(key, "NIOSSrecFile");
    return s;
}

bool WriteDeviceSettings(HKEY key, const DeviceSettings& s)
{
    // Each write stands before `&& ok`, so it is carried out even after an earlier one failed. The
    // result is true only when all of them succeeded.
    bool ok = WriteNumber(key, "DeviceMask", s.deviceMask);
    ok = WriteNumber(key, "InvertSensorsAndSwitchesMask", s.invertSensorsAndSwitchesMask) && ok;
    ok = WriteNumber(key, "DisableSensorsAndSwitchesMask", s.disableSensorsAndSwitchesMask) && ok;
    ok = WriteNumber(key, "ChannelControlType", s.channelControlType) && ok;
    ok = WriteNumber(key, "ChannelControlUsedCOM", s.channelControlUsedCOM) && ok;
    ok = WriteFlag(key, "EnableTrimMode", s.enableTrimMode) && ok;
    ok = WriteFlag(key, "EnableInterrupt", s.enableInterrupt) && ok;
    ok = WriteFlag(key, "EnableFastWrite", s.enableFastWrite) && ok;
    ok = WriteFlag(key, "EnableDMA", s.enableDMA) && ok;
    ok = WriteFlag(key, "EnableMemoryTest", s.enableMemoryTest) && ok;
    ok = WriteFlag(key, "IsPlotter", s.isPlotter) && ok;
    ok = WriteFlag(key, "InvertFastSlow", s.invertFastSlow) && ok;
    const std::string& path = s.niosSrecFile;
    // The size includes the terminating zero, as REG_SZ data requires; an empty path is stored as
    // one zero byte.
    ok = RegSetValueEx(key, "NIOSSrecFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS &&
         ok;
    return ok;
}

// The page takes ownership of `key`: it must stay open until OnRelease has written to it, and the
// destructor closes it. The settings are read once here, not again each time the page is shown.
SettingsPage::SettingsPage(HKEY key)
    : ui::PropertyPageLogic(kSettingsTemplate, kSettingsTitle), key_(key), settings_(ReadDeviceSettings(key))
{
}

SettingsPage::~SettingsPage()
{
    if (key_)
        RegCloseKey(key_);
}

void SettingsPage::DoDataExchange(CDataExchange* pDX)
{
    const bool save = pDX->m_bSaveAndValidate;
    // Runs in both directions. When loading, the locals computed from `s` fill the controls; when
    // saving, the controls overwrite the locals, which are then folded back into `s`. Work is done
    // on a copy, so a check that fails midway leaves settings_ as it was.
    DeviceSettings s = settings_;

    int board = (s.deviceMask & DeviceMask_PZJ) ? 0 : 1;
    DDX_Radio(pDX, IDC_BOARD_PZJ, board);
    int units[5];
    for (int i = 0; i < 5; ++i) {
        units[i] = (s.deviceMask & kUnitBits[i]) ? 1 : 0;
        DDX_Check(pDX, IDC_UNIT_IPG + i, units[i]);
    }
    // Index 3, one past the table, is the "None" button.
    int output = Choice(s.deviceMask, kOutputBits, 3, 3);
    DDX_Radio(pDX, IDC_OUTPUT_RXA, output);

    // Choice gives -1 to 2, and adding 1 makes 0 the "Off" button. A stored 0x8 is index 2 and so
    // button 3; saving takes kChannelBits[3 - 1] and gets 0x8 back.
    int channel = Choice(s.channelControlType, kChannelBits, 3, -1) + 1;
    DDX_Radio(pDX, IDC_CHANNEL_OFF, channel);
    int com = static_cast<int>(s.channelControlUsedCOM);
    // The COM number counts only with a channel control; "Off" leaves the stored number.
    if (!save || channel > 0) {
        DDX_Text(pDX, IDC_CHANNEL_COM, com);
        if (save)
            DDV_MinMaxInt(pDX, com, 1, 255);
    }

    int invert[8];
    int disable[8];
    for (int i = 0; i < 8; ++i) {
        invert[i] = (s.invertSensorsAndSwitchesMask & SensorBit(i)) ? 1 : 0;
        disable[i] = (s.disableSensorsAndSwitchesMask & SensorBit(i)) ? 1 : 0;
        DDX_Check(pDX, IDC_INVERT_FIRST + i, invert[i]);
        DDX_Check(pDX, IDC_DISABLE_FIRST + i, disable[i]);
    }

    // The pointers lead into the copy `s`, so storing through them below does not touch settings_.
    // Their order must match the control ids that count up from IDC_ENABLE_TRIMMODE.
    BYTE* flags[] = {&s.enableTrimMode, &s.enableInterrupt, &s.enableFastWrite, &s.enableDMA,
                     &s.enableMemoryTest, &s.isPlotter, &s.invertFastSlow};
    int flagStates[7];
    for (int i = 0; i < 7; ++i) {
        flagStates[i] = *flags[i] ? 1 : 0;
        DDX_Check(pDX, IDC_ENABLE_TRIMMODE + i, flagStates[i]);
    }

    CString path = s.niosSrecFile.c_str();
    DDX_Text(pDX, IDC_SREC_FILE, path);
    // Loading ends here; what follows turns the values taken from the controls into the stored
    // form.
    if (!save)
        return;
    if (static_cast<size_t>(path.GetLength()) > kMaxSrecPathLength) {
        MessageBox(nullptr, "The path of the SREC file may have at most 1023 characters.", kCaption,
                       MB_OK | MB_ICONERROR);
        pDX->Fail();
    }

    // Only bits that this page shows are cleared, so other bits of the stored mask survive an
    // edit.
    DWORD mask = s.deviceMask & ~(DeviceMask_PZJ | GroupMask(kUnitBits, 5) | GroupMask(kOutputBits, 3));
    if (board == 0)
        mask |= DeviceMask_PZJ;
    for (int i = 0; i < 5; ++i)
        if (units[i])
            mask |= kUnitBits[i];
    // With "None" (3), or no button chosen, the group stays cleared.
    if (output >= 0 && output < 3)
        mask |= kOutputBits[output];
    s.deviceMask = mask;
    // Bits outside the group are kept: a stored 0x12 with "YKF" chosen loses 0x2, keeps 0x10 and
    // gains 0x8, giving 0x18.
    s.channelControlType = (s.channelControlType & ~GroupMask(kChannelBits, 3)) |
                           (channel > 0 && channel <= 3 ? kChannelBits[channel - 1] : 0);
    if (channel > 0)
        s.channelControlUsedCOM = static_cast<DWORD>(com);
    for (int i = 0; i < 8; ++i) {
        // Each sensor bit is cleared and then set from its box, which leaves bits without a box
        // unchanged.
        s.invertSensorsAndSwitchesMask = (s.invertSensorsAndSwitchesMask & ~SensorBit(i)) | (invert[i] ? SensorBit(i) : 0);
        s.disableSensorsAndSwitchesMask =
            (s.disableSensorsAndSwitchesMask & ~SensorBit(i)) | (disable[i] ? SensorBit(i) : 0);
    }
    for (int i = 0; i < 7; ++i)
        *flags[i] = flagStates[i] ? 1 : 0;
    s.niosSrecFile = static_cast<const char*>(path);
    // The single point where the edited values replace the old ones, after every check has passed.
    settings_ = std::move(s);
}

BOOL SettingsPage::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (id != IDC_SREC_LOAD || code != BN_CLICKED) {
        // Any change of a control offers the sheet's Apply.
        if (code == BN_CLICKED || code == EN_CHANGE)
            ui::SetModified(ctx);
        return FALSE;
    }
    CString path;
    // A cancelled dialog changes nothing. A chosen path goes only into the edit control and
    // reaches settings_ with the next saving exchange.
    if (ui::ChooseFile({true, "S-Record-File (*.srec)", "*.srec", "srec"}, path)) {
        if (ui::Window* edit = ctx.Wnd() ? ctx.Wnd()->Item(IDC_SREC_FILE) : nullptr)
            edit->SetText(path);
        ui::SetModified(ctx);
    }
    return TRUE;
}

BOOL SettingsPage::OnApply(ui::PropertyPageContext& ctx)
{
    // UpdateData(TRUE) runs DoDataExchange in the saving direction; when a check fails, the page
    // refuses the Apply. Nothing is written to the registry yet: changed_ only tells OnRelease
    // that there is something to write.
    if (!ctx.UpdateData(TRUE))
        return FALSE;
    changed_ = true;
    return TRUE;
}

void SettingsPage::OnRelease(ui::PropertyPageContext*)
{
    // Without a successful Apply nothing is written and no board restarts; released_ keeps the
    // work to one run if the release is reported again.
    if (released_ || !changed_)
        return;
    released_ = true;
    // Comes before the restarts, because the boards take up the stored values then. A failure is
    // reported, but the restarts still follow, since some values may have been written.
    if (!WriteDeviceSettings(key_, settings_))
        MessageBox(nullptr, "Error: Cannot write the settings of certain device", kCaption, MB_OK | MB_ICONERROR);
    // Every board of the class reads its values again, not only the one edited.
    bool restarted = true;
    const DWORD cards = VELDDRV_GetNumberOfCards();
    // The restart call stands before `&& restarted`, so one board's failure does not keep the
    // later ones from restarting; all failures together give one message.
    for (DWORD card = 0; card < cards; ++card)
        restarted = VELDDRV_Restart(card) && restarted;
    if (!restarted)
        MessageBox(nullptr, "Error: Cannot restart certain device", kCaption, MB_OK | MB_ICONERROR);
}

}  // namespace velddrv
