// What the model tests share: a test with the Lines module registered and a package fixture,
// models made on it, and small helpers around ReadLines and the package's error record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "testing/model/TestModelContainerRoot.h"

namespace modeltest {

class ModelTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scope_.Ready()); }

    // A package of `lines` lines of `length` pixels with its files open, and one model on it.
    template <class T>
    std::unique_ptr<CImageModel<T>> Make(uint32_t lines, uint32_t length, _EPixmapType type, uint32_t cache,
                                         uint32_t kind = 2, uint32_t fill = 0)
    {
        package = std::make_unique<TestModelContainerRoot>(lines, length, type);
        package->OpenFiles();
        auto model = std::make_unique<CImageModel<T>>(package.get(), cache, kind, 0, fill);
        if (kind != 2) {
            model->ResetLineInfo();  // lines never stored: they read as the fill value
        }
        return model;
    }

    int Error() const { return package->LastError(); }

    ModelsScope scope_;
    std::unique_ptr<TestModelContainerRoot> package;
};

// A legacy record of one model: tag (main ID 0x0200, the sub ID, a 32-bit length), then the body.
inline std::vector<uint8_t> LegacyRecordBytes(int16_t sub, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> b = {0x00, 0x02, static_cast<uint8_t>(sub), 0, 0x65, 0};
    AppendU32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The pixel at `pos` of a line.
template <class T>
T PixelOf(ILineData* line, uint32_t pos)
{
    T value = 0;
    EXPECT_EQ(line->GetPixel(pos, &value), S_OK);
    return value;
}

// Reads one line, sets its pixel `pos` to `value` and writes it back.
template <class T>
void PutPixel(IImageModel* model, int line, uint32_t pos, uint32_t value)
{
    ILineData* l = nullptr;
    ASSERT_EQ(model->ReadLines(line, 1, &l), S_OK);
    ASSERT_EQ(l->SetPixel(pos, value), S_OK);
    l->Release();
    ASSERT_EQ(model->WriteLines(line, 1), S_OK);
}

// Reads one line's pixel and gives the line back unchanged.
template <class T>
T GetPixel(IImageModel* model, int line, uint32_t pos)
{
    ILineData* l = nullptr;
    EXPECT_EQ(model->ReadLines(line, 1, &l), S_OK);
    if (!l) {
        return T(~T{0});
    }
    const T value = PixelOf<T>(l, pos);
    l->Release();
    EXPECT_EQ(model->DiscardLines(line, 1), S_OK);
    return value;
}

}  // namespace modeltest
