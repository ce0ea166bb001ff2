// A row's way through the line object, as an image model takes it: filled expanded, compressed
// into another line, edited in place, a part copied on, and the compressed units written to a
// file's bytes and read back into a fresh line.
#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

using namespace linestest;

namespace {

template <class T>
class LinesEndToEnd : public ::testing::Test {
protected:
    LinesScope scope_;
};
TYPED_TEST_SUITE(LinesEndToEnd, UnitTypes);

// The units as a file holds them: little-endian bytes, whatever the unit width.
template <class T>
std::vector<uint8_t> ToFileBytes(const std::vector<T>& units)
{
    std::vector<uint8_t> bytes;
    for (T unit : units)
        for (size_t b = 0; b < sizeof(T); ++b)
            bytes.push_back(uint8_t(uint64_t(unit) >> (8 * b)));
    return bytes;
}

template <class T>
std::vector<T> FromFileBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<T> units(bytes.size() / sizeof(T));
    for (size_t i = 0; i < units.size(); ++i) {
        uint64_t value = 0;
        for (size_t b = 0; b < sizeof(T); ++b)
            value |= uint64_t(bytes[i * sizeof(T) + b]) << (8 * b);
        units[i] = T(value);
    }
    return units;
}

TYPED_TEST(LinesEndToEnd, RowThroughTheLines)
{
    using T = TypeParam;
    constexpr uint32_t kPixels = 185000;
    CComPtr<IQueryLine> object = MakeLineData(int(sizeof(T)), 3);
    CComPtr<ILineData> row = LineAt(object, 0);
    CComPtr<ILineData> stored = LineAt(object, 1);
    CComPtr<ILineData> part = LineAt(object, 2);

    lines::LineModel<T> model(lines::MakeLineContent<T>(lines::LineContent::DesignLike, kPixels, 99));
    ASSERT_EQ(row->InitLine(kPixels, 0), S_OK);
    void* buffer = nullptr;
    row->GetLine(&buffer);
    std::copy(model.Pixels().begin(), model.Pixels().end(), static_cast<T*>(buffer));
    ASSERT_EQ(row->CompressTo(stored), S_OK);

    lines::LineRandom random(7);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t at = uint32_t(random.Below(kPixels));
        const T value = T(random.Below(sizeof(T) == 2 ? 0x1000 : 0x10000));
        ASSERT_EQ(stored->SetPixel(at, value), S_OK);
        model.Set(at, value);
    }
    ASSERT_TRUE(IsValidLine<T>(stored));

    // Filled with 0 rather than InitLine's all ones, which 16-bit lines do not allow.
    ASSERT_EQ(part->InitLine(kPixels, 1), S_OK);
    ASSERT_EQ(part->FillLine(0), S_OK);
    lines::LineModel<T> partModel(std::vector<T>(kPixels, T(0)));
    const uint32_t from = uint32_t(random.Below(kPixels));
    const uint32_t to = uint32_t(random.Below(kPixels));
    const uint32_t size = uint32_t(random.Below(kPixels));
    ASSERT_EQ(stored->CopyPart(from, part, to, size, OptimizeMode_Complete), S_OK);
    const size_t copied = std::min<size_t>({size, kPixels - from, kPixels - to});
    partModel.Put(to, model.Part(from, copied));

    EXPECT_EQ(PixelsOf<T>(stored), model.Pixels());
    EXPECT_EQ(PixelsOf<T>(part), partModel.Pixels());
    EXPECT_TRUE(IsValidLine<T>(part));

    const std::vector<uint8_t> file = ToFileBytes(UnitsOf<T>(stored));
    CComPtr<ILineData> loaded = MakeLine<T>();
    Install(loaded.p, FromFileBytes<T>(file), kPixels, true);
    EXPECT_TRUE(PassesCheck(loaded));
    ASSERT_EQ(loaded->Uncompress(), S_OK);
    EXPECT_EQ(UnitsOf<T>(loaded), model.Pixels());
}

}  // namespace
