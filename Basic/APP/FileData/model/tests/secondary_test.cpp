// A secondary package: design lines map onto the lines of its shape, each handed out as a copy
// of the design height placed with the drop beyond the right edge of the repeat, and written
// back pixel for pixel; lines outside the shape are fill lines of each reader's own.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

constexpr uint8_t kFill = 9;

class SecondaryPackage : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A shape of 40 lines of 45 pixels from (80, 10) in a repeat of 100 × 50 with drop 15.
        package = std::make_unique<TestModelContainerRoot>(40, 45, PixmapType_L08Compressed);
        package->m_usPackageNr = 1;
        package->m_uiDesignWidth = 100;
        package->m_uiDesignHeight = 50;
        package->m_uiShapeOffsetX = 80;
        package->m_uiShapeOffsetY = 10;
        package->m_inDrop = 15;
        package->OpenFiles();
        model = std::make_unique<CImageModel<uint8_t>>(package.get(), 8, 2, 0, kFill);
        for (int line : {0, 25}) {
            ILineData* l = nullptr;
            ASSERT_EQ(model->ReadLinesFromSecondaryPackages(line, 1, &l), S_OK);
            for (unsigned p = 0; p < 45; ++p) {
                ASSERT_EQ(l->SetPixel(p, 100 + p), S_OK);
            }
            l->Release();
            ASSERT_EQ(model->WriteLinesIntoSecondaryPackages(line, 1), S_OK);
        }
    }

    // The pixels of a design line as handed out, given back unchanged.
    std::vector<uint8_t> DesignLine(int x)
    {
        ILineData* l = nullptr;
        EXPECT_EQ(model->ReadLines(x, 1, &l), S_OK);
        std::vector<uint8_t> pixels;
        if (l) {
            for (unsigned p = 0; p < 50; ++p) {
                pixels.push_back(PixelOf<uint8_t>(l, p));
            }
            l->Release();
        }
        EXPECT_EQ(model->DiscardLines(x, 1), S_OK);
        return pixels;
    }

    std::unique_ptr<CImageModel<uint8_t>> model;
};

TEST_F(SecondaryPackage, DesignLinesNameTheirModelLines)
{
    struct Case {
        int x, expected;
    };
    for (const Case& c : {Case{80, 0}, Case{99, 19}, Case{0, 20}, Case{5, 25}, Case{19, 39}, Case{20, -1},
                          Case{50, -1}, Case{180, 0}}) {
        int line = 7;
        EXPECT_EQ(model->GetLineNrFromSecondaryPackage(c.x, &line), S_OK);
        EXPECT_EQ(line, c.expected) << c.x;
    }
}

TEST_F(SecondaryPackage, ALineInsideTheRepeatStartsAtTheShapesOffsetAndWrapsAtTheBottom)
{
    const std::vector<uint8_t> pixels = DesignLine(80);  // model line 0
    ASSERT_EQ(pixels.size(), 50u);
    for (unsigned row = 0; row < 50; ++row) {
        const unsigned expected = row >= 10 ? 100 + (row - 10) : row < 5 ? 100 + 40 + row : kFill;
        EXPECT_EQ(pixels[row], expected) << row;
    }
}

TEST_F(SecondaryPackage, ALineBeyondTheRightEdgeIsShiftedByTheDrop)
{
    const std::vector<uint8_t> pixels = DesignLine(5);  // model line 25, from (10 - 15) mod 50 = 45
    ASSERT_EQ(pixels.size(), 50u);
    for (unsigned row = 0; row < 50; ++row) {
        const unsigned expected = row >= 45 ? 100 + (row - 45) : row < 40 ? 100 + 5 + row : kFill;
        EXPECT_EQ(pixels[row], expected) << row;
    }
}

TEST_F(SecondaryPackage, WriteLinesCopiesBackExactlyTheShapesPixels)
{
    ILineData* l = nullptr;
    ASSERT_EQ(model->ReadLines(80, 1, &l), S_OK);
    ASSERT_EQ(l->FillLine(200), S_OK);
    l->Release();
    ASSERT_EQ(model->WriteLines(80, 1), S_OK);
    const std::vector<uint8_t> pixels = DesignLine(80);
    for (unsigned row = 0; row < 50; ++row) {
        EXPECT_EQ(pixels[row], row >= 5 && row < 10 ? kFill : 200) << row;
    }
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(SecondaryPackage, OutsideTheShapeEachReaderGetsItsOwnFillLineAndNothingIsLocked)
{
    ILineData* a = nullptr;
    ILineData* b = nullptr;
    ASSERT_EQ(model->ReadLines(50, 1, &a), S_OK);
    EXPECT_EQ(model->IsModelLocked(), 0);
    ASSERT_EQ(model->ReadLines(50, 1, &b), S_OK);
    ASSERT_NE(a, b);
    ASSERT_EQ(a->SetPixel(3, 1), S_OK);
    EXPECT_EQ(PixelOf<uint8_t>(b, 3), kFill);
    unsigned int uncompressed = 0, used = 0;
    EXPECT_EQ(b->GetUncompressedSize(&uncompressed), S_OK);
    EXPECT_EQ(b->GetUsedSize(&used), S_OK);
    EXPECT_EQ(uncompressed, 50u);
    EXPECT_EQ(used, 2u);  // a compressed fill line
    a->Release();
    b->Release();
    EXPECT_EQ(model->WriteLines(50, 1), S_OK);
    EXPECT_EQ(model->DiscardLines(50, 1), S_OK);
}

TEST_F(SecondaryPackage, GivingBackAModelLineThatHasNoKeptCopyDoesNothing)
{
    ILineData* own = nullptr;
    ASSERT_EQ(model->ReadLinesFromSecondaryPackages(0, 1, &own), S_OK);
    ASSERT_EQ(own->SetPixel(0, 1), S_OK);
    EXPECT_EQ(model->WriteLines(80, 1), S_OK);  // design line 80 is model line 0, but not read so
    {
        CModelLock lock(package.get());
        EXPECT_EQ(model->GetLineLockCount(0), 1u);
    }
    own->Release();
    EXPECT_EQ(model->DiscardLinesFromSecondaryPackages(0, 1), S_OK);
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(SecondaryPackage, CallsOfTheSecondaryFormAreRefusedInPackageZero)
{
    package->m_usPackageNr = 0;
    ILineData* l = nullptr;
    EXPECT_EQ(model->ReadLinesFromSecondaryPackages(0, 1, &l), E_FAIL);
    EXPECT_EQ(Error(), 4334);
    EXPECT_EQ(model->WriteLinesIntoSecondaryPackages(0, 1), E_FAIL);
    EXPECT_EQ(model->DiscardLinesFromSecondaryPackages(0, 1), E_FAIL);
    EXPECT_EQ(Error(), 4334);
}

}  // namespace
}  // namespace modeltest
