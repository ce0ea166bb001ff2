// HDWSETUP_ShowDialog: the setup sheet and what follows its OK; HDWSETUP_ReplaceMeasureItemText.
#include <memory>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/InstallPropertySheet.h"
#include "Station/hwconf32/MachinePages.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ui/PropertySheetPresenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowAnnouncement.h"
#include "platform/win32/Messages.h"

namespace {

// The text every station program's main window title holds.
constexpr const char* kStationTitle = "Tarvo Quenlar";

// A running station program is brought to the top; 1 when there is one.
int FindRunningStationProgram()
{
    HWND window = HELPER_FindWindow(kStationTitle, 1);
    if (window == nullptr)
        return 0;
    BringWindowToTop(window);
    return 1;
}

// Removes and dispatches the messages waiting in the thread's queue, up to a quit, which is put
// back for the thread's own loop rather than lost.
void DrainThreadQueue()
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        DispatchMessage(&message);
    }
}

// The sheet and its eight pages, for the time of one showing.
struct SetupSheet {
    CInstallPropertySheet sheet;
    std::unique_ptr<CSetup> base = std::make_unique<CSetup>();
    CKOSettings korKox;
    CWDSSettings wds;
    CFZSettings fz;
    CWRPSettings wrp;
    CZebSettings mbZeb;
    CVxWSettings electronic9000;
    CAppSettings applications;

    SetupSheet()
    {
        for (CHDWPropertyPage* page : {static_cast<CHDWPropertyPage*>(base.get()),
                                       static_cast<CHDWPropertyPage*>(&korKox), static_cast<CHDWPropertyPage*>(&wds),
                                       static_cast<CHDWPropertyPage*>(&fz), static_cast<CHDWPropertyPage*>(&wrp),
                                       static_cast<CHDWPropertyPage*>(&mbZeb),
                                       static_cast<CHDWPropertyPage*>(&electronic9000),
                                       static_cast<CHDWPropertyPage*>(&applications)})
            sheet.AddPage(page);
    }
};

}  // namespace

extern "C" {

int HDWSETUP_ShowDialog(HWND, int startFlag)
{
    HWCONF32_ENTER();
    auto setup = std::make_unique<SetupSheet>();
    // The first page is the store object while the sheet is shown; the one before goes now.
    hwconf32::ReplaceStore(setup->base.get(), false);
    const BOOL switchBefore = hwconf32::SetWriteBackSwitch(FALSE);

    const INT_PTR shown = ui::DoModalSheet(hwconf32::kSheetModule, setup->sheet, nullptr);
    setup->sheet.Closed();

    int result = 2;
    if (shown == IDOK) {
        // The sheet's own window is gone now: its caption holds the search text too.
        if (HELPER_FindWindow(kStationTitle, 1) != nullptr)
            TRVERROR_ShowErrorEx(95, nullptr);
        bool takeOver = true;
        while (FindRunningStationProgram() != 0) {
            if (TRVERROR_ShowQuestionEx(96, nullptr) != IDYES) {
                takeOver = false;
                break;
            }
        }
        if (takeOver) {
            TRVERROR_ShowWarningEx(97, nullptr);
            result = setup->sheet.m_nInstall != 0 ? 100 : 1;
            hwconf32::StampOperatorMode(hwconf32::ValidOperatorMode(setup->base->m_OPMode.GetInt()));
            hwconf32::SetWriteBackSwitch(TRUE);
            DrainThreadQueue();
            if (startFlag != 0)
                hwconf32::StartCopyProgram();
        }
    } else if (hwconf32::PendingCopyCommands() != 0) {
        TRVERROR_ShowErrorEx(98, nullptr);
    }

    hwconf32::ReplaceStore(nullptr, false);
    // The pages go now; the first page's own entries are written only when the switch is on.
    setup.reset();
    // A sheet that was not taken over leaves the switch as it was before, so that entries
    // changed later are written back again.
    if (result == 2)
        hwconf32::SetWriteBackSwitch(switchBefore);
    return result;
}

void HDWSETUP_ReplaceMeasureItemText(HWND dialog, const MEASUREITEM* items, int count)
{
    HWCONF32_ENTER();
    ui::Window* window = ui::WindowOf(dialog);
    if (window == nullptr || items == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        ui::Window* control = window->Item(static_cast<int>(items[i].controlId));
        if (control == nullptr)
            continue;
        if (items[i].kind == 0)
            control->SetText(HDWSETUP_IsResolutionMM() ? "p/mm" : "dpi");
        else if (items[i].kind == 1)
            control->SetText(HDWSETUP_IsMeasureMM() ? "mm" : "inch");
    }
}

}  // extern "C"
