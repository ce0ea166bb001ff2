// The "Progress" window of the processor software's download.
#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"

#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "platform/win32/Clock.h"

namespace velddrv {

namespace {

constexpr DWORD kFinished = 1000;

void SetItem(ui::DialogContext& ctx, int id, const CString& text)
{
    // A missing window or control is passed over, so callers need no check.
    if (ui::Window* item = ctx.Wnd() ? ctx.Wnd()->Item(id) : nullptr)
        item->SetText(text);
}

}  // namespace

bool DownloadRunning(HANDLE device)
{
    _HardwareStatus status;
    // An unreadable status counts as not running, so no progress window opens for it.
    return VELDDRV_GetHardwareStatus(device, &status) && status.downloadState < kFinished;
}

BOOL ProgressWindow::OnInitDialog(ui::DialogContext& ctx)
{
    SetItem(ctx, IDC_PROGRESS_TEXT, "Connecting to hardware...");
    SetItem(ctx, IDC_PROGRESS_BAR, "0");
    // Counting starts at the opening, so the first status read comes about a second later.
    lastPoll_ = GetTickCount();
    return TRUE;
}

LRESULT ProgressWindow::OnMessage(ui::DialogContext& ctx, UINT message, WPARAM, LPARAM)
{
    // 0 means that no step was done. `ended_` keeps steps that arrive after the end from polling
    // the board or closing the dialog again.
    if (message != kProgressStep || ended_)
        return 0;
    Sleep(50);
    // The difference of two tick counts stays right across the counter's wrap.
    if (GetTickCount() - lastPoll_ >= 1000) {
        lastPoll_ = GetTickCount();
        Poll(ctx);
    }
    return 1;
}

void ProgressWindow::Poll(ui::DialogContext& ctx)
{
    ++polls_;
    _HardwareStatus status;
    // A failed read closes the window too; otherwise it would stay open on a board that no longer
    // answers.
    if (!VELDDRV_GetHardwareStatus(device_, &status) || status.downloadState >= kFinished) {
        ended_ = true;
        ctx.EndDialog(IDOK);
        return;
    }
    SetItem(ctx, IDC_PROGRESS_TEXT, "Downloading software...");
    CString position;
    position.Format("%u", status.downloadState);
    SetItem(ctx, IDC_PROGRESS_BAR, position);
}

}  // namespace velddrv
