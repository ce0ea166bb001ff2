// The STARTUP_* exports.
#include "Station/splash32/Splash32.h"

#include <cstring>
#include <string_view>

#include "Station/splash32/Splash32App.h"
#include "Station/splash32/StartupDlg.h"
#include "platform/mfc/String.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

namespace {

// Each export enters the library's module state first, then fills, shows, finds or closes splash
// windows. STARTUPPARAMS carries the settings: InitRecord gives it a zeroed start, CopyField fills
// its texts, and CreateSplash turns it into a window that deletes itself on close. The two
// ShowStartup variants build a record and end in STARTUP_ShowStartup, which stores the handle that
// STARTUP_HideStartup later uses. The two WithPicture exports leave that handle alone, so their
// windows go by timeout or by being closed directly.
constexpr UINT kDefaultBitmap = 405;
constexpr UINT kRightsString = 1;
constexpr UINT kNoticeString = 2;
constexpr size_t kProgramLimit = 49;

HINSTANCE OwnModule() { return AfxGetStaticModuleState()->m_hCurrentInstanceHandle; }

// Copies a text into a fixed field, cut to `limit` bytes (at most the field's size - 1) and
// never inside a UTF-8 character; null copies nothing.
template <size_t N>
void CopyField(char (&field)[N], const char* text, size_t limit = N - 1)
{
    // Zeroing first supplies the terminating NUL and clears the field even when the text is null.
    std::memset(field, 0, N);
    if (!text)
        return;
    // The smaller limit wins: for a 50-byte field at most 49 bytes are copied, so the last byte
    // stays zero.
    const std::string_view cut = win32::CutUtf8(text, limit < N - 1 ? limit : N - 1);
    std::memcpy(field, cut.data(), cut.size());
}

void InitRecord(STARTUPPARAMS& params)
{
    // Must come first. It also empties szPictureFile, so a fresh record uses the bitmap resource.
    std::memset(&params, 0, sizeof params);
    params.hResourceModule = OwnModule();
    CString rights;
    rights.LoadString(kRightsString);
    CopyField(params.szRights, rights);
}

// Makes a splash window; null when no picture of a picture-file record could be read.
CStartupDlg* CreateSplash(const STARTUPPARAMS& params, int timeout, bool needPicture)
{
    auto* dialog = new CStartupDlg(params, timeout);
    // The constructor has already loaded the picture, so a failure is caught before OnInitDialog
    // shows anything.
    if (needPicture && !dialog->HasPicture()) {
        delete dialog;
        return nullptr;
    }
    dialog->OnInitDialog();
    return dialog;
}

}  // namespace

extern "C" {

int STARTUP_InitDLL(STARTUPPARAMS* params)
{
    SPLASH32_ENTER();
    if (!params)
        return 0;
    InitRecord(*params);
    return 1;
}

HINSTANCE STARTUP_GetResourceHandle()
{
    SPLASH32_ENTER();
    return OwnModule();
}

HWND STARTUP_ShowStartup(const STARTUPPARAMS* params)
{
    SPLASH32_ENTER();
    if (!params)
        return nullptr;
    CStartupDlg* dialog = CreateSplash(*params, 0, false);
    // A second splash replaces the remembered handle; the first stays until its owner closes it.
    splash32::RememberedSplash() = ui::HandleOf(dialog);
    return splash32::RememberedSplash();
}

HWND STARTUP_ShowStartupEx(HINSTANCE resourceModule, UINT bitmapId, const char* program, const char* version,
                           int textColor)
{
    SPLASH32_ENTER();
    STARTUPPARAMS params;
    // Nothing in params is set before this call; the fields below overwrite its defaults.
    InitRecord(params);
    params.hResourceModule = resourceModule;
    params.nBitmapID = bitmapId;
    CopyField(params.szProgram, program, kProgramLimit);
    CopyField(params.szVersion, version);
    params.nTextColor = static_cast<DWORD>(textColor);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString notice;
    notice.LoadString(kNoticeString);
    CString line;
    line.Format(notice, static_cast<int>(now.wYear));
    CopyField(params.szNotice, line);
    return STARTUP_ShowStartup(&params);
}

HWND STARTUP_ShowStartupWithDefaultBitmap(const char* program, const char* version)
{
    SPLASH32_ENTER();
    return STARTUP_ShowStartupEx(OwnModule(), kDefaultBitmap, program, version, 1);
}

int STARTUP_WithPictureID(const STARTUPPARAMS* params, int timeout)
{
    SPLASH32_ENTER();
    if (params) {
        STARTUPPARAMS resource = *params;
        // Emptying the name in the copy makes the dialog load the bitmap resource and leaves the
        // caller's record untouched.
        resource.szPictureFile[0] = '\0';
        CreateSplash(resource, timeout, false);
    }
    return 0;
}

BOOL STARTUP_WithPictureName(const STARTUPPARAMS* params, int timeout)
{
    SPLASH32_ENTER();
    // Without this check an empty name would make the dialog load the bitmap resource instead.
    if (!params || params->szPictureFile[0] == '\0')
        return FALSE;
    return CreateSplash(*params, timeout, true) != nullptr;
}

int STARTUP_HideStartup()
{
    SPLASH32_ENTER();
    HWND& remembered = splash32::RememberedSplash();
    if (QWidget* splash = ui::QtWindow::WidgetOf(remembered))
        splash->close();
    // Cleared at once, because the closed window is deleted only later.
    remembered = nullptr;
    return 1;
}

BOOL STARTUP_PreTranslateMessage(MSG* msg)
{
    SPLASH32_ENTER();
    return msg ? splash32::App().PreTranslateMessage(msg) : FALSE;
}

void STARTUP_OnIdle()
{
    SPLASH32_ENTER();
    // OnIdle returns non-zero while it wants another round, with the count rising from 0.
    for (LONG count = 0; splash32::App().OnIdle(count); ++count) {
    }
}

}  // extern "C"
