// The window helpers of HelpKit32, over ui::Window and the window announcements.
#include <cstring>

#include "platform/helpkit/HelpKit32.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowAnnouncement.h"

extern "C" {

HWND HELPER_FindWindow(LPCSTR title, int flag)
{
    if (title == nullptr)
        return nullptr;
    return ui::FindAnnouncedWindow(title, flag == 1);
}

BOOL HELPER_GetPathDialog(HWND owner, LPSTR buffer, int length, LPCSTR start, LPCSTR)
{
    if (buffer == nullptr || length < 1)
        return FALSE;
    CString folder;
    if (!ui::ChooseFolder(owner, start, folder))
        return FALSE;
    const size_t size = std::strlen(folder);
    // A folder cut short would name another folder: refused.
    if (size + 1 > static_cast<size_t>(length))
        return FALSE;
    std::memcpy(buffer, static_cast<LPCSTR>(folder), size + 1);
    return TRUE;
}

void HELPER_EnableAllChildWindows(HWND window, BOOL enable)
{
    if (ui::Window* target = ui::WindowOf(window))
        target->EnableAllChildren(enable);
}

void HELPER_CenterWindow(HWND window)
{
    if (ui::Window* target = ui::WindowOf(window))
        target->Center();
}

}  // extern "C"
