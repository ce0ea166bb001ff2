// The binding tables and commands of the machine and application pages.
#include "Station/hwconf32/MachinePages.h"

#include <iterator>

#include "Station/StationUIBase/INIDataExchange.h"
#include "Station/hwconf32/EcoSimmer.h"
#include "Station/hwconf32/ExposingSettings.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/detail/Library.h"
#include "platform/helpkit/HelpKit32.h"

using hwconf32::SetupBinding;

namespace {

// Connects the controls of the machine and application pages to setup values through constant
// tables. Each row pairs a control id with a setup value index and a kind of exchange, and
// CBoundPage hands its page's table to ExchangeBindings for loading and saving alike. Pages that
// need more than a table add it on top: extra buttons, controls shown by operator mode, or the
// emulation check boxes. Changing a row therefore changes both what a page shows and what it
// stores.
constexpr const char* k1 = "%0.1lf";
constexpr const char* k3 = "%0.3lf";
constexpr const char* k5 = "%0.5lf";
constexpr const char* kWhole = "%d";

// The default limits are infinite, so a row without limits excludes no finite value. A row with
// only an upper limit must still pass -HUGE_VAL for the lower one.
SetupBinding Number(int control, int entry, const char* format, double minimum = -HUGE_VAL,
                    double maximum = HUGE_VAL)
{
    SetupBinding b{control, entry, SetupBinding::kNumber};
    b.format = format;
    b.minimum = minimum;
    b.maximum = maximum;
    return b;
}

SetupBinding Check(int control, int entry) { return SetupBinding{control, entry, SetupBinding::kCheck}; }

SetupBinding TextList(int control, int entry, bool addMissing)
{
    SetupBinding b{control, entry, SetupBinding::kTextList};
    b.addMissing = addMissing;
    return b;
}

SetupBinding Text(int control, int entry) { return SetupBinding{control, entry, SetupBinding::kText}; }

// The rotation angles of "Rotation angle:" by item: "0", "180 ", "90 CW", "90 CCW".
constexpr double kRotationValues[] = {0.0, 180.0, 90.0, -90.0};

// Only the pointer to the values is kept, so the array must live as long as the table;
// kRotationValues has static storage for that reason.
SetupBinding IndexList(int control, int entry, const double* values, int count)
{
    SetupBinding b{control, entry, SetupBinding::kIndexList};
    b.values = values;
    b.valueCount = count;
    return b;
}

// Control 1034 is bound twice on KOR/KOX; the second exchange repeats the first.
const SetupBinding kKorKox[] = {
    TextList(1011, 23, true), Number(1012, 0, k1), Number(1013, 22, k1), Number(1015, 21, k1),
    Number(1020, 20, k1),     Number(1021, 19, k1), Number(1066, 18, k1), Number(1034, 10, k1),
    Number(1034, 10, k1),     Number(1081, 112, k1), Check(1016, 17),    Check(1017, 16),
    Check(1018, 15),          Check(1019, 14),
};

// Machine pages share setup values under different controls: index 18 is behind 1026 here, 1066 on
// KOR/KOX and MB/ZEB, 1023 on FZ and 1039 on WRP. A change of its meaning or format must be made
// in all these tables.
const SetupBinding kWds[] = {
    Number(1012, 0, k1), Number(1013, 22, k1), Number(1026, 18, k1),     Number(1027, 10, k1),
    Check(1016, 17),     Number(1022, 13, k1), TextList(1024, 12, false),
};

const SetupBinding kFz[] = {
    Number(1012, 0, k1), Number(1013, 22, k1), Number(1023, 18, k1),
    Check(1016, 17),     Number(1022, 13, k1), Number(1014, 9, k1, -HUGE_VAL, 250.0),
};

const SetupBinding kWrp[] = {
    Number(1012, 0, k1),       Number(1013, 22, k1), Number(1039, 18, k1), Number(1034, 10, k1),
    Number(1022, 13, k1),      TextList(1024, 12, false), Number(1028, 11, k1),
    Number(1014, 9, k1, -HUGE_VAL, 250.0),
};

// The limits differ row by row: 619 starts at 1, so 0 is outside its range, while 1035 and 1038
// accept 0 to 999. Of the three five-decimal rows only 1037 is limited.
const SetupBinding kMbZeb[] = {
    Number(1012, 0, k1),  Number(1013, 22, k1), Number(1015, 21, k1), Number(1020, 20, k1),
    Number(1021, 19, k1), Number(1066, 18, k1), Number(1034, 10, k1), Number(1022, 13, k1),
    Number(1080, 105, k1), Number(1035, 8, kWhole, 0, 999), Number(1038, 25, kWhole, 0, 999),
    Number(619, 24, kWhole, 1, 200), Number(1036, 7, k5), Number(1059, 6, k5), Number(1037, 5, k5, 0, 999),
};

const SetupBinding kElectronic9000[] = {
    Text(1073, 96), Text(1075, 74), Text(1076, 75), Check(1074, 73), Check(1079, 98),
};

// The item position selects the angle, so the order of kRotationValues must match the list's
// items. Item 3 stands for -90, for which HDWSETUP_GetExternalRotationAngle gives -90 + 90 = 0;
// item 1 gives 180 + 90 = 270. The page's remaining controls are exchanged in
// CAppSettings::DoDataExchange.
const SetupBinding kApplications[] = {
    Number(1067, 71, k3),
    IndexList(1062, 28, kRotationValues, static_cast<int>(std::size(kRotationValues))),
    Check(1063, 27),
    Check(1064, 26),
    Check(1065, 29),
};

// The controls shown only above operator mode 2.
constexpr int kLaserDetails = 1094;
constexpr int kExposingButton = 1051;

// Only ever shows the control: in modes 0 to 2 it stays as the dialog template made it, so the
// template decides whether it starts hidden. The mode is read once, when the page is initialised.
void ShowAboveOperatorLevels(ui::Window* page, int id)
{
    if (HDWSETUP_GetOperatorMode() > 2) {
        if (ui::Window* control = page->Item(id))
            control->Show(TRUE);
    }
}

}  // namespace

