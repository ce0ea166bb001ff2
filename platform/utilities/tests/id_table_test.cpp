// The process-wide id table: distinct live ids, kinds, and stale ids that miss.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/utilities/IdTable.h"

namespace {

TEST(UtilitiesIdTable, LiveEntriesHaveDistinctIdsThatFindThem)
{
    int objects[64];
    std::vector<OmbraIdEntry> entries;
    entries.reserve(64);
    for (int& object : objects)
        entries.push_back({OmbraIdKind_Observer, &object});
    std::set<ULONG> ids;
    // Ids are given only after the vector is filled: the table keeps the address of each entry, so
    // an entry must not move while it holds an id.
    for (OmbraIdEntry& entry : entries) {
        ULONG id = OmbraIdAssign(entry);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(entry.id, id);
        EXPECT_EQ(OmbraIdAssign(entry), id);  // an entry keeps its id
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), entries.size());
    for (OmbraIdEntry& entry : entries) {
        EXPECT_EQ(OmbraIdFind(entry.id, OmbraIdKind_Observer), &entry);
        EXPECT_EQ(OmbraIdFind(entry.id, OmbraIdKind_FinalDestroy), nullptr);  // another kind is refused
    }
    // The entries must leave the table before the vector is destroyed, or their slots would point
    // at freed memory.
    for (OmbraIdEntry& entry : entries)
        OmbraIdRelease(entry);
}

TEST(UtilitiesIdTable, ReleasedIdsMissAndStayMissesWhenTheSlotIsReused)
{
    int a = 0, b = 0;
    OmbraIdEntry first{OmbraIdKind_FinalDestroy, &a};
    // Other code in the process may hold ids too, so the counts are compared with this starting
    // value, not with 0.
    size_t before = OmbraIdCount();
    ULONG stale = OmbraIdAssign(first);
    EXPECT_EQ(OmbraIdCount(), before + 1);
    OmbraIdRelease(first);
    EXPECT_EQ(first.id, 0u);
    EXPECT_EQ(OmbraIdCount(), before);
    EXPECT_EQ(OmbraIdFind(stale, OmbraIdKind_FinalDestroy), nullptr);

    OmbraIdEntry second{OmbraIdKind_FinalDestroy, &b};
    ULONG fresh = OmbraIdAssign(second);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(OmbraIdFind(stale, OmbraIdKind_FinalDestroy), nullptr);
    EXPECT_EQ(OmbraIdFind(fresh, OmbraIdKind_FinalDestroy), &second);
    OmbraIdRelease(second);
    OmbraIdRelease(second);  // a second release does nothing

    EXPECT_EQ(OmbraIdFind(0, OmbraIdKind_Observer), nullptr);
    // Whatever its slot holds, this is a miss: the chunk may not exist, the slot may be empty, or
    // the entry there has another id.
    EXPECT_EQ(OmbraIdFind(0xFFFFFFFFu, OmbraIdKind_Observer), nullptr);
}

}  // namespace

namespace {

TEST(UtilitiesIdTable, SlotsComeRoundAgainWithoutGivingALiveOrStaleIdToAnotherEntry)
{
    int a = 0, b = 0, c = 0;
    OmbraIdEntry held{OmbraIdKind_Observer, &a};
    OmbraIdEntry gone{OmbraIdKind_Observer, &b};
    const ULONG heldId = OmbraIdAssign(held);
    const ULONG goneId = OmbraIdAssign(gone);
    OmbraIdRelease(gone);
    // More ids than the table has slots: every slot is passed again, the held one is skipped.
    OmbraIdEntry churn{OmbraIdKind_Observer, &c};
    // A slot is the low 20 bits of an id, so ids 2^20 apart share one. With heldId 5, candidate
    // 1048581 also falls on slot 5, finds it taken and is passed over for 1048582. The extra 4096
    // rounds carry the loop beyond one full turn.
    for (int i = 0; i < (1 << 20) + 4096; ++i) {
        ULONG id = OmbraIdAssign(churn);
        ASSERT_NE(id, 0u);
        ASSERT_NE(id, heldId);
        ASSERT_NE(id, goneId);
        OmbraIdRelease(churn);
    }
    EXPECT_EQ(OmbraIdFind(heldId, OmbraIdKind_Observer), &held);
    EXPECT_EQ(OmbraIdFind(goneId, OmbraIdKind_Observer), nullptr);
    OmbraIdRelease(held);
}

}  // namespace
