// The free list of the temporary file: first fit from the front, freed extents in front, extents
// of size 0 dropped on the next search, and the single initial extent.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "Basic/APP/FileData/model/FreeListInTmpFile.h"

namespace {

using Extents = std::vector<std::pair<uint64_t, uint64_t>>;

Extents Snapshot(const CFreeListInTmpFile& list)
{
    Extents result;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const CModelLineInfo& r = list.GetRecord(i);
        EXPECT_EQ(r.boInTmpFile, 1);
        EXPECT_EQ(r.ui64MainFileSize, 0u);
        result.emplace_back(r.ui64Offset, r.ui64StoredSize);
    }
    return result;
}

constexpr uint64_t kAll = (uint64_t{1} << 63) - 2;

// Stores a line of `bytes` the way a write-back does: hole first, then the old extent freed.
uint64_t Store(CFreeListInTmpFile& list, uint64_t bytes, uint64_t oldOffset, uint64_t oldBytes)
{
    CModelLineInfo* hole = list.FindFreeSpace(bytes);
    EXPECT_NE(hole, nullptr);
    const uint64_t offset = hole->ui64Offset;
    list.TakeFreeSpace(hole, bytes);
    if (oldOffset != 0) {
        list.ReleaseFileSpace(oldOffset, oldBytes);
    }
    return offset;
}

TEST(FreeListInTmpFile, StartsWithOneExtentFromOffsetOne)
{
    CFreeListInTmpFile list;
    EXPECT_EQ(Snapshot(list), (Extents{{1, kAll}}));
}

TEST(FreeListInTmpFile, RewrittenLineMovesOnAndItsOldExtentLeadsTheList)
{
    CFreeListInTmpFile list;
    // A 32-bit line of 100 units, stored, then stored again.
    const uint64_t first = Store(list, 400, 0, 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(Snapshot(list), (Extents{{401, kAll - 400}}));
    const uint64_t second = Store(list, 400, first, 400);
    EXPECT_EQ(second, 401u);
    EXPECT_EQ(Snapshot(list), (Extents{{1, 400}, {801, kAll - 800}}));
    // The next line of equal or smaller size takes the freed extent first.
    EXPECT_EQ(Store(list, 300, 0, 0), 1u);
    EXPECT_EQ(Snapshot(list), (Extents{{301, 100}, {801, kAll - 800}}));
}

TEST(FreeListInTmpFile, FirstFitSkipsSmallExtentsAndDropsEmptyOnes)
{
    CFreeListInTmpFile list;
    list.ReleaseFileSpace(5000, 40);
    list.ReleaseFileSpace(6000, 8);
    CModelLineInfo* hole = list.FindFreeSpace(8);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->ui64Offset, 6000u);
    list.TakeFreeSpace(hole, 8);  // the extent is used up
    EXPECT_EQ(list.GetCount(), 3u);
    hole = list.FindFreeSpace(20);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->ui64Offset, 5000u);
    EXPECT_EQ(Snapshot(list), (Extents{{5000, 40}, {1, kAll}}));  // the empty extent went on the walk
    EXPECT_EQ(list.FindFreeSpace(kAll + 1), nullptr);
}

TEST(FreeListInTmpFile, HolesAreNeverMergedAndZeroReleasesNothing)
{
    CFreeListInTmpFile list;
    list.ReleaseFileSpace(100, 0);
    list.ReleaseFileSpace(100, 10);
    list.ReleaseFileSpace(110, 10);
    EXPECT_EQ(Snapshot(list), (Extents{{110, 10}, {100, 10}, {1, kAll}}));
    // Two adjacent holes of 10 do not make one of 20.
    CModelLineInfo* hole = list.FindFreeSpace(20);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->ui64Offset, 1u);
}

// The list as the behaviour is defined: a plain sequence walked from the front.
struct PlainList {
    Extents extents{{1, kAll}};
    // The index of the first fit, erasing empty extents on the way; -1 when none fits.
    long Find(uint64_t bytes)
    {
        for (size_t i = 0; i < extents.size();) {
            if (extents[i].second == 0) {
                extents.erase(extents.begin() + static_cast<long>(i));
            } else if (extents[i].second >= bytes) {
                return static_cast<long>(i);
            } else {
                ++i;
            }
        }
        return -1;
    }
};

TEST(FreeListInTmpFile, ChoosesTheSameExtentAsAWalkFromTheFrontOverManyRewrites)
{
    // Lines of random sizes stored and rewritten, with searches that fit nothing and searches
    // that use an extent up exactly, so that empty extents build up and the slots are squeezed.
    CFreeListInTmpFile list;
    PlainList plain;
    std::mt19937_64 random(11);
    std::vector<std::pair<uint64_t, uint64_t>> lines(300, {0, 0});
    for (int round = 0; round < 20000; ++round) {
        auto& line = lines[random() % lines.size()];
        const int kind = static_cast<int>(random() % 8);
        uint64_t bytes = 1 + random() % 64;
        if (kind == 0) {
            bytes = kAll + 1;  // fits nowhere: the whole list is walked
        } else if (kind == 1 && line.second != 0) {
            bytes = line.second;  // the same size again, often the extent just freed
        } else if (kind == 2) {
            bytes = 0;
        }
        const long at = plain.Find(bytes);
        CModelLineInfo* hole = list.FindFreeSpace(bytes);
        ASSERT_EQ(hole == nullptr, at < 0) << "round " << round;
        if (hole) {
            ASSERT_EQ(hole->ui64Offset, plain.extents[static_cast<size_t>(at)].first) << "round " << round;
            const uint64_t offset = hole->ui64Offset;
            list.TakeFreeSpace(hole, bytes);
            plain.extents[static_cast<size_t>(at)].first += bytes;
            plain.extents[static_cast<size_t>(at)].second -= bytes;
            if (line.second != 0) {
                list.ReleaseFileSpace(line.first, line.second);
                plain.extents.insert(plain.extents.begin(), line);
            }
            line = {offset, bytes};
        }
        if (round % 997 == 0) {
            ASSERT_EQ(Snapshot(list), plain.extents) << "round " << round;
        }
    }
    EXPECT_EQ(Snapshot(list), plain.extents);
    list.Reset();
    EXPECT_EQ(Snapshot(list), (Extents{{1, kAll}}));
}

TEST(FreeListInTmpFile, ResetPutsBackTheInitialExtent)
{
    CFreeListInTmpFile list;
    Store(list, 64, 0, 0);
    list.ReleaseFileSpace(9, 3);
    list.Reset();
    EXPECT_EQ(Snapshot(list), (Extents{{1, kAll}}));
}

TEST(FreeListInTmpFile, FileLockIsRecursiveAndKnowsItsHolder)
{
    CFreeListInTmpFile list;
    CRecursiveLock& lock = list.FileLock();
    EXPECT_FALSE(lock.HeldByThisThread());
    lock.Lock();
    lock.Lock();
    EXPECT_EQ(lock.DepthOfThisThread(), 2u);
    lock.Unlock();
    EXPECT_EQ(lock.DepthOfThisThread(), 1u);
    lock.Unlock();
    EXPECT_FALSE(lock.HeldByThisThread());
}

}  // namespace
