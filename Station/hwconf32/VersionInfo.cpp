// The version text: the first line of the version file TRVFND*.TXT in the library's folder.
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/detail/Library.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

// Longest first line kept; the rest of a longer one is not read.
constexpr size_t kMaxLine = 4096;

// The file name of the first version file in the folder that is not a folder itself.
bool FindVersionFile(const std::string& folder, std::string& name)
{
    WIN32_FIND_DATA found{};
    const HANDLE find = FindFirstFile((folder + "TRVFND*.TXT").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            name = found.cFileName;
            any = true;
        }
    } while (!any && FindNextFile(find, &found));
    FindClose(find);
    return any;
}

// Reads the first line of the file, without its line end. The file is opened for reading only:
// its attributes and times stay as they are.
bool ReadFirstLine(const std::string& path, std::string& line)
{
    const HANDLE file =
        CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    line.clear();
    char chunk[256];
    DWORD read = 0;
    bool ended = false;
    while (!ended && line.size() < kMaxLine && ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read && line.size() < kMaxLine; ++i) {
            if (chunk[i] == '\n') {
                ended = true;
                break;
            }
            line += chunk[i];
        }
    }
    CloseHandle(file);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A line that is not UTF-8 was written in the Windows code page.
    if (!win32::Utf8ToUtf16Strict(line))
        line = win32::Cp1252ToUtf8(line);
    return true;
}

}  // namespace

extern "C" {

int HDWSETUP_GetVersionInfo(char* buffer, int length)
{
    HWCONF32_ENTER();
    if (buffer == nullptr || length <= 0)
        return 0;
    char folder[MAX_PATH * 4] = {};
    std::string name;
    if (!HELPER_GetModulePath(reinterpret_cast<HMODULE>(&HDWSETUP_GetVersionInfo), folder, sizeof folder) ||
        !FindVersionFile(folder, name)) {
        hwconf32::CopyText(buffer, length, "STFND*.TXT not found");
        return 0;
    }
    std::string line;
    if (!ReadFirstLine(folder + name, line)) {
        hwconf32::CopyText(buffer, length, "Could not read TRVFND*.TXT!");
        return 0;
    }
    hwconf32::CopyText(buffer, length, line.c_str());
    return 1;
}

}  // extern "C"
