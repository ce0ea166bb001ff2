// The "Progress" window (dialog 130): shown modally while the board's processor software is
// being downloaded. It shows "Connecting to hardware...", then "Downloading software..." with
// the download state (0 to 1000) on its bar. Its window sends it kProgressStep again and again
// while it is open; each step processes nothing itself but sleeps 50 ms through the platform
// clock, and when a second of the tick count has passed since the last poll it reads the
// hardware status. It closes (IDOK) when the state reaches 1000 or the status cannot be read,
// and on "&Cancel" (IDCANCEL). GUI thread only.
#pragma once

#include "platform/ui/DialogPresenter.h"
#include "platform/win32/WinTypes.h"

namespace velddrv {

inline constexpr int kProgressTemplate = 130;
inline constexpr UINT kProgressStep = 0x0400 + 1;  // WM_USER + 1, from the window to its logic

enum ProgressControl : int {
    IDC_PROGRESS_TEXT = 13001,  // the state text
    IDC_PROGRESS_BAR,           // the bar; its text is the position, 0 to 1000
};

class ProgressWindow : public ui::DialogLogic {
public:
    explicit ProgressWindow(HANDLE device) : device_(device) {}

    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    LRESULT OnMessage(ui::DialogContext& ctx, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The hardware status reads made so far.
    int Polls() const { return polls_; }

private:
    void Poll(ui::DialogContext& ctx);

    HANDLE device_;
    DWORD lastPoll_ = 0;
    int polls_ = 0;
    bool ended_ = false;
};

// Whether the board's download is still running: the status can be read and its state is
// below 1000.
bool DownloadRunning(HANDLE device);

}  // namespace velddrv
