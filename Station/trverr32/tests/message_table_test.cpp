// The message table as TRVERROR_GetMessage hands it out: its size, numbers, letters,
// placeholders, and the texts whose oddities belong to them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Station/trverr32/Trverr32.h"

namespace {

// Every text of the table, read through the export (numbers without text give the fallback).
std::map<UINT, std::string> AllTexts()
{
    std::map<UINT, std::string> texts;
    // Walks the whole 16-bit number range, gaps included. UINT is wider than 16 bits, so the
    // counter passes 0xFFFF and the loop ends.
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        char buffer[1024];
        EXPECT_EQ(1, TRVERROR_GetMessage(id, buffer, sizeof buffer));
        // A number without a text is recognised by its fallback sentence, rebuilt here with the
        // same number. 99 yields "ERROR-Message 99 not defined, ..." and stays out of the map, so
        // the map's size is the number of defined messages.
        const std::string text = buffer;
        if (text != "ERROR-Message " + std::to_string(id) + " not defined, contact your system administrator")
            texts[id] = text;
    }
    return texts;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character after the last hit, so overlapping hits would each count.
    // The placeholders and the grave accent counted here cannot overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(MessageTableTest, Integrity)
{
    const auto texts = AllTexts();
    EXPECT_EQ(636u, texts.size());
    // The map is sorted by number, so its first and last entries are the lowest and highest
    // defined numbers.
    EXPECT_EQ(1u, texts.begin()->first);
    EXPECT_EQ(4916u, texts.rbegin()->first);

    int errors = 0, messages = 0, warnings = 0, strings = 0, numbers = 0, graves = 0;
    for (const auto& [id, raw] : texts) {
        const std::string text = id == 2100 ? raw.substr(1) : raw;  // 2100 begins with a blank
        switch (text[0]) {
        case 'F': ++errors; break;
        case 'M': ++messages; break;
        case 'W': ++warnings; EXPECT_EQ(4915u, id); break;
        default: ADD_FAILURE() << id << ": " << text;
        }
        // The letter, the four-digit number and a colon; 4645 and 4751 print other numbers.
        char number[8];
        // Number 4 becomes "0004:", which must equal the five characters after the letter of
        // "F0004: Unable ...". The buffer has room for five digits, the colon and the terminator.
        std::snprintf(number, sizeof number, "%04u:", id);
        if (id != 4645 && id != 4751) {
            EXPECT_EQ(number, text.substr(1, 5)) << id;
        }
        // FillPlaceholder fills one placeholder per text, so a second one would reach the user
        // unfilled.
        EXPECT_LE(Count(text, "%s") + Count(text, "%d"), 1) << id;
        strings += Count(text, "%s");
        numbers += Count(text, "%d");
        graves += Count(text, "`");
        EXPECT_EQ(std::string::npos, text.find('\\')) << id;
    }
    // The three letter counts add up to the 636 texts: 556 + 79 + 1. With at most one placeholder
    // per text, 236 + 2 means that 238 messages take an argument.
    EXPECT_EQ(556, errors);
    EXPECT_EQ(79, messages);
    EXPECT_EQ(1, warnings);
    EXPECT_EQ(236, strings);
    EXPECT_EQ(2, numbers);
    // These two numbers account for both "%d" counted above.
    EXPECT_EQ(1, Count(texts.at(4729), "%d"));
    EXPECT_EQ(1, Count(texts.at(4790), "%d"));
    EXPECT_EQ(26, graves);
}

TEST(MessageTableTest, TextsKeepTheirOddities)
{
    const auto texts = AllTexts();
    EXPECT_EQ("F4656: The Task %s has not been killed correctly.", texts.at(4645));
    // Position 0 makes this a prefix check: 4751 prints 7451, and the rest of its text is not
    // compared.
    EXPECT_EQ(0u, texts.at(4751).find("F7451: "));
    EXPECT_EQ("M3019:%s", texts.at(3019));
    // Index 6 is the character right after the letter, four digits and colon; in "M3019:%s" it is
    // the percent sign.
    for (UINT id : {3019u, 4573u, 4742u})
        EXPECT_NE(' ', texts.at(id)[6]) << id;  // no blank after the colon
    EXPECT_EQ(0u, texts.at(2100).find(" F2100: Error while initializing the electronic rack \n-is the machine"));
    EXPECT_EQ("F0004: Unable to write to file %s. (check free disk space !)", texts.at(4));
    EXPECT_EQ("F4561: Can`t change aktivated network", texts.at(4561));
    EXPECT_EQ("F4876: The highest distance is greater than the max screenlength. This is [mm]: \"%s\" !",
              texts.at(4876));
    for (UINT id : {25u, 29u, 32u, 1026u, 1060u, 2100u, 2108u, 2137u, 3007u, 3008u, 3016u, 4013u, 4529u, 4577u, 4599u,
                    4682u})
        EXPECT_EQ(' ', texts.at(id).back()) << id;
    // The list above names 16 numbers. Counting the whole table as well shows that no other text
    // ends in a blank.
    int endingInBlank = 0;
    for (const auto& entry : texts)
        endingInBlank += entry.second.back() == ' ' ? 1 : 0;
    EXPECT_EQ(16, endingInBlank);
}

TEST(MessageTableTest, GetMessageBuffers)
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The size includes the terminator: 10 leaves nine characters of the fallback, and 7 below
    // leaves exactly "F0004:".
    EXPECT_EQ(1, TRVERROR_GetMessage(99, buffer, 10));
    EXPECT_STREQ("ERROR-Mes", buffer);
    EXPECT_EQ(1, TRVERROR_GetMessage(4, buffer, 7));
    EXPECT_STREQ("F0004:", buffer);
    // The fresh fill makes a write visible: with a size of zero or below the buffer must stay
    // untouched, though the call still returns 1.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(1, TRVERROR_GetMessage(4, buffer, 0));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(1, TRVERROR_GetMessage(4, buffer, -5));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(1, TRVERROR_GetMessage(4, nullptr, 100));
    // A size of 1 has room for the terminator alone, so the result is an empty string.
    EXPECT_EQ(1, TRVERROR_GetMessage(4, buffer, 1));
    EXPECT_STREQ("", buffer);

    char whole[128];
    TRVERROR_GetMessage(99, whole, sizeof whole);
    EXPECT_STREQ("ERROR-Message 99 not defined, contact your system administrator", whole);
}

}  // namespace
