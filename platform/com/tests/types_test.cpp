// GUID text forms, HRESULT values, BSTRs and the task allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_set>

#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Marshal.h"
#include "platform/com/TaskMem.h"

namespace {

// Pins the COM base types to fixed values: GUID parsing and formatting, HRESULT bit patterns, the
// memory layout of BSTRs and the task allocator's edge cases. The GUID tests and the allocator
// test share this sample, whose sixteen bytes all differ, so a swapped byte changes the result.
// The tests keep no other state in common and can run in any order.
DEFINE_GUID_TEXT(kSample, "6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E");

TEST(ComGuid, TextFormRoundTripsInUpperCase)
{
    EXPECT_EQ(com::GuidToString(kSample), "{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E}");
    EXPECT_EQ(kSample.Data1, 0x6DE391C2u);
    EXPECT_EQ(kSample.Data2, 0xDC7D);
    // Data4 holds the last two groups byte by byte as written, so 938D starts it with 0x93 and the
    // closing 1E lands in Data4[7].
    EXPECT_EQ(kSample.Data4[0], 0x93);
    EXPECT_EQ(kSample.Data4[7], 0x1E);
    EXPECT_EQ(com::ParseGuid("{6de391c2-dc7d-44f7-938d-c3f4a85d4a1e}"), kSample);
    EXPECT_EQ(com::ParseGuid("6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E"), kSample);

    // 32 digits, 4 hyphens and 2 braces make 38 characters; the NUL is the 39th, and the returned
    // count includes it.
    OLECHAR text[39];
    EXPECT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E}");
    // One element short is refused with 0. The parse below reads the same buffer, so the refused
    // call must also leave the text intact.
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);

    IID parsed{};
    EXPECT_EQ(IIDFromString(text, &parsed), S_OK);
    EXPECT_EQ(parsed, kSample);
}

TEST(ComGuid, MalformedTextsAreRefused)
{
    // One defect each: nothing at all, no closing brace, a character too many, a hyphen one place
    // late, a digit outside hex, and round brackets for braces.
    const char* bad[] = {"",
                         "{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E",
                         "{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1EX}",
                         "{6DE391C2-DC7D-44F7-938DC-3F4A85D4A1E}",
                         "{6DE391G2-DC7D-44F7-938D-C3F4A85D4A1E}",
                         "(6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E)"};
    for (const char* text : bad)
        EXPECT_FALSE(com::ParseGuid(text)) << text;
    // Starts as a real id, so the IID_NULL checked at the end must have been written by the call
    // with the null text.
    IID parsed = kSample;
    // The bare form that ParseGuid accepts is refused here: IIDFromString needs the braces.
    EXPECT_EQ(IIDFromString(u"6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E", &parsed), E_INVALIDARG);
    EXPECT_EQ(IIDFromString(u"{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1Z}", &parsed), E_INVALIDARG);
    EXPECT_EQ(IIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, IID_NULL);
}

TEST(ComGuid, EqualityAndHashTellEveryByteApart)
{
    std::unordered_set<GUID> set;
    set.insert(kSample);
    for (int i = 0; i < 16; ++i) {
        GUID other = kSample;
        // Flips one bit in one byte, so an equality that skipped that byte would take the copy for
        // the sample. Sixteen variants and the sample make the 17 entries expected below.
        reinterpret_cast<unsigned char*>(&other)[i] ^= 1;
        EXPECT_NE(other, kSample);
        EXPECT_FALSE(IsEqualGUID(other, kSample));
        set.insert(other);
    }
    EXPECT_EQ(set.size(), 17u);
    EXPECT_TRUE(IsEqualIID(IID_IUnknown, com::GuidFromText("00000000-0000-0000-C000-000000000046")));
}

TEST(ComGuid, GlobalInterfaceTableIdsAreTheDocumentedOnes)
{
    // Ids are matched by value, so a mistyped digit would still compile and only fail at lookup.
    EXPECT_EQ(com::GuidToString(CLSID_StdGlobalInterfaceTable), "{00000323-0000-0000-C000-000000000046}");
    EXPECT_EQ(com::GuidToString(IID_IGlobalInterfaceTable), "{00000146-0000-0000-C000-000000000046}");
}

