// Full paths, the current folder and the folders of the system.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"

namespace {

using win32::detail::Fail;

// Windows' buffer rule: the text and its NUL when they fit (returning the length without the
// NUL), else the size needed with the NUL and nothing written.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // The comparison is strict to leave room for the NUL: "C:\TEMP\" has 8 characters, so a size
    // of 9 writes it and returns 8, while a size of 8 writes nothing and returns 9.
    if (buffer && size > text.size()) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

// Gives a host path, not a drive-letter one. "." and ".." are removed from the text alone, without
// resolving links.
std::string AbsoluteFolder(const char* name)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(win32::DataFolder(name), ec);
    return folder.lexically_normal().string();
}

}  // namespace

DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (filePart)
        *filePart = nullptr;
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    DWORD error = 0;
    if (!win32::FullWindowsPath(fileName, full, error)) {
        SetLastError(error);
        return 0;
    }
    DWORD result = CopyOut(full, buffer, bufferLength);
    if (result < bufferLength && filePart) {
        // In "C:\DIR\A.TXT" the last separator is at index 6, so the file part starts at buffer +
        // 7. A path that ends in a separator has no file part and leaves the pointer null.
        size_t last = full.find_last_of("\\/");
        if (last != std::string::npos && last + 1 < full.size())
            *filePart = buffer + last + 1;
    }
    return result;
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer)
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
        SetLastError(win32::detail::WindowsErrorOf(ec.value()));
        return 0;
    }
    return CopyOut(win32::ToWindowsPath(cwd), buffer, bufferLength);
}

BOOL SetCurrentDirectory(LPCSTR pathName)
{
    std::filesystem::path host = win32::HostPathOrSetError(pathName);
    if (host.empty())
        return FALSE;
    if (::chdir(host.c_str()) != 0) {
        // The general mapping would turn ENOTDIR into ERROR_PATH_NOT_FOUND, so it is caught before
        // FailWithErrno.
        if (errno == ENOTDIR)
            return Fail(ERROR_DIRECTORY);
        return win32::detail::FailWithErrno(host);
    }
    return TRUE;
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(AbsoluteFolder("windows"), buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(AbsoluteFolder("system"), buffer, size);
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer)
{
    static const char* const kTempPath = "C:\\TEMP\\";
    std::filesystem::path host = win32::HostPathOrSetError(kTempPath);
    std::error_code ec;
    // create_directories returns false when the folder is already there, so that case is asked
    // first. The folder is thus made on first use.
    if (host.empty() || (!std::filesystem::is_directory(host, ec) && !std::filesystem::create_directories(host, ec))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOut(kTempPath, buffer, bufferLength);
}

// A non-zero `unique` only builds the name and touches no file; zero searches for a free number
// and leaves an empty file under that name to reserve it.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName)
{
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = pathName;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    // At most three characters of the prefix are used, and strnlen reads no further than that.
    if (prefixString)
        base.append(prefixString, strnlen(prefixString, 3));
    auto nameOf = [&base](UINT number) {
        char digits[16];
        // The number is upper-case hex without padding: folder "C:\TEMP", prefix "abc" and number
        // 26 give "C:\TEMP\abc1A.TMP".
        std::snprintf(digits, sizeof digits, "%X.TMP", number & 0xFFFFu);
        return base + digits;
    };
    auto copyName = [tempFileName](const std::string& name) {
        if (name.size() >= MAX_PATH)
            return false;
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    // Only the low 16 bits count, so 0x10000 becomes 0 and takes the searching path.
    unique &= 0xFFFFu;
    if (unique != 0) {
        if (!copyName(nameOf(unique))) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        return unique;
    }
    // Free numbers are looked for from a start that differs between processes and calls.
    UINT start = static_cast<UINT>((::getpid() * 2654435761u) ^ static_cast<UINT>(std::time(nullptr))) & 0xFFFFu;
    for (UINT i = 0; i < 0xFFFFu; ++i) {
        // Numbers run from 1 to 65535, because 0 is the failure result. A start of 65534 gives
        // 65535 first and then wraps to 1; the 65535 passes try each number once.
        UINT number = (start + i) % 0xFFFFu + 1;
        std::string name = nameOf(number);
        // Checked before the file is created, so no file is left behind whose name could not be
        // returned.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        // CREATE_NEW tests and creates in one step, so two callers cannot both get the same
        // number.
        HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            copyName(name);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_SHARING_VIOLATION)
            continue;
        // A missing file or path here means the given folder does not exist, which is reported as
        // ERROR_DIRECTORY.
        SetLastError(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ERROR_DIRECTORY : error);
        return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size)
{
    // Only the running program, asked for with a null module, has a name here.
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        SetLastError(win32::detail::WindowsErrorOf(ec.value()));
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(fileName, path.c_str(), path.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    // A short buffer gets a cut, terminated text and the result is `size`: "/opt/app" with size 5
    // gives "/opt" and returns 5. A complete copy returns less than `size`.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
