// Fixture of the board tests: the port simulator with its virtual clock installed, every port
// shadow and the library-wide board state reset, no last error, emulation off, the library's
// log going to a file of the test's data root, and the board objects created. At the end the
// setup store is let go, so that each test reads the setup of its own data root.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/ports/PortSimulator.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"

namespace card7000_test {

using testing_support::PortEvent;
using testing_support::PortSimulator;
using testing_support::Step;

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

class CardTest : public testing::Test {
protected:
    CardTest()
    {
        SendLogToFile();
        card7000::ResetPortShadows();
        TRVERROR_ClearError();
        ASM_SetEmulation(0);
        EXPECT_EQ(1, CARD7000_CreateCardObjects());
        sim.ClearEvents();
    }
    ~CardTest() override
    {
        CARD7000_DeleteCardObjects();
        ASM_SetEmulation(0);
        // The setup store holds its values for the process: the next test reads its own root.
        HDWSETUP_CleanUpDLL();
    }

    void Emulate() { CARD7000_SetEmulation(1); sim.ClearEvents(); }

    PortSimulator sim;
};

}  // namespace card7000_test
