/*
 * Pins down the edge behaviour of CString: clamped arguments, byte positions, the results of
 * edits, case mapping in UTF-8, sources inside the string's own buffer, and loading by language.
 * The tests work on local strings. The last one also registers string tables for a module state of
 * its own and changes the thread's locale, which it puts back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/Exception.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/mfc/StringTable.h"

namespace {

TEST(CString, SubstringsClampLikeTheClassLibrary)
{
    const CString s("Hello");
    struct Case {
        const char* what;
        CString got;
        const char* want;
    };
    // Out-of-range arguments are clamped, not refused. A negative start becomes 0 without
    // shortening the count, so Mid(-2,2) is "He"; a count past the end stops there, so Mid(3,99)
    // is "lo"; a negative count gives an empty text.
    const Case cases[] = {
        {"Mid(1)", s.Mid(1), "ello"},
        {"Mid(1,3)", s.Mid(1, 3), "ell"},
        {"Mid(-2,2)", s.Mid(-2, 2), "He"},
        {"Mid(3,99)", s.Mid(3, 99), "lo"},
        {"Mid(9)", s.Mid(9), ""},
        {"Mid(1,-1)", s.Mid(1, -1), ""},
        {"Left(2)", s.Left(2), "He"},
        {"Left(-1)", s.Left(-1), ""},
        {"Left(99)", s.Left(99), "Hello"},
        {"Right(3)", s.Right(3), "llo"},
        {"Right(99)", s.Right(99), "Hello"},
        {"SpanIncluding", CString("aabxa").SpanIncluding("ab"), "aab"},
        {"SpanExcluding", CString("key=value").SpanExcluding("=;"), "key"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want) << c.what;
}

TEST(CString, FindsBytes)
{
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    // The only "b" is at 2, before the start position 3.
    EXPECT_EQ(s.Find("b", 3), -1);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The place in the string decides, not the order in the set: "b" at 2 comes before "c" at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(CString, TrimsWhiteSpaceCharactersAndSets)
{
    CString s(" \t\r\nabc \n");
    s.Trim();
    EXPECT_STREQ(s, "abc");
    CString t("xxabcxx");
    t.TrimLeft('x');
    EXPECT_STREQ(t, "abcxx");
    // The argument is a set of characters, not a suffix: both "x" and then "c" go, and "b" stops
    // the trimming.
    t.TrimRight("xc");
    EXPECT_STREQ(t, "ab");
    CString all("   ");
    all.TrimLeft();
    EXPECT_TRUE(all.IsEmpty());
}

TEST(CString, EditsReturnCountsAndLengths)
{
    CString s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_STREQ(s, "a+b+c");
    // Replace returns the number of replacements, and text just put in is not searched again, so
    // two signs give two.
    EXPECT_EQ(s.Replace("+", "--"), 2);
    EXPECT_STREQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("--", ""), 2);
    EXPECT_STREQ(s, "abc");
    // An empty search text matches nothing and leaves the string alone.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Remove('b'), 1);
    EXPECT_STREQ(s, "ac");
    EXPECT_EQ(s.Insert(1, 'b'), 3);
    // Insert returns the new length and clamps the position: 99 appends, giving 3 + 2 = 5, and -4
    // below puts the text in front.
    EXPECT_EQ(s.Insert(99, "de"), 5);
    EXPECT_EQ(s.Insert(-4, ">"), 6);
    EXPECT_STREQ(s, ">abcde");
    EXPECT_EQ(s.Delete(0), 5);
    // Delete returns the length that is left. The count is cut at the end of the string, and a
    // start past the end, as in the next call, removes nothing.
    EXPECT_EQ(s.Delete(3, 99), 3);
    EXPECT_EQ(s.Delete(9, 1), 3);
    EXPECT_STREQ(s, "abc");
}

TEST(CString, FormatsThroughThePlatformFormatter)
{
    CString s;
    LONG negative = -5;
    // The zero-padded width of 5 counts the point and the decimal, so 2.5 becomes "002.5".
    s.Format("%s=%ld %05.1f %X", "key", negative, 2.5, 255u);
    EXPECT_STREQ(s, "key=-5 002.5 FF");
    // A string's own text may be an argument.
    s.Format("[%s]", static_cast<LPCSTR>(s));
    // The argument pointed into the string being rewritten, so its old text has to last until the
    // result is complete.
    EXPECT_STREQ(s, "[key=-5 002.5 FF]");
    s.Format("%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(s, "(null)");
    int count = 0;
    s.Format("x%n", &count);  // refused
    // A refused format leaves nothing behind, not even the "x" before the conversion.
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, CaseFoldsLatinLettersOfUtf8Text)
{
    // Literals are split after an escape where the next letter, such as "e", would be read as one
    // more hex digit. Each of the accented letters keeps its two-byte size when its case changes:
    // C3 BF becomes C5 B8.
    CString s("gr\xC3\xBCn \xC3\xBF \xC5\xA1 stra\xC3\x9F" "e \xFF");
    s.MakeUpper();
    EXPECT_STREQ(s, "GR\xC3\x9CN \xC5\xB8 \xC5\xA0 STRA\xC3\x9F" "E \xFF");  // ß and a stray byte stay
    s.MakeLower();
    EXPECT_STREQ(s, "gr\xC3\xBCn \xC3\xBF \xC5\xA1 stra\xC3\x9F" "e \xFF");
    EXPECT_EQ(CString("GR\xC3\x9CN").CompareNoCase("gr\xC3\xBCn"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    // Compare goes by byte value, where small letters (0x62) lie above capitals (0x42).
    EXPECT_GT(CString("b").Compare("B"), 0);
    CString r("a\xC3\xBC" "b");
    // Whole characters are reversed, not bytes; C3 BC the other way round would not be valid
    // UTF-8.
    r.MakeReverse();
    EXPECT_STREQ(r, "b\xC3\xBC" "a");
}

TEST(CString, OwnTextAsSourceIsSafe)
{
    CString s("abcdef");
    s += s;
    EXPECT_STREQ(s, "abcdefabcdef");
    // The source is the second half of the buffer being assigned to.
    s = static_cast<LPCSTR>(s) + 6;
    EXPECT_STREQ(s, "abcdef");
    for (int i = 0; i < 12; ++i)
        s += static_cast<LPCSTR>(s) + 3;  // grows past every reallocation
    // Each round turns a length n into 2n - 3: 6, 9, 15 and so on. The part above 3 doubles twelve
    // times, which gives 3 * 4096 + 3 = 12291.
    EXPECT_EQ(s.GetLength(), 6 + 3 * ((1 << 12) - 1));
}

TEST(CString, BufferAccessSetsTheLength)
{
    CString s;
    char* buffer = s.GetBuffer(10);
    std::strcpy(buffer, "hello");
    // Writing through the pointer does not update the length; this call measures the text up to
    // its terminator.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    buffer = s.GetBuffer(0);
    EXPECT_STREQ(buffer, "hello");
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "he");
    // The length is set at once here, so no ReleaseBuffer has to follow.
    std::memset(s.GetBufferSetLength(4), 'z', 4);
    EXPECT_STREQ(s, "zzzz");
    s.FreeExtra();
    EXPECT_STREQ(s, "zzzz");
}

TEST(CString, OperatorsAndIndexChecks)
{
    CString a("ab");
    EXPECT_STREQ(a + "c", "abc");
    EXPECT_STREQ("<" + a + '>', "<ab>");
    EXPECT_TRUE(a == "ab");
    EXPECT_TRUE("ab" == a);
    EXPECT_TRUE(a < CString("b"));
    EXPECT_TRUE(a != "AB");
    EXPECT_EQ(a[1], 'b');
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_STREQ(CString(static_cast<LPCSTR>(nullptr)), "");
    try {
        // Index 2 equals the length, one past the last character, and is already refused.
        a.GetAt(2);
        FAIL() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    try {
        a.GetBuffer(0x7FFFFFFF);
        FAIL() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    // The failed request for a huge buffer must leave the old text as it was.
    EXPECT_STREQ(a, "ab");
}

TEST(CString, LoadStringPicksTheThreadLanguageWithFallbacks)
{
    AFX_MODULE_STATE module("strings");
    HINSTANCE h = module.m_hCurrentInstanceHandle;
    const AFX_STRING_RESOURCE english[] = {{1, "File"}, {2, "Only English"}};
    const AFX_STRING_RESOURCE german[] = {{1, "Datei"}};
    const AFX_STRING_RESOURCE swissGerman[] = {{3, "Nur Schweiz"}};
    const AFX_STRING_RESOURCE french[] = {{4, "Seulement fran\xC3\xA7" "ais"}};
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), english, 2));
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), german, 1));
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_GERMAN, 2), swissGerman, 1));
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT), french, 1));

    // Without this switch text.LoadString would search the application's tables instead of those
    // registered for h.
    AFX_MANAGE_STATE(&module);
    LCID saved = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), SORT_DEFAULT)));
    struct Case {
        UINT id;
        const char* want;
    };
    const Case cases[] = {
        {1, "Datei"},                           // the thread's language
        {3, "Nur Schweiz"},                     // same primary language, other sublanguage
        {2, "Only English"},                    // English
        {4, "Seulement fran\xC3\xA7" "ais"},    // any language that has it
    };
    CString text;
    for (const Case& c : cases) {
        EXPECT_TRUE(text.LoadString(c.id)) << c.id;
        EXPECT_STREQ(text, c.want) << c.id;
    }
    EXPECT_FALSE(text.LoadString(99));
    EXPECT_TRUE(text.IsEmpty());

    char buffer[5];
    // A buffer of five takes four characters and the terminator. The result counts the characters
    // copied, and is 0 for a missing entry.
    EXPECT_EQ(LoadString(h, 4, buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "Seul");
    EXPECT_EQ(LoadString(h, 99, buffer, sizeof(buffer)), 0);
    EXPECT_FALSE(SetThreadLocale(0));
    // Later tests may run on this same thread, so its locale has to be put back.
    SetThreadLocale(saved);
    EXPECT_TRUE(text.LoadString(1));
    // Holds as long as the restored locale is not a German one: entry 1 exists in German and
    // English only.
    EXPECT_STREQ(text, "File");
}

}  // namespace
