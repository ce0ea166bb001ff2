// Each row kernel path, forced in turn, against the plain reference model of the rules.
#include <random>

#include "platform/trvrst/tests/EngineFixture.h"
#include "platform/trvrst/tests/reference/Reference.h"

namespace trvrst_test {
namespace {

struct Case {
    WORD kind;
    double angle;
    double resX, resY;
    DWORD n, L;
};

// Four lattice kinds at five angles and two sizes make 40 cases. The last three kinds use neither
// angle nor ruling in the model, so one case each is enough.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const WORD lattice[] = {trvrst::kCrossline, trvrst::kChessboard, trvrst::kCircle, trvrst::kCrossSymmetrical};
    for (WORD kind : lattice)
        for (double angle : {0.0, 15.0, 45.0, 75.0, 90.0}) {
            cases.push_back({kind, angle, 20.0, 20.0, 1250, 2501});     // n != L', L' odd
            cases.push_back({kind, angle, 13.3333, 30.0, 777, 1203});   // unequal resolutions
        }
    cases.push_back({trvrst::kTwoLevel, 0.0, 20.0, 20.0, 999, 1013});
    cases.push_back({trvrst::kRandom, 0.0, 20.0, 20.0, 3000, 2999});
    cases.push_back({trvrst::kDotFile, 0.0, 20.0, 20.0, 500, 1001});
    return cases;
}

// These words become the suffix of the test names, so they must stay distinct and hold just
// letters, digits or underscores, as gtest requires.
const char* PathName(trvrst::KernelPath path)
{
    switch (path) {
    case trvrst::KernelPath::Scalar:
        return "scalar";
    case trvrst::KernelPath::Sse2:
        return "sse2";
    case trvrst::KernelPath::Avx2:
        return "avx2";
    }
    return "?";
}

class ReferenceModel : public TrvRstEngine, public ::testing::WithParamInterface<trvrst::KernelPath> {
protected:
    void SetUp() override
    {
        TrvRstEngine::SetUp();
        // A refused path skips the test instead of failing it. Without the check the test would
        // run under a path name that was not chosen.
        if (!trvrst::SetKernelPath(GetParam()))
            GTEST_SKIP() << "the processor lacks " << PathName(GetParam());
    }
    void TearDown() override
    {
        // The path is chosen outside the fixture object, so it has to be set again for later
        // tests. Avx2 is asked for last, which leaves it chosen where the request succeeds.
        trvrst::SetKernelPath(trvrst::KernelPath::Sse2);
        trvrst::SetKernelPath(trvrst::KernelPath::Avx2);
        TrvRstEngine::TearDown();
    }
};

TEST_P(ReferenceModel, EveryKindBitForBit)
{
    // The fixed seed makes a failure repeatable. One generator feeds the dot cells and then the
    // rows of all cases, so adding or moving a case changes the bytes of those after it.
    std::mt19937 random(4711);
    const std::vector<BYTE> cells = [&] {
        std::vector<BYTE> c(7 * 11);
        for (BYTE& b : c)
            b = static_cast<BYTE>(random() % 256);
        return c;
    }();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " angle " << c.angle << " X " << c.resX);
        // params keeps a pointer to dot, so dot is declared first and outlives the screens made
        // from it in this pass.
        trvrst::CRasterDot dot;
        dot.width = 7;
        dot.height = 11;
        dot.cells = cells;
        trvrst::ScreenParams params;
        params.inputLength = c.n;
        params.outputLength = c.L;
        params.width = 10.0;
        params.resX = c.resX;
        params.resY = c.resY;
        params.angle = c.angle;
        params.ruling = 20.0;
        params.kind = c.kind;
        params.level = 100;
        params.dot = &dot;
        trvrst_reference::Block block;
        block.n = c.n;
        block.L = c.L;
        block.kind = c.kind;
        block.level = 100;
        block.resX = c.resX;
        block.resY = c.resY;
        block.angle = c.angle;
        block.ruling = 20.0;
        block.dotWidth = 7;
        block.dotHeight = 11;
        block.dotCells = cells;
        const trvrst_reference::Model model = trvrst_reference::Build(block);

        trvrst::ScreenError error;
        const auto packed = trvrst::CRasterScreen::Create(params, &error);
        ASSERT_NE(packed, nullptr) << error.line;
        // The same parameters with one flag changed: the two screens must give equal pixels and
        // differ just in output form.
        params.byteOutput = true;
        const auto bytes = trvrst::CRasterScreen::Create(params, &error);
        ASSERT_NE(bytes, nullptr);
        // Sizes are compared before pixels, so that a wrong tile or length is reported as such;
        // the buffers below are also sized from model.length.
        ASSERT_EQ(packed->OutputLength(), model.length);
        ASSERT_EQ(packed->TileRows(), static_cast<DWORD>(model.P));
        ASSERT_EQ(packed->TileColumns(), static_cast<DWORD>(model.Q));

        std::vector<BYTE> grey(c.n);
        std::vector<BYTE> out(model.length + 64), outBytes(model.length + 64);
        for (DWORD k = 0; k < 40; ++k) {
            for (BYTE& g : grey)
                g = static_cast<BYTE>(random() % 256);
            // Every fifth row is flat, with greys 0, 30 and so on up to 210, so that threshold
            // edges are met by whole runs of equal pixels.
            if (k % 5 == 0)
                std::fill(grey.begin(), grey.end(), static_cast<BYTE>(k * 6));
            // Row numbers jump back and forth, as 0, 1037, 2074, 111, up to 3406. They pass the
            // end of small tiles, and a screen that relied on rows arriving in order would fail.
            const DWORD row = k * 37 + (k % 3) * 1000;
            const auto pixels = trvrst_reference::Screen(model, grey.data(), row);
            const auto want = trvrst_reference::Pack(pixels);
            DWORD set = 0, byteSet = 0;
            ASSERT_EQ(packed->ScreenRow(grey.data(), row, out.data(), &set), want.size());
            ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << "row " << row;
            ASSERT_EQ(bytes->ScreenRow(grey.data(), row, outBytes.data(), &byteSet), model.length);
            for (DWORD j = 0; j < model.length; ++j)
                ASSERT_EQ(outBytes[j], pixels[j] ? 255 : 0) << "row " << row << " pixel " << j;
            // The model's pixels are 0 or 1, so their sum is the count both screens must report,
            // although the byte form writes 255.
            DWORD count = 0;
            for (BYTE p : pixels)
                count += p;
            ASSERT_EQ(set, count);
            ASSERT_EQ(byteSet, count);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TrvRst32, ReferenceModel,
                         ::testing::Values(trvrst::KernelPath::Scalar, trvrst::KernelPath::Sse2,
                                           trvrst::KernelPath::Avx2),
                         [](const ::testing::TestParamInfo<trvrst::KernelPath>& info) {
                             return std::string(PathName(info.param));
                         });

}  // namespace
}  // namespace trvrst_test
