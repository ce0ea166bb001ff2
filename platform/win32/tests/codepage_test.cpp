/*
 * Pins down the conversions between UTF-8, UTF-16 and code page 1252, in the Windows calls and in
 * the helpers beside them. Both follow one rule: a strict conversion fails on input it cannot
 * represent, a lenient one puts a replacement in its place. The malformed UTF-8 cases go through
 * both at once, so the two cannot drift apart. The last tests cover decoding by single characters
 * and cutting a string at a byte limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

std::u16string Wide(const char16_t* text)
{
    return std::u16string(text);
}

// The euro sign shows that the page is not Latin-1: it is byte 0x80 there but U+20AC in Unicode.
TEST(CodePage, Cp1252EuroRoundTripsAndUnmappableFails)
{
    char16_t euro = 0x20AC;
    char byte = 0;
    ASSERT_EQ(WideCharToMultiByte(1252, 0, &euro, 1, &byte, 1, nullptr, nullptr), 1);
    EXPECT_EQ(static_cast<unsigned char>(byte), 0x80);
    char16_t back = 0;
    ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, &back, 1), 1);
    EXPECT_EQ(back, 0x20AC);

    char16_t amacron = 0x0100;
    SetLastError(0);
    // Without a default character or a flag to report its use, a character outside the page makes
    // the whole call fail, so no text is lost unnoticed.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, &amacron, 1, &byte, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Best fit never applies: even with the flag off, U+0100 is not turned into 'A'.
    EXPECT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &amacron, 1, &byte, 1, nullptr, nullptr), 0);
}

TEST(CodePage, Cp1252UsedDefaultCharReportsTheSubstitution)
{
    const char16_t text[] = {u'a', 0x0100, u'b'};
    char out[3] = {};
    BOOL used = FALSE;
    // Giving a default character and a place for the flag allows the substitution: U+0100 becomes
    // #, and the caller is told.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, text, 3, out, 3, "#", &used), 3);
    EXPECT_EQ(std::string(out, 3), "a#b");
    EXPECT_TRUE(used);
    // Starts as TRUE to show that the call writes the flag also when nothing was replaced; only
    // the first character, a, is converted.
    used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(1252, 0, text, 1, out, 3, nullptr, &used), 1);
    EXPECT_FALSE(used);
    // WC_ERR_INVALID_CHARS asks for failure even when the caller could be told.
    EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, text, 3, out, 3, nullptr, &used), 0);
}

// Every byte from 1 to 255 must decode even in strict mode and come back as itself, so text read
// as 1252 can be written again without loss.
TEST(CodePage, Cp1252IsABijectionOnBytes)
{
    for (int b = 1; b < 256; ++b) {
        char byte = static_cast<char>(b);
        char16_t wide = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1), 1) << b;
        char again = 0;
        ASSERT_EQ(WideCharToMultiByte(1252, 0, &wide, 1, &again, 1, nullptr, nullptr), 1) << b;
        EXPECT_EQ(again, byte) << b;
    }
    // The five bytes Windows leaves undefined map to the C1 control of the same value.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        char byte = static_cast<char>(b);
        char16_t wide = 0;
        MultiByteToWideChar(1252, 0, &byte, 1, &wide, 1);
        EXPECT_EQ(wide, static_cast<char16_t>(b));
    }
    // A C1 control whose byte 1252 gives to another character is not in the page.
    char16_t c1 = 0x0080;
    char out = 0;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, &c1, 1, &out, 1, nullptr, nullptr), 0);
}

TEST(CodePage, AcpIsUtf8AndGrunRoundTrips)
{
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    const char* grun = "Gr\xC3\xBCn";
    // A length of -1 means the text ends at its terminator, which is then converted and counted
    // too. A null buffer of size 0 only asks for the size needed.
    int units = MultiByteToWideChar(CP_ACP, 0, grun, -1, nullptr, 0);
    ASSERT_EQ(units, 5);  // four characters and the terminator
    char16_t wide[5];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, grun, -1, wide, 5), 5);
    EXPECT_EQ(std::u16string(wide), Wide(u"Gr\u00FCn"));
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The ü takes two bytes in UTF-8, so four characters need five bytes, and the terminator makes
    // six.
    ASSERT_EQ(bytes, 6);
    char back[6];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 6, nullptr, nullptr), 6);
    EXPECT_STREQ(back, grun);
}

// One input that is not valid UTF-8, with the text a lenient conversion makes of it. The name also
// becomes part of the test's name.
struct MalformedCase {
    const char* name;
    std::string bytes;
    std::u16string replaced;  // without MB_ERR_INVALID_CHARS
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

class MalformedUtf8 : public testing::TestWithParam<MalformedCase> {};

// Puts each input through the Windows call and the helpers: strict forms must fail, lenient ones
// must give the same replaced text, and the validity check must agree with the strict forms.
TEST_P(MalformedUtf8, FailsWithFlagAndReplacesWithout)
{
    const MalformedCase& c = GetParam();
    char16_t out[32];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  out, 32),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 32);
    // A failed call returns 0 and leaves an empty string here, which then differs from the
    // expected text.
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(n > 0 ? n : 0)), c.replaced);
    EXPECT_FALSE(win32::Utf8ToUtf16Strict(c.bytes).has_value());
    EXPECT_EQ(win32::Utf8ToUtf16(c.bytes), c.replaced);
    EXPECT_FALSE(win32::IsValidUtf8(c.bytes));
}

// A replacement stands for the longest start of a valid sequence, or else for one byte. E2 82
// before z could have been completed, so it gives one U+FFFD. After ED the byte A0 is not allowed,
// so ED A0 80 gives three. GoogleTest accepts only letters, digits and underscores in the names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedUtf8,
    testing::Values(MalformedCase{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    MalformedCase{"TruncatedAtEnd", "a\xC3", u"a\uFFFD"},
                    MalformedCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    MalformedCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    MalformedCase{"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    MalformedCase{"AboveMax", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    MalformedCase{"TruncatedThenAscii", "\xE2\x82z", u"\uFFFDz"},
                    MalformedCase{"Latin1Byte", "Gr\xFCn", u"Gr\uFFFDn"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(CodePage, LoneSurrogateToUtf8)
{
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    char out[16];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    int n = WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 16, nullptr, nullptr);
    // A lone surrogate turns into U+FFFD, which is EF BF BD in UTF-8. The literal is split before
    // b, which would otherwise be read as another hexadecimal digit of the last escape.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a\xEF\xBF\xBD" "b");
    // A complete pair is valid even in strict mode: D83D and DE00 join to U+1F600, which takes
    // four bytes.
    const char16_t pair[] = {0xD83D, 0xDE00};
    n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, pair, 2, out, 16, nullptr, nullptr);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "\xF0\x9F\x98\x80");
}

TEST(CodePage, BufferAndParameterErrors)
{
    char16_t small[2];
    SetLastError(0);
    // Three characters do not fit into two units. The call fails instead of returning the part
    // that fits.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);  // size query
    // A length of 0 is an error, not an empty text; callers with a possibly empty string have to
    // handle it before the call.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Code page 437 is not among those the layer converts, so the number itself is a bad
    // parameter.
    EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The flag concerns composed characters of the older code pages and is refused for UTF-8, with
    // an error code of its own.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    BOOL used = FALSE;
    char out[4];
    // UTF-8 can hold every character, so asking whether a default was used is a bad parameter,
    // even with text that would convert.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 4, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The euro sign needs three bytes and two are offered.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", 1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The helpers that can fail return an optional without a value, both for a character outside 1252
// and for malformed input, so the two reasons cannot be told apart. Cp1252ToUtf8 and Utf16ToUtf8
// return a plain string: the first has a character for each byte, the second puts U+FFFD in place
// of a lone surrogate.
TEST(CodePage, Helpers)
{
    EXPECT_EQ(win32::Cp1252ToUtf8("\x80 caf\xE9"), "\xE2\x82\xAC caf\xC3\xA9");
    EXPECT_EQ(win32::Utf8ToCp1252("\xE2\x82\xAC caf\xC3\xA9"), std::optional<std::string>("\x80 caf\xE9"));
    EXPECT_FALSE(win32::Utf8ToCp1252("\xC4\x80").has_value());  // U+0100
    EXPECT_FALSE(win32::Utf8ToCp1252("\xC3").has_value());      // malformed
    EXPECT_EQ(win32::Cp1252ToUtf16("\x9F"), u"\u0178");
    EXPECT_FALSE(win32::Utf16ToCp1252(u"\u4E2D").has_value());
    EXPECT_EQ(win32::Utf16ToUtf8Strict(u"Gr\u00FCn"), std::optional<std::string>("Gr\xC3\xBCn"));
    EXPECT_EQ(win32::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

// Valid UTF-8 comes back unchanged. A line that is not valid is taken as 1252 and turned into
// UTF-8, so the result is UTF-8 either way.
TEST(CodePage, TextLineIsUtf8OrElse1252)
{
    EXPECT_EQ(win32::DecodeTextLine("Gr\xC3\xBCn"), "Gr\xC3\xBCn");
    EXPECT_EQ(win32::DecodeTextLine("Gr\xFCn"), "Gr\xC3\xBCn");
    // One bad byte makes the whole line 1252, so valid UTF-8 parts are read as 1252 too.
    EXPECT_EQ(win32::DecodeTextLine("\xC3\xBC\xFC"), "\xC3\x83\xC2\xBC\xC3\xBC");
    EXPECT_EQ(win32::DecodeTextLine(""), "");
}

// Zero marks a byte that cannot start a character. C0 and C1 are among them because they could
// only encode values below 0x80, which have a shorter form.
TEST(CodePage, Utf8SequenceLengthByLeadByte)
{
    struct Case {
        unsigned char lead;
        size_t length;
    } cases[] = {
        {0x00, 1}, {0x41, 1}, {0x7F, 1},  // ASCII
        {0x80, 0}, {0xBF, 0},             // continuation bytes
        {0xC0, 0}, {0xC1, 0},             // would only start overlong forms
        {0xC2, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4},
        {0xF5, 0}, {0xFF, 0},             // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::Utf8SequenceLength(c.lead), c.length) << std::hex << int{c.lead};
    // Keeps the function usable in constant expressions; otherwise this line would not compile.
    static_assert(win32::Utf8SequenceLength(0xE2) == 3);
}

// For malformed input the length is the number of bytes that still formed a possible start, and at
// least 1, so a loop that adds the length always moves on. E2 82 followed by A gives 2 and leaves
// the A to be read next; E0 80 gives 1, since 80 cannot follow E0. The code is 0 then, as it is
// for a real NUL, so callers must look at valid.
TEST(CodePage, DecodeUtf8ReadsOneCharacterOrItsMalformedPrefix)
{
    struct Case {
        const char* name;
        std::string_view text;
        size_t pos;
        bool valid;
        char32_t code;
        size_t length;
    } cases[] = {
        {"ascii", "A", 0, true, U'A', 1},
        {"two bytes", "\xC3\xA9", 0, true, 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0, true, 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0, true, 0x1F600, 4},
        {"highest", "\xF4\x8F\xBF\xBF", 0, true, 0x10FFFF, 4},
        {"at a position", "a\xC3\xA9z", 1, true, 0xE9, 2},
        {"nul", std::string_view("\0", 1), 0, true, 0, 1},
        {"continuation as start", "\xE2\x82\xAC", 1, false, 0, 1},
        {"lead C0", "\xC0\xAF", 0, false, 0, 1},
        {"lead F5", "\xF5\x80\x80\x80", 0, false, 0, 1},
        {"lead FF", "\xFF", 0, false, 0, 1},
        {"overlong three", "\xE0\x80\xAF", 0, false, 0, 1},
        {"overlong four", "\xF0\x8F\xBF\xBF", 0, false, 0, 1},
        {"surrogate", "\xED\xA0\x80", 0, false, 0, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, false, 0, 1},
        {"ascii where a continuation belongs", "\xC3" "A", 0, false, 0, 1},
        {"bad third byte", "\xE2\x82" "A", 0, false, 0, 2},
        {"bad fourth byte", "\xF0\x9F\x98\xC3", 0, false, 0, 3},
        {"cut short by the end", "\xE2\x82", 0, false, 0, 2},
        {"four cut short", "\xF0\x9F\x98", 0, false, 0, 3},
        {"lead at the end", "a\xC3", 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        win32::Utf8Char decoded = win32::DecodeUtf8(c.text, c.pos);
        EXPECT_EQ(decoded.valid, c.valid) << c.name;
        EXPECT_EQ(decoded.code, c.code) << c.name;
        EXPECT_EQ(decoded.length, c.length) << c.name;
    }
}

// The cut looks at the first byte it would drop and steps back while that is a continuation byte.
// With a E2 82 AC and a limit of 3 that byte is AC; the step goes back over 82 to E2, and only a
// is kept. With a limit of 4 the text fits and stays whole.
TEST(CodePage, CutUtf8NeverSplitsACharacter)
{
    struct Case {
        std::string_view text;
        size_t limit;
        std::string_view kept;
    } cases[] = {
        {"", 0, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},  // exact fit
        {"abc", 9, "abc"},
        {"a\xC3\xA9", 2, "a"},  // inside a two-byte sequence
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"\xC3\xA9", 1, ""},
        {"a\xE2\x82\xAC", 2, "a"},  // inside a three-byte sequence
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xE2\x82\xAC" "b", 4, "a\xE2\x82\xAC"},
        {"a\xF0\x9F\x98\x80", 2, "a"},  // inside a four-byte sequence
        {"a\xF0\x9F\x98\x80", 4, "a"},
        {"a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"},
        // The cut only steps back over continuation bytes; it does not validate what it keeps.
        {"a\xFF" "b", 2, "a\xFF"},            // an invalid lead byte stands alone
        {"a\xC3" "b", 2, "a\xC3"},            // so does a lead byte without its continuation
        {"a\x80" "b", 2, "a\x80"},            // a stray continuation byte before the cut stays
        {"a\x80" "b", 1, ""},                 // one at the cut goes back to the byte before it
        {"ab\x80\x80\x80\x80" "c", 4, "a"},  // however many there are
        {"a\xE2\x82", 5, "a\xE2\x82"},        // text within the limit comes back whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::CutUtf8(c.text, c.limit), c.kept) << c.text << " / " << c.limit;
}

}  // namespace
