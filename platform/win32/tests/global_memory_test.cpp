/*
 * Allocates global memory blocks and follows their handles through size, lock, unlock and free. A
 * table of flags checks fixed and moveable blocks alike, a second test follows the lock count, and
 * the last passes handles that name no live block and expects each call's own failure value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/GlobalMemory.h"

namespace {

struct AllocCase {
    const char* name;
    UINT flags;
    // True for fixed blocks, whose handle is itself the address; a moveable block's lock must
    // return some other pointer.
    bool handleIsAddress;
    bool zeroed;
};

TEST(GlobalMemory, BlocksOfEveryKindKeepSizeAndContent)
{
    const AllocCase cases[] = {
        {"fixed", GMEM_FIXED, true, false},
        {"fixed zeroed", GPTR, true, true},
        {"moveable", GMEM_MOVEABLE, false, false},
        {"moveable zeroed", GHND, false, true},
    };
    for (const AllocCase& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL block = GlobalAlloc(c.flags, 100);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 100u);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes == block, c.handleIsAddress);
        if (c.zeroed) {
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(bytes[i], 0) << i;
        }
        std::memset(bytes, 0x5A, 100);
        // Locks again while the first lock is held, hence the two unlocks before the free.
        EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(block))[99], 0x5A);
        GlobalUnlock(block);
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(GlobalMemory, LockCountOfMoveableBlocks)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_FALSE(GlobalUnlock(block));  // not locked
    GlobalLock(block);
    GlobalLock(block);
    EXPECT_TRUE(GlobalUnlock(block));   // still locked once
    EXPECT_FALSE(GlobalUnlock(block));  // unlocked now
    GlobalFree(block);
}

TEST(GlobalMemory, UnknownAndFreedHandlesFailWithoutTouchingMemory)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(block), nullptr);
    int local = 0;
    // GlobalFree reports failure by returning the handle it was given, so for null success and
    // failure look the same.
    HGLOBAL strangers[] = {block, &local, nullptr};
    for (HGLOBAL h : strangers) {
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GlobalFree(h), h);
    }
}

}  // namespace
