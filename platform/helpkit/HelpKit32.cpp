// The helper library's number, path and module-folder calls.
#include "platform/helpkit/HelpKit32.h"

#include <dlfcn.h>
#include <link.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace {

// Reads a number from the start of a text, tests for a directory and finds the folder a module was
// loaded from. Number reading first measures the extent by hand and then converts just that
// extent. The module folder comes from the dynamic loader unless a test has set an override; that
// string is the only shared state kept here, and it is read and written under this one lock.
std::mutex& OverrideLock()
{
    static std::mutex lock;
    return lock;
}

// Hold OverrideLock while using the returned reference; an empty string means no override.
std::string& ModuleFolderOverride()
{
    static std::string folder;
    return folder;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The host file of the shared object (or program) that holds the address; empty when unknown.
std::filesystem::path ModuleFile(const void* address)
{
    // Null stands for the program, whose path comes in Windows form and is converted to a host
    // path. The empty loader name below ends up here too.
    if (address == nullptr) {
        char program[MAX_PATH * 4] = {};
        if (GetModuleFileName(nullptr, program, sizeof program) == 0)
            return {};
        return win32::HostPathOrSetError(program);
    }
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || map == nullptr)
        return {};
    // The program's own entry has an empty name.
    if (map->l_name == nullptr || map->l_name[0] == '\0')
        return ModuleFile(nullptr);
    std::error_code error;
    // The overload with an error code keeps a failure from throwing out through the extern "C"
    // caller.
    const std::filesystem::path file = std::filesystem::canonical(map->l_name, error);
    return error ? std::filesystem::path() : file;
}

}  // namespace

extern "C" {

double HELPER_atof(LPCSTR text)
{
    if (text == nullptr)
        return 0.0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    // The sign is taken off here because std::from_chars accepts no leading plus.
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The extent of the number: digits, an optional point and digits, an optional exponent.
    const char* end = text;
    // Digits on both sides of the point are counted together, so .5 and 7. are numbers and a lone
    // point is not. Without a digit the result is 0, which also keeps inf and nan from reaching
    // from_chars.
    int digits = 0;
    for (; IsDigit(*end); ++end)
        ++digits;
    if (*end == '.')
        for (++end; IsDigit(*end); ++end)
            ++digits;
    if (digits == 0)
        return 0.0;
    bool negativeExponent = false;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-')
            negativeExponent = *exponent++ == '-';
        // An exponent counts only when it has a digit: for 1e+ the end stays behind the 1 and the
        // rest is ignored.
        if (IsDigit(*exponent)) {
            while (IsDigit(*exponent))
                ++exponent;
            end = exponent;
        } else {
            negativeExponent = false;
        }
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(text, end, value, std::chars_format::general);
    (void)stop;
    if (error == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : HUGE_VAL;
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

BOOL HELPER_IsPathAvailable(LPCSTR directory)
{
    if (directory == nullptr || directory[0] == '\0')
        return FALSE;
    const DWORD attributes = GetFileAttributes(directory);
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the directory bit
    // is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
}

BOOL HELPER_GetModulePath(HMODULE module, LPSTR buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return FALSE;
    // Emptied before the first step that can fail, so a refused call leaves an empty string.
    buffer[0] = '\0';
    std::string folder;
    {
        // The override is copied, so the lock is not held during the loader and file calls.
        std::lock_guard<std::mutex> guard(OverrideLock());
        folder = ModuleFolderOverride();
    }
    if (folder.empty()) {
        const std::filesystem::path file = ModuleFile(module);
        if (file.empty())
            return FALSE;
        folder = win32::ToWindowsPath(file.parent_path());
    }
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    if (folder.size() >= static_cast<size_t>(length))
        return FALSE;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return TRUE;
}

}  // extern "C"

namespace helpkit {

void SetModuleFolderForTests(LPCSTR folder)
{
    std::lock_guard<std::mutex> guard(OverrideLock());
    // A std::string cannot be assigned a null pointer, so null becomes the empty string that means
    // no override.
    ModuleFolderOverride() = folder != nullptr ? folder : "";
}

}  // namespace helpkit