namespace hwconf32 {

// Keeps the table by pointer without copying it, so a derived page must pass a table of static
// storage and its exact row count.
CBoundPage::CBoundPage(int templateId, LPCTSTR caption, const SetupBinding* table, size_t count, bool markModified)
    : CHDWPropertyPage(templateId, caption), m_pTable(table), m_nCount(count), m_bMarkModified(markModified)
{
}

// The pages built with markModified report a change as soon as they open, before the operator
// edits anything; MB/ZEB and Electronic 9000 do not.
BOOL CBoundPage::OnInitDialog(ui::DialogContext& ctx)
{
    const BOOL result = CHDWPropertyPage::OnInitDialog(ctx);
    if (m_bMarkModified)
        ui::SetModified(ctx);
    return result;
}

void CBoundPage::DoDataExchange(CDataExchange* pDX) { ExchangeBindings(pDX, m_pTable, m_nCount); }

}  // namespace hwconf32

CKOSettings::CKOSettings()
    : CBoundPage(hwconf32::kTemplateKorKox, "KOR/KOX", kKorKox, std::size(kKorKox), true)
{
}

BOOL CKOSettings::OnInitDialog(ui::DialogContext& ctx)
{
    const BOOL result = CBoundPage::OnInitDialog(ctx);
    ShowAboveOperatorLevels(ctx.Wnd(), kLaserDetails);
    return result;
}

// Goes through the library's setter, which writes at once, so the reset does not wait for OK or
// Apply. No binding table holds 115 or 116, so no control needs reloading.
void CKOSettings::OnReset()
{
    HDWSETUP_SetSetupValue(115, 0.0);
    HDWSETUP_SetSetupValue(116, 0.0);
}

BOOL CKOSettings::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (code != BN_CLICKED)
        return FALSE;
    if (id == 1085) {
        OnReset();
        return TRUE;
    }
    // The button counts as handled however the dialog ends, as its result is not used.
    if (id == kLaserDetails) {
        CEcoSimmer simmer;
        ui::DoModal(hwconf32::kSheetModule, hwconf32::kTemplateSimmer, simmer, ui::HandleOf(ctx.Wnd()));
        return TRUE;
    }
    return FALSE;
}

