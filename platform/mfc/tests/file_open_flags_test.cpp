/*
 * Checks how CFile open flags translate into the access, sharing, creation and inheritance
 * arguments of CreateFile, without opening a file. One table holds accepted combinations; a short
 * list holds values for which the translation must return an empty optional.
 */
#include <gtest/gtest.h>

#include "platform/mfc/File.h"
#include "platform/mfc/FileOpenFlags.h"
#include "platform/win32/File.h"

namespace {

TEST(FileOpenFlags, MapToCreateFileArguments)
{
    // The share field says what other opens may still do, the reverse of the deny flags:
    // shareDenyWrite becomes FILE_SHARE_READ. modeCreate alone gives CREATE_ALWAYS, and
    // modeNoTruncate turns that into OPEN_ALWAYS but has no effect without modeCreate.
    struct Case {
        const char* what;
        UINT flags;
        DWORD access;
        DWORD share;
        DWORD creation;
        BOOL inherit;
    } cases[] = {
        {"read, compat", CFile::modeRead, GENERIC_READ, 0, OPEN_EXISTING, TRUE},
        {"write, exclusive", CFile::modeWrite | CFile::shareExclusive, GENERIC_WRITE, 0, OPEN_EXISTING, TRUE},
        {"read-write, deny write", CFile::modeReadWrite | CFile::shareDenyWrite, GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ, OPEN_EXISTING, TRUE},
        {"deny read", CFile::modeRead | CFile::shareDenyRead, GENERIC_READ, FILE_SHARE_WRITE, OPEN_EXISTING, TRUE},
        {"deny none", CFile::modeRead | CFile::shareDenyNone, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         OPEN_EXISTING, TRUE},
        {"create truncates", CFile::modeCreate | CFile::modeWrite, GENERIC_WRITE, 0, CREATE_ALWAYS, TRUE},
        {"create without truncating", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, GENERIC_WRITE, 0,
         OPEN_ALWAYS, TRUE},
        {"no-truncate alone opens", CFile::modeNoTruncate | CFile::modeRead, GENERIC_READ, 0, OPEN_EXISTING, TRUE},
        {"no inherit", CFile::modeRead | CFile::modeNoInherit, GENERIC_READ, 0, OPEN_EXISTING, FALSE},
        {"type bits take no part", CFile::modeRead | CFile::typeText | CFile::typeBinary, GENERIC_READ, 0,
         OPEN_EXISTING, TRUE},
    };
    for (const Case& c : cases) {
        std::optional<mfc::FileOpenArguments> arguments = mfc::FileOpenArgumentsOf(c.flags);
        // Stops the test on an empty optional, because the lines below dereference it.
        ASSERT_TRUE(arguments) << c.what;
        EXPECT_EQ(arguments->access, c.access) << c.what;
        EXPECT_EQ(arguments->share, c.share) << c.what;
        EXPECT_EQ(arguments->creation, c.creation) << c.what;
        EXPECT_EQ(arguments->inheritHandle, c.inherit) << c.what;
    }
}

TEST(FileOpenFlags, UndefinedAccessOrSharingIsRefused)
{
    // One value has an undefined access mode and the others an undefined sharing mode. The last
    // also carries modeCreate, which must not make the combination acceptable.
    for (UINT flags : {3u, 0x50u, 0x60u, 0x70u, 0x72u | CFile::modeCreate})
        EXPECT_FALSE(mfc::FileOpenArgumentsOf(flags)) << std::hex << flags;
}

}  // namespace
