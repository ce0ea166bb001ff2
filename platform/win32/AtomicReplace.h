// AtomicReplace: replaces a file whole. The new content is written into a temporary beside the
// target (same folder, named ".NAME.tmp-PID-N"); Commit flushes it, renames it into place and
// flushes the folder, so the name holds either the old file or the whole new one, also after a
// crash. An object destroyed without a successful Commit removes its temporary, leaving the old
// file byte for byte. Each replace first removes the temporaries of this naming in that folder
// whose process no longer exists (left by a writer that was killed).
//
// Share modes are those of CreateFile with CREATE_ALWAYS on the target: a folder or a read-only
// file is refused with ERROR_ACCESS_DENIED, a file that is open with a share mode forbidding the
// access (or that the share mode forbids) with ERROR_SHARING_VIOLATION, and until the object ends
// the replace counts as an open of the old file with that access and share mode (a name that
// holds no file yet stays free until Commit). The new file keeps the old file's permissions
// (and, where the process may, its owner); a new name gets those CreateFile would give it.
//
// Every user of the file layer that replaces a whole file goes through this class (the profile
// writer, CoreIO's archiver). One object belongs to one thread; distinct objects are independent.
// A child process after fork leaves an inherited object's temporary and share record alone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "platform/win32/WinTypes.h"

namespace win32 {

namespace detail {
class ShareSlot;
}

class AtomicReplace {
public:
    // Starts the replace of the file the host path `target` names (a symbolic link is followed to
    // its file): checks and records the access as above, removes the folder's stale temporaries
    // and creates the temporary. `desiredAccess`, `shareMode` and `attributes` are CreateFile's
    // (FILE_ATTRIBUTE_READONLY makes a new file read-only). Error() tells the outcome.
    AtomicReplace(const std::filesystem::path& target, DWORD desiredAccess, DWORD shareMode, DWORD attributes);
    // Removes the temporary unless Commit succeeded.
    ~AtomicReplace();
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // 0 while the replace can go on, else the Windows error that ended it.
    DWORD Error() const { return error_; }
    // The temporary and the file it replaces (host paths).
    const std::filesystem::path& Temporary() const { return temporary_; }
    const std::filesystem::path& Target() const { return target_; }

    // Appends bytes to the temporary; 0 or the Windows error (the replace then fails as a whole).
    DWORD Write(const void* bytes, size_t count);
    // Flushes the temporary, renames it over the target and flushes the folder. 0 on success;
    // otherwise the temporary is removed, the target stays as it was and the error is returned.
    DWORD Commit();
    // Removes the temporary now; the target stays as it was.
    void Abandon();

    // True when a replace can stand for a truncating open of the name: it names no file yet or a
    // regular file. Folders, devices and pipes are opened in place.
    static bool Replaces(const std::filesystem::path& target);

private:
    DWORD Fail(DWORD error);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    mode_t mode_ = 0;     // the permissions the new file gets
    pid_t owner_ = 0;     // the process that made the temporary
    bool done_ = false;   // committed or abandoned
    DWORD error_ = 0;
    std::unique_ptr<detail::ShareSlot> share_;
};

}  // namespace win32
