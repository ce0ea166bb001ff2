// The station log as the tests read it: trverr32's trace and error lines sent to one file of
// the test's data root, read back as texts without their stamps. For the tests of the board
// library and of the layers above it.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"

namespace testing_support {

constexpr const char* kLogFile = "C:\\card7032.log";

// The log settings of trverr32 (the application profile of a program without its own
// application object): every line of levels 1 (trace) and 8 (errors) into kLogFile.
inline void SendLogToFile()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\TraceScope\\LOGData", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, &disposition);
    auto set = [key](const char* name, const char* value) {
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                      static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
    };
    set("File", kLogFile);
    set("Level", "41");
    RegCloseKey(key);
}

// The texts of the log lines so far, without their stamps and line ends.
inline std::vector<std::string> LogLines()
{
    std::ifstream in(win32::ToHostPath(kLogFile).path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    std::istringstream split(whole.str());
    while (std::getline(split, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() >= 21 && line.compare(8, 3, " - ") == 0)
            lines.push_back(line.substr(21));
        else if (!line.empty() || !lines.empty())
            lines.push_back(line);
    }
    // A text ending in "\n" leaves an empty line behind it.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

inline size_t CountLines(const std::string& text)
{
    const auto lines = LogLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace testing_support
