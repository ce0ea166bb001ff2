// Registry values as the driver reads them: at most 4 stored bytes over a preset default,
// whatever the type and length, and strings cut at their terminator or refused without one.
#include <gtest/gtest.h>

#include "platform/kernel/RegistryKey.h"
#include "platform/win32/WinError.h"

namespace {

using namespace kernel;

// Stores raw values through the Win32 registry functions and reads them back through RegistryKey,
// to pin down how it treats types and lengths that do not fit. Both tests write under this one key
// but use different value names, so neither changes what the other reads.
const char* kKey = "SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\0\\Device Parameters";

// Creates the key if needed. The bytes go in exactly as given, so a REG_SZ can be stored without
// its terminator. A failed ASSERT leaves only this helper, not the test that called it.
void Store(const char* name, DWORD type, const std::vector<uint8_t>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

TEST(KernelRegistry, ThirtyTwoBitValuesCopyAtMostFourBytesOverTheDefault)
{
    struct Case {
        const char* name;
        DWORD type;
        std::vector<uint8_t> bytes;
        uint32_t expected;  // over the default 0xAABBCCDD
    };
    // Stored bytes replace the default from its low end, in little-endian order. The single byte
    // 01 turns 0xAABBCCDD into 0xAABBCC01; the string "7" is 37 00 and gives 0xAABB0037; of nine
    // bytes only the first four count. An empty value succeeds and leaves the default whole.
    const Case cases[] = {
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"one byte binary", REG_BINARY, {0x01}, 0xAABBCC01},
        {"long binary", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x04030201},
        {"string", REG_SZ, {'7', 0}, 0xAABB0037},
        {"empty", REG_BINARY, {}, 0xAABBCCDD},
    };
    for (const Case& c : cases)
        Store(c.name, c.type, c.bytes);
    RegistryKey key;
    ASSERT_EQ(key.Open(kKey, KEY_READ), STATUS_SUCCESS);
    for (const Case& c : cases) {
        // Preset anew for each case, because a short value leaves part of what was there.
        uint32_t value = 0xAABBCCDD;
        EXPECT_EQ(key.QueryValue(c.name, value), STATUS_SUCCESS) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
    uint32_t missing = 42;
    EXPECT_EQ(key.QueryValue("missing", missing), STATUS_OBJECT_NAME_NOT_FOUND);
    // A missing value reports its status and leaves the caller's default alone.
    EXPECT_EQ(missing, 42u);
}

TEST(KernelRegistry, StringsAreCutAtTheTerminatorAndRefusedWithoutOne)
{
    Store("cut", REG_SZ, {'a', 'b', 0, 'c', 0});
    Store("unterminated", REG_SZ, {'a', 'b'});
    Store("binary", REG_BINARY, {'a', 0});
    RegistryKey key;
    ASSERT_EQ(key.Open(kKey, KEY_READ), STATUS_SUCCESS);
    std::string text = "kept";
    EXPECT_EQ(key.QueryString("cut", text), STATUS_SUCCESS);
    EXPECT_EQ(text, "ab");
    // Set again so that the last check shows that neither refusal touched the caller's string.
    text = "kept";
    EXPECT_EQ(key.QueryString("unterminated", text), STATUS_INVALID_PARAMETER);
    // These bytes do end in a zero; it is the type that gets them refused.
    EXPECT_EQ(key.QueryString("binary", text), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(text, "kept");
}

}  // namespace
