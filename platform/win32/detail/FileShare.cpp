#include "FileShare.h"

#include <cstdio>
#include <system_error>

#include "../DataRoot.h"
#include "../File.h"
#include "../WinError.h"

namespace win32::detail {
namespace {

constexpr off_t kAccessByte[3] = {0, 1, 2};  // read, write, delete
constexpr off_t kDenyByte[3] = {3, 4, 5};
constexpr unsigned kAccessBits[3] = {kReadAccess, kWriteAccess, kDeleteAccess};
constexpr DWORD kShareBits[3] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

std::filesystem::path RecordPath(const struct stat& file)
{
    std::filesystem::path folder = DataFolder("run") / "share";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    return folder / name;
}

bool Denied(const FileLockRecord& record, unsigned access)
{
    for (int i = 0; i < 3; ++i)
        if ((access & kAccessBits[i]) && record.OthersHoldAny(kDenyByte[i], 1))
            return true;
    return false;
}

}  // namespace

unsigned DataAccessOf(DWORD desiredAccess)
{
    unsigned access = 0;
    if (desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE))
        access |= kReadAccess;
    if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        access |= kWriteAccess;
    if (desiredAccess & (GENERIC_ALL | DELETE))
        access |= kDeleteAccess;
    return access;
}

std::unique_ptr<FileLockRecord> RecordOpen(const struct stat& file, unsigned access, DWORD shareMode, DWORD& error)
{
    error = 0;
    if (access == 0)
        return nullptr;  // an open for attributes only takes part in no share check
    std::unique_ptr<FileLockRecord> record = FileLockRecord::OpenGuarded(RecordPath(file), true, error);
    if (!record)
        return nullptr;
    bool conflict = Denied(*record, access);
    for (int i = 0; i < 3 && !conflict; ++i)
        if (!(shareMode & kShareBits[i]) && record->OthersHoldAny(kAccessByte[i], 1))
            conflict = true;
    if (conflict) {
        record->LetGo();
        error = ERROR_SHARING_VIOLATION;
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        if (access & kAccessBits[i])
            record->Take(kAccessByte[i], 1, false);
        if (!(shareMode & kShareBits[i]))
            record->Take(kDenyByte[i], 1, false);
    }
    record->ReleaseGuard();
    return record;
}

ShareCheck::ShareCheck(const struct stat& file, unsigned access)
{
    DWORD error = 0;
    record_ = FileLockRecord::OpenGuarded(RecordPath(file), false, error);
    if (!record_) {
        // No record: nobody has the file open.
        error_ = error == ERROR_FILE_NOT_FOUND ? 0 : error;
        return;
    }
    if (Denied(*record_, access))
        error_ = ERROR_SHARING_VIOLATION;
}

ShareCheck::~ShareCheck()
{
    if (record_)
        record_->LetGo();
}

}  // namespace win32::detail
