/*
 * Holds one process-wide file-dialog hook, which SetFileDialogHook swaps under a mutex. ChooseFile
 * copies it under the same mutex and runs the copy unlocked, so a hook may itself use these
 * functions.
 */
#include "platform/ui/FileDialog.h"

#include <mutex>

namespace ui {

namespace {

std::mutex gMutex;
FileDialogHook& Hook()
{
    static FileDialogHook hook;
    return hook;
}

}  // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    std::lock_guard lock(gMutex);
    std::swap(Hook(), hook);
    return hook;
}

bool ChooseFile(const FileDialogRequest& request, CString& path)
{
    FileDialogHook hook;
    {
        std::lock_guard lock(gMutex);
        hook = Hook();
    }
    return hook && hook(request, path);
}

}  // namespace ui