TEST(ComHResult, ValuesAndMacros)
{
    struct {
        HRESULT value;
        uint32_t expected;
    } const table[] = {
        {S_OK, 0},
        {S_FALSE, 1},
        {E_NOTIMPL, 0x80004001},
        {E_NOINTERFACE, 0x80004002},
        {E_POINTER, 0x80004003},
        {E_ABORT, 0x80004004},
        {E_FAIL, 0x80004005},
        {E_UNEXPECTED, 0x8000FFFF},
        {E_ACCESSDENIED, 0x80070005},
        {E_HANDLE, 0x80070006},
        {E_OUTOFMEMORY, 0x8007000E},
        {E_INVALIDARG, 0x80070057},
        {CLASS_E_NOAGGREGATION, 0x80040110},
        {CLASS_E_CLASSNOTAVAILABLE, 0x80040111},
        {REGDB_E_CLASSNOTREG, 0x80040154},
        {REGDB_E_IIDNOTREG, 0x80040155},
        {CO_E_NOTINITIALIZED, 0x800401F0},
        {CO_E_DLLNOTFOUND, 0x800401F8},
        {CO_E_ERRORINDLL, 0x800401F9},
        {RPC_E_CHANGED_MODE, 0x80010106},
        {RPC_E_DISCONNECTED, 0x80010108},
        {RPC_E_WRONG_THREAD, 0x8001010E},
        {HRESULT_FROM_WIN32(2), 0x80070002},
        {HRESULT_FROM_WIN32(0), 0},
    };
    // Compared as unsigned because a failure code has its top bit set and is negative as an
    // HRESULT.
    for (const auto& row : table)
        EXPECT_EQ(static_cast<uint32_t>(row.value), row.expected);
    // S_FALSE is 1 and still a success, so results have to be tested with the macros and not
    // against zero.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_FALSE(FAILED(S_OK));
    // 0x80070057 splits into facility 7 and, in the low 16 bits, code 0x57.
    EXPECT_EQ(HRESULT_CODE(E_INVALIDARG), 0x57u);
    EXPECT_EQ(HRESULT_FACILITY(E_INVALIDARG), 7u);
}

TEST(ComBstr, LengthPrefixNulAndEmbeddedNuls)
{
    // The NUL in the middle shows that the length comes from the prefix; a scan for the terminator
    // would stop at 1.
    const OLECHAR text[] = {u'a', 0, u'b'};
    BSTR value = SysAllocStringLen(text, 3);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(SysStringLen(value), 3u);
    EXPECT_EQ(SysStringByteLen(value), 6u);
    EXPECT_EQ(value[1], 0);
    EXPECT_EQ(value[3], 0);  // the terminating NUL
    // The four bytes before the characters hold the length in bytes without the terminator: 3
    // characters of 2 bytes give 6.
    DWORD prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(value) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    SysFreeString(value);

    // A null source with a length still allocates, whereas SysAllocString gives null for a null
    // source.
    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    EXPECT_EQ(zeroed[0], 0);
    SysFreeString(zeroed);

    // An odd byte count is kept as 3, while the character count rounds down to 1. The compare also
    // covers the two zero bytes after the data.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
    SysFreeString(bytes);
}

TEST(ComBstr, NullIsTheEmptyString)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(com::BstrToUtf8(nullptr), "");
    EXPECT_TRUE(com::BstrView(nullptr).empty());
    // The characters alone take 0xFFFFFFFE bytes, and the prefix and terminator push the size past
    // 32 bits; the answer has to be null, not a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);  // beyond any allocation
}

TEST(ComBstr, ReallocationAndUtf8)
{
    BSTR value = SysAllocString(u"first");
    // The call replaces the string through the pointer, so a copy of the old BSTR must not be used
    // afterwards.
    ASSERT_TRUE(SysReAllocString(&value, u"second value"));
    EXPECT_EQ(com::BstrView(value), u"second value");
    ASSERT_TRUE(SysReAllocStringLen(&value, u"abcdef", 3));
    EXPECT_EQ(com::BstrView(value), u"abc");
    SysFreeString(value);

    // The literal is split before the e because a hex escape takes every hex digit that follows
    // it.
    BSTR text = com::BstrFromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(com::BstrView(text), u"Grüße €");
    EXPECT_EQ(com::BstrToUtf8(text), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    SysFreeString(text);
}

TEST(ComTaskMem, AllocReallocFree)
{
    // A size of zero still gives a block, which can be grown and has to be freed.
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(0));
    ASSERT_NE(block, nullptr);
    block = static_cast<unsigned char*>(CoTaskMemRealloc(block, 16));
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, 16);
    block = static_cast<unsigned char*>(CoTaskMemRealloc(block, 32));
    ASSERT_NE(block, nullptr);
    // Byte 15 is the last one of the old 16, so the whole old content must have moved along.
    EXPECT_EQ(block[15], 7);
    // Reallocating to zero frees the block, so no CoTaskMemFree follows for it.
    EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr);
    CoTaskMemFree(nullptr);
    LPOLESTR text = nullptr;
    // The text is allocated by the callee and belongs to the caller, who returns it to the task
    // allocator.
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E}");
    CoTaskMemFree(text);
}

}  // namespace
