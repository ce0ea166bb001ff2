// Filling a message's placeholder, guarding log formats, cutting texts.
#include <gtest/gtest.h>

#include "Station/trverr32/detail/MessageText.h"

namespace {

TEST(MessageTextTest, FillPlaceholder)
{
    // The whole conversion is replaced, with its flags, width, precision and length, and the
    // argument goes in as plain text without padding: "wide %-8.3ld end" with "x" gives "wide x
    // end". A null argument counts as empty, and "%%" shrinks to one percent sign.
    struct Case {
        const char* text;
        const char* argument;
        const char* shown;
    } cases[] = {
        {"F0004: Unable to write to file %s. (check)", "C:\\A.SEP", "F0004: Unable to write to file C:\\A.SEP. (check)"},
        {"F0004: file %s.", nullptr, "F0004: file ."},
        {"M4729: Command manager was set to: %d", "3", "M4729: Command manager was set to: 3"},
        {"value %u", "12", "value 12"},
        {"wide %-8.3ld end", "x", "wide x end"},
        {"100%% of %s", "all", "100% of all"},
        {"%s and %s", "a", "a and %s"},            // one placeholder is filled
        {"arg %s", "%s%n%d", "arg %s%n%d"},          // the argument is never a format
        {"lone %! and %q", "x", "lone %! and %q"},   // no placeholder: left as it is
        {"end %", "x", "end %"},
        {"", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, trverr32::FillPlaceholder(c.text, c.argument)) << c.text;
    // A null text gives an empty string.
    EXPECT_EQ("", trverr32::FillPlaceholder(nullptr, "x"));
}

TEST(MessageTextTest, EscapeUnknownConversions)
{
    // A percent sign that starts no accepted conversion is doubled, so that printf prints it
    // instead of reading an argument for it. "%n" is among these, since printf would write through
    // its argument. In "%d%q%%%s" only the "%q" changes; in "%ul" the conversion is "%u" and the l
    // is ordinary text.
    struct Case {
        const char* format;
        const char* guarded;
    } cases[] = {
        {"a %ld b\n", "a %ld b\n"},
        {"%s %5.2f %I64d %lld %hhx %p %%", "%s %5.2f %I64d %lld %hhx %p %%"},
        {"%q", "%%q"},
        {"%n", "%%n"},
        {"100%", "100%%"},
        {"%-5", "%%-5"},
        {"%ul", "%ul"},
        {"no conversion at all", "no conversion at all"},
        {"", ""},
        {"%d%q%%%s", "%d%%q%%%s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.guarded, trverr32::EscapeUnknownConversions(c.format)) << c.format;
}

TEST(MessageTextTest, CutTextKeepsCharactersWhole)
{
    std::string ascii(2000, 'a');
    // The limit counts bytes, without a terminator.
    trverr32::CutText(ascii, 1023);
    EXPECT_EQ(1023u, ascii.size());
    // The text has 1022 + 2 + 1 = 1025 bytes. A cut at exactly 1023 would keep the first byte of
    // the ü without its second, so the whole character goes and 1022 bytes remain.
    std::string umlauts = std::string(1022, 'a') + "\xC3\xBC" + "b";  // the ü straddles the limit
    trverr32::CutText(umlauts, 1023);
    EXPECT_EQ(1022u, umlauts.size());
    std::string shorter = "short";
    trverr32::CutText(shorter, 1023);
    EXPECT_EQ("short", shorter);
}

}  // namespace
