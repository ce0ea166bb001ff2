// Property test against a reference model: for each pixel width and form, in package zero and in
// a secondary package whose shape wraps past the repeat's right edge, eight threads read random
// ranges through a cache of three blocks, change some lines and write them back, and give the
// others back unchanged. Afterwards every line equals the reference, no free extent of the
// temporary file overlaps a line stored there, and a fresh model over the same files, after the
// table is saved and loaded again, reads every line equal. Seeded; every wait bounded by the
// test's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/tests/Deadline.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

// Runs random reads and writes from several threads against a model and a plain in-memory copy,
// then compares the two. Run holds the whole procedure; the TEST_P bodies only choose the pixel
// type and the compressed form. A worker takes a range with ReadLines, changes the lines and the
// copy together, and gives the range back with WriteLines or DiscardLines. The copy has no lock of
// its own, so the model's hold on a line is what keeps two threads out of one entry. The checks
// after the workers run on the test's thread alone.
constexpr uint32_t kLines = 24;
constexpr uint32_t kLength = 20;
constexpr int kThreads = 8;
constexpr int kRounds = 150;

struct Config {
    bool secondary;
    bool compressed;
};

// Expected pixels in model order, also for a secondary package, where the workers use design
// coordinates. It starts as the fill value because a line that was never written must read as
// that.
template <class T>
class Reference {
public:
    explicit Reference(uint32_t fill) : m_lines(kLines, std::vector<T>(kLength, static_cast<T>(fill))) {}
    std::vector<std::vector<T>> m_lines;  // a line's entry is touched only by its holder
};

template <class T>
uint32_t RandomPixel(std::mt19937& random)
{
    // At most 12 of 16 bits, or 24 of 32, are ever set, so the test says nothing about pixels with
    // higher bits.
    if constexpr (sizeof(T) == 2) {
        return random() & 0xFFF;
    } else if constexpr (sizeof(T) == 4) {
        return random() & 0xFFFFFF;
    } else {
        return random() & 0xFF;
    }
}

class ModelProperty : public ModelTest, public testing::WithParamInterface<Config> {
protected:
    template <class T>
    void Run(_EPixmapType compressedType, const Config& config);
};

