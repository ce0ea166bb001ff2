// The controller command table: the words by index, the answer flags, the command list and the
// answer test of typed commands.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <cstring>
#include <set>

#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"

namespace trvdriver_test {
namespace {

// The position in this list is the command index used by the driver calls, so the order is part of
// the interface. A word put in the middle shifts all indexes behind it.
const char* const kWords[] = {
    "2SVe", "2SVo", "Ba", "Bc", "Be", "Bf", "Bo", "Bs", "Bu", "Cd", "Cs", "Cu", "Df", "Di", "Dk", "Dl", "Dm",
    "Dn",   "Do",   "Dr", "Ds", "Ep", "Fb", "Fc", "Fn", "Fo", "Fp", "Fs", "Gc", "Gd", "Ge", "Gf", "Gh", "Gr",
    "Gs",   "Gt",   "Hb", "Hp", "Hs", "Ip", "Lf", "Lg", "Ln", "Lr", "Ly", "Mb", "Mf", "Mn", "Mo", "Pl", "Po",
    "Pp",   "Pr",   "Ps", "Qu", "Rc", "Rd", "Re", "Rf", "Rm", "Rn", "Ro", "Rp", "Rs", "Rv", "Sa", "Sb", "Sc",
    "Sf",   "So",   "St", "Sv", "Sw", "Tm", "Tn", "Ts", "Tv", "Un", "Uo", "Wc", "Wd", "Wn", "Wo", "Ws",
};
// Indexes into kWords of the commands that expect an answer, for example 14 for "Dk", 34 for "Gs"
// and 70 for "St". They have to follow any change of the list.
const std::set<int> kAnswered = {14, 28, 29, 30, 31, 32, 33, 34, 35, 39, 53, 60, 62, 70, 76, 80};

class KommandoTest : public DriverTest {};

TEST_F(KommandoTest, WordsAndAnswerFlagsByIndex)
{
    // A wrong length must end the test here, because the loop below reads 84 entries.
    ASSERT_EQ(84u, std::size(kWords));
    CKommandoHelp help;
    for (WORD i = 0; i < 84; ++i) {
        char word[8] = {};
        ASSERT_EQ(word, TRVDRIVER_GetKommando(word, i));
        EXPECT_STREQ(kWords[i], word) << "index " << i;
        char flag[4] = {};
        // The third argument 1 asks for the answer flag, "y" or "n", in place of the word. The
        // call returns the buffer it was given.
        ASSERT_EQ(flag, help.GetKommandoOrReceive(flag, i, 1));
        EXPECT_STREQ(kAnswered.count(i) ? "y" : "n", flag) << "index " << i;
        char description[48] = {};
        ASSERT_NE(nullptr, help.GetKommandoDescription(description, i));
        EXPECT_LT(0u, std::strlen(description));
        // 40 characters and a terminator fill the 41 bytes left for the description in a 46-byte
        // list record.
        EXPECT_GE(40u, std::strlen(description)) << "index " << i;
    }
    char word[8] = {};
    EXPECT_STREQ("Ws", TRVDRIVER_GetKommando(word, 83));
}

TEST_F(KommandoTest, AnIndexPastTheTableGivesNullAndOneLine)
{
    char word[8] = "keep";
    // 84 is the first index past the end. The buffer must stay untouched, and each of the two
    // wrong indexes writes one line.
    EXPECT_EQ(nullptr, TRVDRIVER_GetKommando(word, 84));
    EXPECT_STREQ("keep", word);
    EXPECT_EQ(nullptr, TRVDRIVER_GetKommando(word, 0xFFFF));
    EXPECT_EQ(2u, CountLines("CKommandoHelp::GetKommandoOrReceive wrong number  "));
    EXPECT_EQ(nullptr, TRVDRIVER_GetKommando(nullptr, 3));
    char description[48] = "keep";
    CKommandoHelp help;
    EXPECT_EQ(nullptr, help.GetKommandoDescription(description, 84));
    EXPECT_STREQ("keep", description);
}

TEST_F(KommandoTest, CommandListHoldsEveryRecordWithZeroPadding)
{
    // Without a list the call just returns the number of records, so a caller can size its array
    // first.
    EXPECT_EQ(84, TRVDRIVER_InitKommando(nullptr));
    std::vector<TRVKommandoListEntry> list(84);
    // The fill value shows whether the padding is really written as zeros.
    std::memset(list.data(), 0xAB, list.size() * sizeof list[0]);
    EXPECT_EQ(84, TRVDRIVER_InitKommando(list.data()));
    // The record is read as bytes: the word takes the first five, padded with zeros, and the
    // description starts at byte 5. The text has 26 characters and a terminator, so the padding
    // checked below runs from byte 32 to 45.
    const auto* record = reinterpret_cast<const unsigned char*>(&list[25]);
    EXPECT_EQ(0, std::memcmp(record, "Fo\0\0\0", 5));
    const char description[] = "set focus on display Fo###";
    EXPECT_EQ(0, std::memcmp(record + 5, description, sizeof description));
    for (size_t i = 5 + sizeof description; i < 46; ++i)
        EXPECT_EQ(0, record[i]) << "byte " << i;
    for (size_t i = 0; i < 84; ++i)
        EXPECT_STREQ(kWords[i], list[i].kommando);
}

// A leading "@" forces the answer 1 and is removed from the text, even for "So", which expects
// none. Without it the first two characters decide, so "Gs0123" counts as "Gs". A single "S" is
// too short to match.
TEST_F(KommandoTest, ReceiveNecessaryComparesTheFirstTwoCharacters)
{
    struct Case {
        const char* command;
        BOOL answer;
        const char* after;
    } cases[] = {
        {"St", 1, "St"},     {"So", 0, "So"},   {"Gs0123", 1, "Gs0123"}, {"2SVe", 0, "2SVe"},
        {"2SVo", 0, "2SVo"}, {"@So", 1, "So"},  {"@", 1, ""},            {"", 0, ""},
        {"S", 0, "S"},       {"Wd1", 1, "Wd1"}, {"Xx", 0, "Xx"},         {"Dk", 1, "Dk"},
    };
    for (const Case& c : cases) {
        // The call may shorten the text in place, so it needs a writable copy and not the literal.
        char text[16] = {};
        std::strcpy(text, c.command);
        EXPECT_EQ(c.answer, TRVDRIVER_GetReceiveNecessary(text)) << c.command;
        EXPECT_STREQ(c.after, text) << c.command;
    }
    EXPECT_EQ(0, TRVDRIVER_GetReceiveNecessary(nullptr));
}

}  // namespace
}  // namespace trvdriver_test