CWDSSettings::CWDSSettings() : CBoundPage(hwconf32::kTemplateWds, "WDS", kWds, std::size(kWds), true) {}

CFZSettings::CFZSettings() : CBoundPage(hwconf32::kTemplateFz, "FZ", kFz, std::size(kFz), true) {}

CWRPSettings::CWRPSettings() : CBoundPage(hwconf32::kTemplateWrp, "WRP", kWrp, std::size(kWrp), true) {}

CZebSettings::CZebSettings()
    : CBoundPage(hwconf32::kTemplateMbZeb, "MB/ZEB", kMbZeb, std::size(kMbZeb), false)
{
}

BOOL CZebSettings::OnInitDialog(ui::DialogContext& ctx)
{
    const BOOL result = CBoundPage::OnInitDialog(ctx);
    ShowAboveOperatorLevels(ctx.Wnd(), kExposingButton);
    return result;
}

BOOL CZebSettings::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (id != kExposingButton || code != BN_CLICKED)
        return FALSE;
    // The dialog gets the store this page is bound to, not one of its own, so both work on the
    // same settings.
    CExposingSettings exposing(SetupStore());
    ui::DoModal(hwconf32::kSheetModule, hwconf32::kTemplateExposing, exposing, ui::HandleOf(ctx.Wnd()));
    return TRUE;
}

CVxWSettings::CVxWSettings()
    : CBoundPage(hwconf32::kTemplateElectronic9000, "Electronic 9000", kElectronic9000, std::size(kElectronic9000),
                 false)
{
}

CAppSettings::CAppSettings()
    : CBoundPage(hwconf32::kTemplateApplications, "Applications", kApplications, std::size(kApplications), true)
{
}

// The table rows are exchanged first, then the two entries bound through store members, and last
// the emulation boxes, which share one number and so cannot be plain check rows.
void CAppSettings::DoDataExchange(CDataExchange* pDX)
{
    CBoundPage::DoDataExchange(pDX);
    CSetup& store = SetupStore();
    DDX_INIData(pDX, 1057, store.m_Path);
    DDX_INIData(pDX, 1060, store.m_CalibrationModeOn);
    // The emulation bits: 1069 emulate the PC side, 1070 the CAN bus, 1071 the KPD unit. Bits
    // above bit 2 are not kept.
    static constexpr int kBits[] = {1069, 1070, 1071};
    // Saving builds the number from zero: with 1069 and 1071 checked it is 1 | 4 = 5. A box that
    // is missing or in any state other than checked leaves its bit clear.
    if (pDX->m_bSaveAndValidate) {
        int emulation = 0;
        for (int bit = 0; bit < 3; ++bit) {
            ui::Window* box = pDX->PrepareCtrl(kBits[bit]);
            if (box != nullptr && box->GetCheck() == 1)
                emulation |= 1 << bit;
        }
        store.m_Emulation.SetInt(emulation);
        return;
    }
    // The stored text is read as a number and cut to its whole part before the bits are taken: "5"
    // checks 1069 and 1071 and clears 1070.
    const int emulation = hwconf32::TruncateToInt(HELPER_atof(store.m_Emulation.GetString()));
    for (int bit = 0; bit < 3; ++bit) {
        if (ui::Window* box = pDX->PrepareCtrl(kBits[bit]))
            box->SetCheck((emulation >> bit) & 1);
    }
}

BOOL CAppSettings::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (id != 1058 || code != BN_CLICKED)
        return FALSE;
    char folder[260] = {};
    CSetup& store = SetupStore();
    // A result of 0 leaves the store and the controls untouched.
    if (HELPER_GetPathDialog(ui::HandleOf(ctx.Wnd()), folder, sizeof folder, store.m_Path.GetString(), nullptr) != 0) {
        // The store must be set before the reload, because UpdateData(FALSE) fills the controls
        // from it; the other way round the old folder would stay on screen. The reload covers all
        // bound controls of the page, not just the path.
        store.m_Path.SetString(folder);
        ctx.UpdateData(FALSE);
    }
    return TRUE;
}