template <class T>
void ModelProperty::Run(_EPixmapType compressedType, const Config& config)
{
    // The expanded form is taken as the enumerator right after the compressed one, so a caller
    // must pass a compressed type with its expanded partner next to it.
    const _EPixmapType type = config.compressed ? compressedType : static_cast<_EPixmapType>(compressedType + 1);
    const uint32_t fill = 3;
    package = std::make_unique<TestModelContainerRoot>(kLines, kLength, type);
    uint32_t designWidth = kLines;
    if (config.secondary) {
        // 24 lines from 30 in a repeat of 40 lines of 25 pixels: lines 10.. lie beyond the edge.
        designWidth = 40;
        package->m_usPackageNr = 1;
        package->m_uiDesignWidth = designWidth;
        package->m_uiDesignHeight = 25;
        package->m_uiShapeOffsetX = 30;
        package->m_uiShapeOffsetY = 4;
        package->m_inDrop = 7;
    }
    package->OpenFiles({}, {}, std::vector<uint8_t>(4, 0));
    auto model = std::make_unique<CImageModel<T>>(package.get(), 3, 2, 0, fill);
    Reference<T> reference(fill);

    auto worker = [&](int seed) {
        ThreadApartment apartment;
        // A generator per thread makes each thread's choices depend on its seed alone; how the
        // threads interleave still varies between runs.
        std::mt19937 random(static_cast<uint32_t>(seed));
        std::vector<ILineData*> lines(3, nullptr);
        for (int round = 0; round < kRounds; ++round) {
            const int width = 1 + static_cast<int>(random() % 3);
            const int start = static_cast<int>(random() % (2 * designWidth)) - static_cast<int>(designWidth);
            ASSERT_EQ(model->ReadLines(start, width, lines.data()), S_OK) << Error();
            // Chosen once for the range, because the whole range goes back in a single call.
            const bool change = random() % 2 == 0;
            for (int i = 0; i < width; ++i) {
                const int32_t modelLine = config.secondary ? model->ToModelLine(start + i)
                                                           : static_cast<int32_t>(ReduceLine(start + i, kLines));
                if (!change || modelLine < 0) {
                    continue;
                }
                const uint32_t row = random() % (config.secondary ? 25 : kLength);
                const uint32_t value = RandomPixel<T>(random);
                ASSERT_EQ(lines[static_cast<size_t>(i)]->SetPixel(row, value), S_OK);
                uint32_t pixel = row;
                if (config.secondary) {
                    CShapePlacement shape{designWidth, 25, 7, 30, 4, kLength};
                    const CLinePlacement place = PlaceModelLine(shape, static_cast<uint32_t>(modelLine));
                    // Turns a row of the design line back into a pixel of the model line. Lines
                    // from 10 on start at (4 - 7) mod 25 = 22, with 3 pixels before the bottom
                    // edge and 17 after the wrap: row 23 is pixel 1, row 5 is pixel 3 + 5 = 8, and
                    // rows 17 to 21 belong to no pixel.
                    if (row >= place.uiStart && row < place.uiStart + place.uiFirstCount) {
                        pixel = row - place.uiStart;
                    } else if (row < place.uiSecondCount) {
                        pixel = place.uiFirstCount + row;
                    } else {
                        continue;  // a row outside the shape is not the model's
                    }
                }
                // Must happen before the range is given back; after that another thread may hold
                // the line and write the same entry.
                reference.m_lines[static_cast<size_t>(modelLine)][pixel] = static_cast<T>(value);
            }
            for (int i = 0; i < width; ++i) {
                // This drops only the reader's reference; the hold on the line lasts until the
                // call after the loop.
                lines[static_cast<size_t>(i)]->Release();
            }
            ASSERT_EQ(change ? model->WriteLines(start, width) : model->DiscardLines(start, width), S_OK);
        }
    };
    std::vector<std::future<void>> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.push_back(std::async(std::launch::async, worker, 1000 * t + (config.secondary ? 7 : 0)));
    }
    // The destructor of a std::async future blocks until its thread ends, so a hanging worker has
    // to be caught here, before the vector is destroyed.
    for (auto& w : workers) {
        AwaitFuture(w, "the workers", std::chrono::seconds(60));
    }
    EXPECT_EQ(model->IsModelLocked(), 0);

    // Reads by model line in both configurations. The secondary calls skip the placement in the
    // repeat, so the pixels compare directly with the reference. If no line comes back, the empty
    // result fails the comparison.
    auto readModelLine = [&](CImageModel<T>& m, uint32_t line) {
        ILineData* l = nullptr;
        std::vector<T> pixels;
        const HRESULT hr = config.secondary ? m.ReadLinesFromSecondaryPackages(static_cast<int>(line), 1, &l)
                                            : m.ReadLines(static_cast<int>(line), 1, &l);
        EXPECT_EQ(hr, S_OK);
        if (l) {
            for (uint32_t p = 0; p < kLength; ++p) {
                pixels.push_back(PixelOf<T>(l, p));
            }
            l->Release();
        }
        EXPECT_EQ(config.secondary ? m.DiscardLinesFromSecondaryPackages(static_cast<int>(line), 1)
                                   : m.DiscardLines(static_cast<int>(line), 1),
                  S_OK);
        return pixels;
    };
    for (uint32_t line = 0; line < kLines; ++line) {
        EXPECT_EQ(readModelLine(*model, line), reference.m_lines[line]) << "line " << line;
    }

    // Changed lines still in the cache are written out first, so that the records show where they
    // ended up.
    model->FlushDirtyLines();
    // No free extent overlaps a line stored in the temporary file.
    for (uint32_t line = 0; line < kLines; ++line) {
        const CModelLineInfo& r = model->GetLineInfo(line);
        if (!r.boInTmpFile || r.ui64Offset == 0) {
            continue;
        }
        // Line sizes count elements of T, hole sizes count bytes. A 16-bit line of 20 elements at
        // offset 101 covers [101, 141); a hole starting at 141 touches it without overlapping.
        const uint64_t begin = r.ui64Offset, end = begin + r.ui64StoredSize * sizeof(T);
        for (size_t k = 0; k < package->freeList.GetCount(); ++k) {
            const CModelLineInfo& hole = package->freeList.GetRecord(k);
            const uint64_t holeEnd = hole.ui64Offset + hole.ui64StoredSize;
            EXPECT_TRUE(hole.ui64StoredSize == 0 || holeEnd <= begin || hole.ui64Offset >= end)
                << "line " << line << " [" << begin << ", " << end << ") hole [" << hole.ui64Offset << ", "
                << holeEnd << ")";
        }
    }
    package->tagFile.Seek(4, 0);
    // Saving and loading both start where the tag file stands, so it is set to 4 before each of
    // them.
    model->SaveLineInfo(&package->mainFile);
    // Shares the package and its files with the first model but none of its cached lines; it
    // learns where the lines lie from the loaded table.
    CImageModel<T> fresh(package.get(), 3, 1, 0, fill);
    package->tagFile.Seek(4, 0);
    fresh.LoadLineInfo();
    for (uint32_t line = 0; line < kLines; ++line) {
        EXPECT_EQ(readModelLine(fresh, line), reference.m_lines[line]) << "fresh line " << line;
    }
}

TEST_P(ModelProperty, EightBitLinesMatchTheReference)
{
    Run<uint8_t>(PixmapType_L08Compressed, GetParam());
}

TEST_P(ModelProperty, SixteenBitLinesMatchTheReference)
{
    Run<uint16_t>(PixmapType_L12Compressed, GetParam());
}

TEST_P(ModelProperty, ThirtyTwoBitLinesMatchTheReference)
{
    Run<uint32_t>(PixmapType_TrCCompressed, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Packages, ModelProperty,
                         testing::Values(Config{false, true}, Config{false, false}, Config{true, true},
                                         Config{true, false}),
                         [](const testing::TestParamInfo<Config>& info) {
                             // The name becomes part of the test name, as in SecondaryCompressed;
                             // gtest wants it unique and free of spaces and punctuation.
                             return std::string(info.param.secondary ? "Secondary" : "PackageZero") +
                                    (info.param.compressed ? "Compressed" : "Expanded");
                         });

}  // namespace
}  // namespace modeltest
