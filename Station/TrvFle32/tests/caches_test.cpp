// The read and write caches in front of a separation's rows.
#include <gtest/gtest.h>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/Sep7000File.h"
#include "Station/TrvFle32/tests/FileTest.h"

namespace {

using namespace trvfle_test;

// Reads and writes rows through the exports, then looks at the cache objects behind the handle to
// see what really happened. The read tests judge a window by its size, its first and last row and
// how often it was filled. The write tests check that gathered rows reach the file at a close, at
// a temporary close and when the cache is turned off. Files stay open at the end of several tests,
// because the base fixture's TearDown deletes the file objects.
class CachesTest : public FileTest {
protected:
    // 60 packed rows of 1000 bytes (8000 pixels), each filled with its row number.
    static HTRV OpenSixtyRows()
    {
        testing_support::SepFixture f;
        f.pixelX = 60;
        f.pixelY = 8000;
        for (int i = 0; i < 60; ++i)
            f.rows.emplace_back(1000, static_cast<uint8_t>(i));
        testing_support::WriteDesignFile("C:\\C.SEP", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\C.SEP");
        // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value; the
        // handle is returned even when the open fails.
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        return h;
    }
};

TEST_F(CachesTest, AWindowAsLargeAsThePatternFillsOnce)
{
    HTRV h = OpenSixtyRows();
    // The call returns the size asked for, while the window itself is cut to the pattern: 60 rows
    // x 1000 bytes = 60000.
    EXPECT_EQ(TRVFILE_EnableReadCache(h, 100000, 0), 100000u);
    CReadCache* cache = trvfle::FindFile(h)->GetReadCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetSize(), 60000u);
    CBuffer row(1000);
    for (int pass = 0; pass < 2; ++pass) {
        for (DWORD i = 0; i < 60; ++i) {
            DWORD length = 0;
            ASSERT_EQ(TRVFILE_ReadRow(h, i, row, length), 1);
            ASSERT_EQ(row.GetByte(999), i);
        }
    }
    // The second pass is served from memory, so the count stays at one fill.
    EXPECT_EQ(cache->GetFillCount(), 1u);
    EXPECT_EQ(TRVFILE_GetActReadCachePos(h), 60000u);
}

TEST_F(CachesTest, ASmallWindowMovesWithTheReader)
{
    HTRV h = OpenSixtyRows();
    ASSERT_EQ(TRVFILE_EnableReadCache(h, 10500, 0), 10500u);
    CReadCache* cache = trvfle::FindFile(h)->GetReadCache();
    EXPECT_EQ(cache->GetSize(), 10000u);  // whole rows only
    CBuffer row(1000);
    DWORD length = 0;
    for (DWORD i = 0; i < 60; ++i) {
        ASSERT_EQ(TRVFILE_ReadRow(h, i, row, length), 1);
        ASSERT_EQ(row.GetByte(0), i);
    }
    // Ten rows fit the window, so reading 60 rows in order takes 60 / 10 = 6 fills.
    EXPECT_EQ(cache->GetFillCount(), 6u);
    // Backwards past the first row of the window: the window starts at the row asked for.
    ASSERT_EQ(TRVFILE_ReadRow(h, 45, row, length), 1);
    EXPECT_EQ(row.GetByte(0), 45);
    EXPECT_EQ(TRVFILE_GetFirstRowNrInCache(h), 45u);
    EXPECT_EQ(TRVFILE_GetLastRowNrInCache(h), 54u);
    EXPECT_EQ(TRVFILE_RefreshCache(h, 10), 1);
    EXPECT_EQ(TRVFILE_GetFirstRowNrInCache(h), 10u);
    EXPECT_EQ(TRVFILE_EnableReadCache(h, 0, 0), 0u);
    EXPECT_EQ(trvfle::FindFile(h)->GetReadCache(), nullptr);
    // Without a cache the export returns 0, which is also a valid row number, so 0 does not prove
    // that a cache exists.
    EXPECT_EQ(TRVFILE_GetFirstRowNrInCache(h), 0u);
}

TEST_F(CachesTest, RowsLargerThanTheWindowComeFromTheFile)
{
    HTRV h = OpenSixtyRows();
    ASSERT_EQ(TRVFILE_EnableReadCache(h, 500, 0), 0u);  // less than one row: no cache at all
    testing_support::SepFixture f;
    f.flags = 3;
    f.rows = {std::vector<uint8_t>(3000, 0x85), std::vector<uint8_t>(10, 0x81)};
    f.pixelX = 2;
    testing_support::WriteDesignFile("C:\\L.SEP", f.Bytes());
    HTRV l = TRVFILE_GetHandle("C:\\L.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(l, 1, 0), 1);
    // The window is accepted although row 0 has 3000 bytes. That row has to bypass it, and the 10
    // bytes of row 1 must still come out right afterwards.
    ASSERT_EQ(TRVFILE_EnableReadCache(l, 1000, 0), 1000u);
    CBuffer row(4000);
    DWORD length = 0;
    ASSERT_EQ(TRVFILE_ReadRow(l, 0, row, length), 1);
    EXPECT_EQ(length, 3000u);
    EXPECT_EQ(row.GetByte(2999), 0x85);
    ASSERT_EQ(TRVFILE_ReadRow(l, 1, row, length), 1);
    EXPECT_EQ(row.GetByte(9), 0x81);
}

TEST_F(CachesTest, AnEmptyPatternGetsNoReadCache)
{
    testing_support::SepFixture f;
    f.rows.assign(16, {});
    f.flags = 3;
    testing_support::WriteDesignFile("C:\\E.SEP", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\E.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    EXPECT_EQ(TRVFILE_EnableReadCache(h, 100000, 0), 0u);
}

TEST_F(CachesTest, WriteCacheSizes)
{
    CSep7000File file("C:\\S.SEP");
    const struct {
        DWORD largest;
        DWORD size;
        DWORD expected;
    } cases[] = {{5000, 1, 60000}, {5000, 12000, 10000}, {31999, 1, 63998}, {40000, 1, 0}};
    // The buffer holds whole rows of the largest length: 12 x 5000 = 60000 when the size given is
    // below one row, 12000 cut to 2 x 5000, and 2 x 31999 = 63998. A largest row of 40000 gives no
    // buffer, and the cache reports itself invalid.
    for (const auto& c : cases) {
        CWriteCache cache(&file, 100, 0, c.largest, c.size, 1);
        EXPECT_EQ(cache.GetBufferSize(), c.expected) << c.largest << "/" << c.size;
        EXPECT_EQ(cache.IsValid(), c.expected != 0 ? 1 : 0);
    }
}

TEST_F(CachesTest, GatheredRowsReachTheDiskAtClose)
{
    HTRV h = CreateSeparation("C:\\WC.SEP", 10, 800, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRVFILE_EnableWriteCache(h, 1 << 20, 0), 1u << 20);
    CBuffer row(100);
    for (DWORD i = 0; i < 3; ++i) {
        row.Fill(100, static_cast<BYTE>(0x40 + i));
        ASSERT_EQ(TRVFILE_WriteRow(h, i, row, 100), 1);
    }
    ASSERT_NE(trvfle::FindFile(h)->GetWriteCache(), nullptr);
    // Three rows of 100 bytes (800 packed pixels) are still in memory here.
    EXPECT_EQ(trvfle::FindFile(h)->GetWriteCache()->GetFill(), 300u);
    ASSERT_EQ(TRVFILE_WriteRowlenInfo(h), 1);
    ASSERT_EQ(TRVFILE_CloseTRV(h), 1);
    TRVFILE_DeleteHandle(h);
    // The line is logged for a cache that still holds rows, so none may appear after the close.
    EXPECT_EQ(testing_support::CountLines("WriteCache is not empty !!"), 0u);

    h = TRVFILE_GetHandle("C:\\WC.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    for (DWORD i = 0; i < 3; ++i) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRow(h, i, row, length), 1);
        EXPECT_EQ(length, 100u);
        EXPECT_EQ(row.GetByte(50), 0x40 + i);
    }
}

TEST_F(CachesTest, TemporaryClosesAndDisablingFlushTheWriteCache)
{
    HTRV h = CreateSeparation("C:\\TC.SEP", 10, 800, 0);
    ASSERT_NE(h, nullptr);
    TRVFILE_EnableWriteCache(h, 1 << 20, 0);
    CBuffer row(100);
    row.Fill(100, 0x21);
    ASSERT_EQ(TRVFILE_WriteRow(h, 0, row, 100), 1);
    ASSERT_EQ(TRVFILE_TempClose(h), 1);
    const DWORD first = TRVFILE_GetRowpos(h, 0);
    // Row 0 takes the bytes first to first + 99, so this is its last byte on disk while the handle
    // still exists.
    EXPECT_EQ(testing_support::ReadDesignFile("C:\\TC.SEP").at(first + 99), 0x21);
    ASSERT_EQ(TRVFILE_TempOpen(h), 1);
    row.Fill(100, 0x22);
    ASSERT_EQ(TRVFILE_WriteRow(h, 1, row, 100), 1);
    // Disabling the cache (its size given again) writes what it gathered.
    EXPECT_EQ(TRVFILE_EnableWriteCache(h, 1 << 20, 0), 1u << 20);
    // The call above returned the size asked for although it removed the cache, so its result does
    // not tell whether a cache is on.
    EXPECT_EQ(trvfle::FindFile(h)->GetWriteCache(), nullptr);
    EXPECT_EQ(testing_support::ReadDesignFile("C:\\TC.SEP").at(first + 199), 0x22);
}

}  // namespace
