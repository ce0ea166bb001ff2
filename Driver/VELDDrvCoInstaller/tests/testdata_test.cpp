// The reader of the output tests' data files: what it takes, and each way a file is refused
// whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Driver/VELDDrvCoInstaller/TestDataFile.h"

namespace velddrv_test {
namespace {

using velddrv::ParseTestData;

TEST(CoInstTestData, NumbersAreReadWithPercentIBetweenSeparators)
{
    const struct {
        const char* text;
        size_t maxCount;
        std::vector<WORD> words;  // empty: refused
    } cases[] = {
        {"1,2,3", 10, {1, 2, 3}},
        {" 0x10;010\r\n65535\t0 ", 10, {16, 8, 65535, 0}},
        {"+7,,;\n", 10, {7}},
        {"1,2,3", 3, {1, 2, 3}},
        {"1,2,3,4", 3, {}},          // more numbers than the hardware takes
        {"65536", 10, {}},           // above a word
        {"-1", 10, {}},              // below zero
        {"12abc", 10, {}},           // a number with a tail
        {"0x", 10, {}},
        {"abc", 10, {}},
        {"", 10, {}},                // no number at all
        {" ,;\n", 10, {}},
        {"99999999999999999999999999999999999", 10, {}},
    };
    for (const auto& c : cases) {
        std::vector<WORD> words = {42};
        std::string error;
        const bool ok = ParseTestData(c.text, std::strlen(c.text), c.maxCount, words, error);
        EXPECT_EQ(ok, !c.words.empty()) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(error.empty(), ok) << c.text;
    }
    // A NUL inside the text is no separator.
    const char withNul[] = {'1', ',', '2', '\0', '3'};
    std::vector<WORD> words;
    std::string error;
    EXPECT_FALSE(ParseTestData(withNul, sizeof withNul, 10, words, error));
}

TEST(CoInstTestData, AFileOver16MiBIsRefusedUnread)
{
    const std::string path = std::filesystem::absolute("big.csv").string();
    {
        std::ofstream out(path);
        out << "1,";
    }
    std::vector<WORD> words;
    std::string error;
    EXPECT_TRUE(velddrv::ReadTestDataFile(path.c_str(), 10, words, error)) << error;
    EXPECT_EQ(words, (std::vector<WORD>{1}));
    // Exactly 16 MiB is still read; one byte more is refused, whatever it holds.
    {
        std::ofstream out(path, std::ios::app);
        out << std::string(velddrv::kMaxTestDataFileSize - 2, ' ');
    }
    EXPECT_TRUE(velddrv::ReadTestDataFile(path.c_str(), 10, words, error)) << error;
    std::ofstream(path, std::ios::app) << ' ';
    EXPECT_FALSE(velddrv::ReadTestDataFile(path.c_str(), 10, words, error));
    EXPECT_NE(error.find("16 MiB"), std::string::npos);
    EXPECT_TRUE(words.empty());
    EXPECT_FALSE(velddrv::ReadTestDataFile((path + ".missing").c_str(), 10, words, error));
}

}  // namespace
}  // namespace velddrv_test
