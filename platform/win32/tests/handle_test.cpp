/*
 * Checks that an id or handle stops working once it is removed or closed, and that its successors
 * cannot be mistaken for it. The table tests add and remove entries and look up the old ids
 * afterwards; the handle test closes one of two handles to the same object and uses the other.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

struct Thing : win32::KernelObject {
    int value = 0;
};

TEST(HandleTable, StaleIdIsAMissAfterSlotReuse)
{
    win32::HandleTable<int> table;
    uint32_t first = table.Add(std::make_shared<int>(1));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(*table.Find(first), 1);
    EXPECT_NE(table.Remove(first), nullptr);
    uint32_t second = table.Add(std::make_shared<int>(2));
    // With equal ids, a holder of the first would silently get the value 2.
    EXPECT_NE(first, second);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(*table.Find(second), 2);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Remove(first), nullptr);
}

TEST(HandleTable, SlotReusedPastItsGenerationsNeverRepeatsAnId)
{
    win32::HandleTable<int> table;
    uint32_t kept = table.Add(std::make_shared<int>(0));
    std::set<uint32_t> seen{kept};
    std::vector<uint32_t> released;
    // One entry beside the kept one comes and goes each round, so the size is back at 1 while the
    // set catches any id issued twice.
    for (int i = 0; i < 5000; ++i) {
        uint32_t id = table.Add(std::make_shared<int>(i));
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(seen.insert(id).second) << "id " << id << " came twice at round " << i;
        ASSERT_NE(table.Remove(id), nullptr);
        released.push_back(id);
        EXPECT_EQ(table.Size(), 1u);
    }
    for (uint32_t id : released)
        ASSERT_EQ(table.Find(id), nullptr);
    EXPECT_EQ(*table.Find(kept), 0);
}

TEST(Handle, CloseTwiceFailsWithInvalidHandle)
{
    HANDLE h = win32::MakeHandle(std::make_shared<Thing>());
    ASSERT_NE(win32::FindHandleAs<Thing>(h), nullptr);
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The duplicate alone now keeps the object reachable.
    EXPECT_NE(win32::FindHandleAs<Thing>(dup), nullptr);
    EXPECT_TRUE(CloseHandle(dup));
}

}  // namespace
