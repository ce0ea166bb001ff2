/*
 * Pins down the crt replacements for Windows runtime functions, and the debug log, by comparing
 * their results with fixed expected values. Most checks run a table of inputs through one
 * function; those that write to caller buffers also use oversized input with guard bytes behind
 * the buffers. Random numbers depend on a seed kept per thread, and the date texts on both the
 * installed clock and the TZ variable, so those tests set this state first and put TZ back
 * afterwards. The log tests compare the whole debug.log and therefore need it empty when they
 * start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Clock.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/crt.h"

namespace {

TEST(Rand, FollowsTheWindowsSequencePerThread)
{
    // The Windows runtime's first values for the default seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    // Seeding explicitly makes the result independent of what earlier tests drew on this thread.
    crt::srand(1);
    for (int value : expected)
        EXPECT_EQ(crt::rand(), value);

    // Another thread starts from its own seed 1, whatever this thread did.
    std::vector<int> other;
    // The join comes before the vector is read, so the two threads do not touch it at the same
    // time.
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            other.push_back(crt::rand());
    }).join();
    EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));

    crt::srand(12345);
    // Starting from the opposite ends lets the first draw replace both. The loop then has to hit 0
    // and 32767 exactly, so a generator with a narrower range fails.
    int min = crt::kRandMax, max = 0;
    for (int i = 0; i < 100000; ++i) {
        int r = crt::rand();
        min = std::min(min, r);
        max = std::max(max, r);
    }
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 32767);
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
}

TEST(SplitPath, SplitsAsTheWindowsRuntime)
{
    // The four parts joined together give the path again: the drive keeps its colon, the directory
    // its last separator and the extension its dot. The last dot of the name splits it, so a.b.txt
    // gives a.b and .txt, while a dot in a directory name does not count.
    struct Case {
        const char* path;
        const char *drive, *dir, *fname, *ext;
    } cases[] = {
        {"C:\\TEMP\\TRVSERV.LOG", "C:", "\\TEMP\\", "TRVSERV", ".LOG"},
        {"c:/data/a.b.txt", "c:", "/data/", "a.b", ".txt"},
        {"name", "", "", "name", ""},
        {"dir.d\\name", "", "dir.d\\", "name", ""},
        {".profile", "", "", "", ".profile"},
        {"D:", "D:", "", "", ""},
        {"\\\\server\\share\\f.x", "", "\\\\server\\share\\", "f", ".x"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        crt::_splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    // Null outputs are skipped; a null path gives empty parts.
    char fname[_MAX_FNAME] = "x";
    crt::_splitpath("C:\\a\\b.c", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "b");
    // The buffer still holds "b" from the call before, so an empty result proves that it was
    // written.
    crt::_splitpath(nullptr, nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "");
}

TEST(SplitPath, LongPartsAreCutToTheirBuffers)
{
    // Guard bytes after each buffer must survive a path whose parts are all too long.
    std::string longDir = "C:\\" + std::string(400, 'd') + "\\";
    std::string path = longDir + std::string(400, 'f') + "." + std::string(400, 'e');
    // Members of type char need no padding, so each guard starts right behind the buffer it
    // watches.
    struct {
        char drive[_MAX_DRIVE];
        char guard1[8];
        char dir[_MAX_DIR];
        char guard2[8];
        char fname[_MAX_FNAME];
        char guard3[8];
        char ext[_MAX_EXT];
        char guard4[8];
    } out;
    // The buffers are filled as well, so a missing terminator would let the string run on into the
    // guard and fail the length checks.
    std::memset(&out, '#', sizeof(out));
    crt::_splitpath(path.c_str(), out.drive, out.dir, out.fname, out.ext);
    EXPECT_EQ(std::string(out.dir).size(), static_cast<size_t>(_MAX_DIR - 1));
    EXPECT_EQ(std::string(out.fname), std::string(_MAX_FNAME - 1, 'f'));
    EXPECT_EQ(std::string(out.ext).size(), static_cast<size_t>(_MAX_EXT - 1));
    for (const char* guard : {out.guard1, out.guard2, out.guard3, out.guard4})
        EXPECT_EQ(std::string(guard, 8), std::string(8, '#'));
}

TEST(MakePath, JoinsPartsAndStaysInsideTheBuffer)
{
    // A missing colon, directory separator or extension dot is added: "c", "data", "a" and "txt"
    // become c:data\a.txt. One already present, including a forward slash, is not doubled.
    struct Case {
        const char *drive, *dir, *fname, *ext, *path;
    } cases[] = {
        {"C:", "\\TEMP\\", "TRVSERV", ".000", "C:\\TEMP\\TRVSERV.000"},
        {"c", "data", "a", "txt", "c:data\\a.txt"},
        {nullptr, "x/", "y", nullptr, "x/y"},
        {"", "", "name", "", "name"},
    };
    for (const Case& c : cases) {
        char path[_MAX_PATH];
        crt::_makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.path);
    }
    std::string huge(1000, 'n');
    struct {
        char path[_MAX_PATH];
        char guard[8];
    } out;
    std::memset(&out, '#', sizeof(out));
    crt::_makepath(out.path, "C:", huge.c_str(), huge.c_str(), "ext");
    EXPECT_EQ(std::string(out.path).size(), static_cast<size_t>(_MAX_PATH - 1));
    EXPECT_EQ(std::string(out.guard, 8), std::string(8, '#'));
}

TEST(CaseInsensitiveCompare, FoldsToLowerCaseLikeTheWindowsRuntime)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"TRACEWINDOW", "tracewindow", 0},
        {"abc", "ABD", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        // Letters are folded to lower case, so '_' (0x5F) sorts before 'a' (0x61), not after 'A'.
        {"_", "A", -1},
        {"[", "a", -1},
        // Bytes above 0x7F are not folded and compare unsigned.
        {"\xC4", "\xE4", -1},
        {"\xE4", "a", 1},
    };
    // Reduces a result to -1, 0 or 1, because the table fixes only its sign: 5 gives 1 - 0 = 1 and
    // -7 gives 0 - 1 = -1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(crt::_stricmp(c.a, c.b)), c.sign);
        // Swapping the arguments must flip the sign, so every row tests both orders.
        EXPECT_EQ(sign(crt::_stricmp(c.b, c.a)), -c.sign);
    }
    EXPECT_EQ(crt::_strnicmp("COM2", "com1", 3), 0);
    EXPECT_LT(crt::_strnicmp("COM1", "com2", 4), 0);
    EXPECT_EQ(crt::_strnicmp("x", "y", 0), 0);
    EXPECT_EQ(crt::_stricmp(nullptr, "a"), crt::kCompareError);
    EXPECT_EQ(crt::_strnicmp("a", nullptr, 1), crt::kCompareError);
}

TEST(IntegerToText, RadixAndSignAsTheWindowsRuntime)
{
    struct Case {
        int value;
        int radix;
        const char* text;
    } cases[] = {
        {0, 10, "0"},
        {-123, 10, "-123"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 10, "2147483647"},
        {-1, 16, "ffffffff"}, // other radixes show the bits unsigned
        {255, 2, "11111111"},
        {INT_MIN, 2, "10000000000000000000000000000000"},
        {35, 36, "z"},
        {5, 1, ""}, // invalid radix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The longest text is INT_MIN in binary, 32 digits and the terminator, which takes 33
        // bytes.
        char buffer[34];
        EXPECT_STREQ(crt::_itoa(c.value, buffer, c.radix), c.text);
        EXPECT_STREQ(crt::_ltoa(c.value, buffer, c.radix), c.text);
    }
}

// A clock that stands still at one given second, so that texts made from it can be compared
// literally.
class FixedClock : public win32::ClockSource {
public:
    // File times count steps of 100 ns from 1601, so the Unix seconds are multiplied by 10,000,000
    // and moved by the distance between 1601 and 1970.
    explicit FixedClock(int64_t unixSeconds) : wall_(116444736000000000ull + static_cast<uint64_t>(unixSeconds) * 10'000'000ull) {}
    uint64_t MonotonicNanoseconds() override { return 0; }
    uint64_t SystemFileTime() override { return wall_; }
    void Delay(uint64_t) override {}

private:
    uint64_t wall_;
};

TEST(DateAndTimeTexts, ComeFromTheOneClockInLocalTime)
{
    // The text is copied because setenv may invalidate the pointer from getenv. The optional keeps
    // an unset TZ apart from an empty one.
    std::optional<std::string> previous;
    if (const char* tz = std::getenv("TZ"))
        previous = tz;
    // POSIX zone texts count hours west of Greenwich as positive, so CET-1 is one hour ahead of
    // UTC. The January date falls outside the summer time rule.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    FixedClock clock(1'704'150'245); // 2024-01-01 23:04:05 UTC: 2024-01-02 00:04:05 in CET
    {
        // The checks in this block do not abort the test on failure, so TZ is restored below in
        // either case.
        win32::ScopedClock scoped(clock);
        char date[9], time[9];
        EXPECT_STREQ(crt::_strdate(date), "01/02/24");
        EXPECT_STREQ(crt::_strtime(time), "00:04:05");
        int64_t stored = 0;
        EXPECT_EQ(crt::time(&stored), 1'704'150'245);
        EXPECT_EQ(stored, 1'704'150'245);
    }
    if (previous)
        setenv("TZ", previous->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Returns the log's bytes unchanged, line ends included, or an empty string if the file cannot be
// opened.
std::string ReadDebugLog()
{
    std::ifstream in(win32::DataRoot() / "logs" / "debug.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DebugOutput, AppendsWholeLinesToTheLog)
{
    OutputDebugString("first line\n");
    OutputDebugStringA("no line feed");
    OutputDebugString("");      // nothing
    OutputDebugString(nullptr); // nothing
    OutputDebugString("Gr\xFCn\n"); // not UTF-8: taken as 1252
    OutputDebugString("Gr\xC3\xBCn\r\n");
    // The text without a line feed gains one, the single byte FC arrives as the UTF-8 pair C3 BC,
    // and an existing CR LF stays as it is.
    EXPECT_EQ(ReadDebugLog(), "first line\nno line feed\nGr\xC3\xBCn\nGr\xC3\xBCn\r\n");
}

TEST(DebugOutput, LinesOfManyThreadsDoNotInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::string line = "thread " + std::to_string(t) + " " + std::string(2000, 'a' + t) + "\n";
            for (int i = 0; i < 50; ++i)
                OutputDebugString(line.c_str());
        });
    for (auto& t : threads)
        t.join();
    std::stringstream log(ReadDebugLog());
    std::string line;
    int count = 0;
    while (std::getline(log, line)) {
        ++count;
        // "thread ", one digit and a space make 9 characters, and 2000 letters follow. Text mixed
        // in from another thread would change this length or break the run of one letter checked
        // below.
        ASSERT_EQ(line.size(), 2009u);
        char fill = line.back();
        EXPECT_EQ(line.substr(9), std::string(2000, fill));
    }
    EXPECT_EQ(count, 200);
}

}  // namespace
