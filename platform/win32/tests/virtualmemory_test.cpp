/*
 * Checks what VirtualQuery reports about views of sections that have no file behind them. Each
 * test creates a section, maps a view, compares the filled structure with the view's size and
 * protection, then unmaps the view and closes the handle. The second test also covers arguments
 * that must be refused.
 */
#include <gtest/gtest.h>

#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/VirtualMemory.h"
#include "platform/win32/WinError.h"

namespace {

TEST(VirtualMemory, AViewIsOneRegionOfItsLength)
{
    const SIZE_T sizes[] = {4096, 65536, 3 * 65536 + 100};
    for (SIZE_T size : sizes) {
        HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4 * 65536, nullptr);
        ASSERT_NE(mapping, nullptr);
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
        ASSERT_NE(view, nullptr);
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_EQ(VirtualQuery(view, &info, sizeof(info)), sizeof(info));
        EXPECT_EQ(info.BaseAddress, view);
        EXPECT_EQ(info.AllocationBase, view);
        // Rounds up to whole 4096-byte pages: 3 * 65536 + 100 = 196708 bytes become 49 pages, or
        // 200704.
        SIZE_T pages = (size + 4095) / 4096 * 4096;
        EXPECT_EQ(info.RegionSize, pages);
        EXPECT_EQ(info.State, MEM_COMMIT);
        EXPECT_EQ(info.Type, MEM_MAPPED);
        EXPECT_EQ(info.Protect, PAGE_READWRITE);
        // An address inside the view reports the rest of it from its page.
        if (pages > 4096) {
            // Offset 4100 is 4 bytes into the second page, so exactly one page drops out of the
            // size.
            ASSERT_EQ(VirtualQuery(static_cast<char*>(view) + 4100, &info, sizeof(info)), sizeof(info));
            EXPECT_EQ(info.RegionSize, pages - 4096);
        }
        EXPECT_TRUE(UnmapViewOfFile(view));
        CloseHandle(mapping);
    }
}

TEST(VirtualMemory, ReadOnlyViewAndBadArguments)
{
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 65536, nullptr);
    if (!mapping)
        mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Length 0 maps up to the end of the section, hence the 65536 expected below.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(view, &info, sizeof(info)), sizeof(info));
    EXPECT_EQ(info.RegionSize, 65536u);
    EXPECT_EQ(info.Protect, PAGE_READONLY);
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(mapping);

    // Cleared first so that an older error code cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(VirtualQuery(&info, nullptr, sizeof(info)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(VirtualQuery(&info, &info, sizeof(info) - 1), 0u);
}

}  // namespace
