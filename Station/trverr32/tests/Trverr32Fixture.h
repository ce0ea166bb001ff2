// Test fixture of trverr32: each test starts with the library's process-wide switches at their
// load values and sets the log settings it needs in the profile of the library's own
// application (registry key "TarvoTrv"), as a program without an application object of its own
// has them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ctime>
#include <string>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Clock.h"

namespace trverr32_test {

constexpr const char* kLogKey = "Software\\TarvoTrv\\TraceScope\\LOGData";

inline void SetLogSettings(const char* file, const char* level)
{
    if (file != nullptr)
        station_test::SetUserValue(kLogKey, "File", file);
    if (level != nullptr)
        station_test::SetUserValue(kLogKey, "Level", level);
}

// A clock standing at 2026-03-04 05:06:07 UTC, shown in UTC.
class FixedClock : public win32::ClockSource {
public:
    FixedClock()
    {
        const char* tz = std::getenv("TZ");
        previousTz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~FixedClock() override
    {
        if (previousTz_)
            setenv("TZ", previousTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    uint64_t MonotonicNanoseconds() override { return 1; }
    // 100-ns units since 1601: 11644473600 s to 1970, then 1772600767 s to the stamp.
    uint64_t SystemFileTime() override { return (11644473600ull + 1772600767ull) * 10000000ull; }
    void Delay(uint64_t) override {}

private:
    std::optional<std::string> previousTz_;
};

// The lines of a log file without their stamps, each followed by "|" in place of its CR LF.
inline std::string LogTexts(const std::filesystem::path& file)
{
    const std::string whole = station_test::ReadWhole(file);
    std::string texts;
    for (size_t at = 0; at < whole.size();) {
        const size_t end = whole.find("\r\n", at);
        const std::string line = whole.substr(at, end == std::string::npos ? std::string::npos : end - at);
        texts += line.substr(std::min<size_t>(line.size(), 21)) + "|";  // "MM/DD/YY - HH:MM:SS: "
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return texts;
}

class Trverr32Test : public testing::Test {
protected:
    Trverr32Test()
    {
        TRVERROR_SetErrorLevel(0);
        TRVERROR_EnableWriteToTraceScope(1);
    }
};

}  // namespace trverr32_test
