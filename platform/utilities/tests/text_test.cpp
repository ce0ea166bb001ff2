// The text helpers of Utilities: source paths, the 8-bit copy and the next name of a series.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Includes/OmbraException.h"
#include "platform/com/AtlBase.h"
#include "platform/mfc/String.h"
#include "platform/utilities/Utilities.h"

namespace {

TEST(UtilitiesText, StripSourcePathKeepsTheNameAfterTheLastSeparator)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Work\\Sources\\Archiver.cpp", "Archiver.cpp"},
        {"Basic/APP/coreio/TagFileObject.cpp", "TagFileObject.cpp"},
        {"mixed/dir\\file.h", "file.h"},
        {"name", "name"},
        {"/x", "/x"},    // a separator at index 0 is not taken
        {"\\x", "\\x"},
        {"", ""},
        {"dir/", ""},
    };
    for (const Case& c : cases) {
        const char* stripped = StripSourcePath(c.path);
        EXPECT_STREQ(stripped, c.name) << c.path;
        // A pointer into the path itself, never a copy.
        EXPECT_GE(stripped, c.path);
        EXPECT_LE(stripped, c.path + std::strlen(c.path));
    }
    // A null path comes back as null, not as an empty string.
    EXPECT_EQ(StripSourcePath(nullptr), nullptr);
}

// The + 1 takes the terminating null into the vector, so a comparison also checks where the string
// ends; "" gives the single byte 00.
std::vector<unsigned char> Bytes(const char* text)
{
    return std::vector<unsigned char>(text, text + std::strlen(text) + 1);
}

TEST(UtilitiesText, UxdupGivesMallocedUtf8)
{
    struct Case {
        const OLECHAR* text;
        std::vector<unsigned char> bytes;
    };
    // A high surrogate followed by a plain x: the x does not complete a pair and has to survive as
    // 78 after the replacement character.
    const OLECHAR lone[] = {0xD800, u'x', 0};
    const Case cases[] = {
        {u"Grün", {0x47, 0x72, 0xC3, 0xBC, 0x6E, 0x00}},
        {u"", {0x00}},
        {nullptr, {0x00}},
        {lone, {0xEF, 0xBF, 0xBD, 0x78, 0x00}},  // an unpaired surrogate becomes U+FFFD
        {u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        char* copy = uxdup(c.text);
        // Null text also has to give an allocated, empty copy. The assertion stops the test before
        // Bytes would call strlen on a null pointer.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Bytes(copy), c.bytes);
        std::free(copy);
    }
}

TEST(UtilitiesText, IncrementTailNumberAdvancesTheSeries)
{
    struct Case {
        const char* name;
        const char* next;
    };
    // Digits at the very end form the number. Leading zeros hold its width ("PP07" to "PP08",
    // "a099" to "a100"), a carry out of the top digit lengthens it ("999" to "1000"), and a name
    // without such digits gets a 1 appended.
    const Case cases[] = {
        {"Screen 9", "Screen 10"}, {"PP07", "PP08"},     {"a099", "a100"}, {"999", "1000"},
        {"Design", "Design1"},     {"", "1"},            {"x0", "x1"},     {"Grün 19", "Grün 20"},
        {"v1.9", "v1.10"},         {"Screen 09", "Screen 10"},
    };
    for (const Case& c : cases) {
        CString name(c.name);
        IncrementTailNumber(name);
        EXPECT_STREQ(static_cast<LPCSTR>(name), c.next) << c.name;
        EXPECT_STRNE(static_cast<LPCSTR>(name), c.name);

        CComBSTR wide(c.name);
        // Detach makes this variable the owner, so the call can put another string into it and
        // whatever it holds afterwards is freed once.
        BSTR bstr = wide.Detach();
        IncrementTailNumber(&bstr);
        EXPECT_EQ(com::BstrToUtf8(bstr), c.next) << c.name;
        SysFreeString(bstr);
    }
}

TEST(UtilitiesText, IncrementTailNumberOfANullBstrGivesOne)
{
    // A null BSTR counts as an empty name; the call stores a new string that the test has to free.
    BSTR name = nullptr;
    IncrementTailNumber(&name);
    EXPECT_EQ(com::BstrToUtf8(name), "1");
    SysFreeString(name);

    try {
        // Unlike a null BSTR, a null pointer to the variable leaves nowhere to store the result,
        // so it throws.
        IncrementTailNumber(static_cast<BSTR*>(nullptr));
        FAIL() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), OMBRA_E_NULLPOINTER);
        // The exception is caught by pointer, so the handler has to dispose of it.
        e->Delete();
    }
}

}  // namespace
