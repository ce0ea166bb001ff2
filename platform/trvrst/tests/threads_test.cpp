// ScreenRows on several threads against the C export row by row: the same bytes and counts.
#include <random>

#include "platform/trvrst/tests/EngineFixture.h"

namespace trvrst_test {
namespace {

TEST_F(TrvRstEngine, ScreenRowsOnThreadsEqualsTheExport)
{
    tagSONFLYDATA block = CircleBlock();
    block.dwInputLength = 3001;
    block.dwOutputLength = 6400;
    // Copied before the opening, which writes the adjusted output length into block; the C++
    // screen is thus made from the same request.
    const tagSONFLYDATA original = block;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    const auto screen = ScreenOf(original);
    ASSERT_NE(screen, nullptr);
    // 301 divides by none of 2, 3 and 8, so the rows cannot be shared out evenly. Starting at 17
    // shows whether kFirst is added to the row number.
    constexpr DWORD kRows = 301;
    constexpr DWORD kFirst = 17;
    const size_t n = screen->InputLength();
    const size_t stride = screen->MaxOutputBytes();
    std::mt19937 random(99);
    std::vector<BYTE> grey(kRows * n);
    // The row number shifts the grey level, so rows differ and one written to the wrong place
    // would show.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<BYTE>((i / n) * 3 + (random() % 64));

    std::vector<BYTE> expected(kRows * stride);
    std::vector<DWORD> expectedSet(kRows);
    for (DWORD i = 0; i < kRows; ++i)
        ASSERT_EQ(TRVRST_RasterOneRow(grey.data() + i * n, expected.data() + i * stride, i, kFirst + i,
                                      &expectedSet[i]),
                  1);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        // The fill value makes a row that no thread wrote differ from the expected bytes.
        std::vector<BYTE> out(kRows * stride, 0x5A);
        std::vector<DWORD> set(kRows), bytes(kRows);
        ASSERT_TRUE(trvrst::ScreenRows(*screen, kFirst, kRows, grey.data(), n, out.data(), stride, threads, set.data(),
                                       bytes.data()));
        EXPECT_EQ(out, expected);
        EXPECT_EQ(set, expectedSet);
        EXPECT_EQ(bytes, std::vector<DWORD>(kRows, static_cast<DWORD>(stride)));
    }
    // Buffers that cannot hold the rows are refused.
    std::vector<BYTE> out(kRows * stride);
    // One condition is broken at a time: no input, then an input and an output stride one byte
    // short.
    EXPECT_FALSE(trvrst::ScreenRows(*screen, 0, kRows, nullptr, n, out.data(), stride, 2));
    EXPECT_FALSE(trvrst::ScreenRows(*screen, 0, kRows, grey.data(), n - 1, out.data(), stride, 2));
    EXPECT_FALSE(trvrst::ScreenRows(*screen, 0, kRows, grey.data(), n, out.data(), stride - 1, 2));
}

}  // namespace
}  // namespace trvrst_test
