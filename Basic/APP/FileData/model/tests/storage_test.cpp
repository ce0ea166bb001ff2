// The line-information table in the files, and the main-file reads: where LoadLineInfo reads
// the table, where SaveLineInfo writes it, what a file may not make a model do, and the bounds
// of ReadLineBuffer and GetLineLengths.
#include <gtest/gtest.h>

#include <cstring>

#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "Includes/OmbraException.h"
#include "testing/fwhost/DesignDoubles.h"

namespace modeltest {
namespace {

// Set in a stored offset, this bit says that the line lies in the temporary file. Offset 1 there
// is written as 1 | kTop.
constexpr uint64_t kTop = uint64_t{1} << 63;

using ombratest::ErrorOf;

// A main file of compressed 8-bit lines of `length` pixels, each uniform of its line number, at
// offsets 1, 3, 5, ...; the table follows at `tableAt` when given.
std::vector<uint8_t> UniformLines(uint32_t lines, std::vector<uint64_t>& offsets, std::vector<uint32_t>& sizes)
{
    // The filler byte keeps offset 0 free. Each line is the pair {0, value}, which stands for a
    // whole line of that value. Three lines give the offsets 1, 3 and 5 and a file of 7 bytes. The
    // output vectors are appended to, so they should come in empty.
    std::vector<uint8_t> main = {0xAA};
    for (uint32_t i = 0; i < lines; ++i) {
        offsets.push_back(main.size());
        sizes.push_back(2);
        main.insert(main.end(), {0, static_cast<uint8_t>(i)});
    }
    return main;
}

TEST_F(ModelTest, TheTableIsReadFromTheMainFileWhileTheTagFileIsEmpty)
{
    constexpr uint32_t n = 6;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> main = UniformLines(n, offsets, sizes);
    // 1 filler byte and 6 lines of 2 bytes put the table at 13, which is where the main file must
    // stand when LoadLineInfo runs.
    const size_t tableAt = main.size();
    const std::vector<uint8_t> table = LineInfoTableBytes(offsets, sizes);
    main.insert(main.end(), table.begin(), table.end());

    package = std::make_unique<TestModelContainerRoot>(n, 5, PixmapType_L08Compressed);
    package->OpenFiles(main);
    package->mainFile.Seek(static_cast<LONGLONG>(tableAt), 0);
    CImageModel<uint8_t> model(package.get(), n, 1, 0, 0);
    model.LoadLineInfo();
    for (uint32_t i = 0; i < n; ++i) {
        // Pixel 4 is the last of the line, so the whole length has been expanded from the stored
        // pair.
        EXPECT_EQ(GetPixel<uint8_t>(&model, static_cast<int>(i), 4), i);
    }

    // The same table in a tag file wins over the main file.
    std::vector<uint64_t> reversed(offsets.rbegin(), offsets.rend());
    package->OpenFiles(main, {}, LineInfoTableBytes(reversed, sizes));
    CImageModel<uint8_t> fromTag(package.get(), n, 1, 0, 0);
    fromTag.LoadLineInfo();
    EXPECT_EQ(GetPixel<uint8_t>(&fromTag, 0, 0), n - 1);
}

TEST_F(ModelTest, ATableThatRunsPastItsFileIsRefusedBeforeAnythingIsRead)
{
    package = std::make_unique<TestModelContainerRoot>(100, 5, PixmapType_L08Compressed);
    package->OpenFiles({}, {}, std::vector<uint8_t>(12 * 100 - 1, 0));
    // 100 lines need 100 * 12 = 1200 bytes of table and the tag file has 1199, so a single missing
    // byte is enough for the refusal.
    CImageModel<uint8_t> model(package.get(), 10, 1, 0, 0);
    EXPECT_EQ(ErrorOf([&] { model.LoadLineInfo(); }), 0x1044);
    package->CloseFiles();
    EXPECT_EQ(ErrorOf([&] { model.LoadLineInfo(); }), 4160);
}

TEST_F(ModelTest, LengthsAndOffsetsALineCannotHaveFailOnlyTheirRead)
{
    constexpr uint32_t h = 5;
    struct Case {
        _EPixmapType type;
        uint32_t size;
        int error;
    };
    // A compressed length of 11 for 5 pixels is refused, and an expanded one must be exactly 5, so
    // both 4 and 6 fail. These lengths are caught while the table is loaded, unlike the bad offset
    // further down.
    for (const Case& c : {Case{PixmapType_L08Compressed, 2 * h + 1, 4240}, Case{PixmapType_L08Expanded, h - 1, 4240},
                          Case{PixmapType_L08Expanded, h + 1, 4240}}) {
        package = std::make_unique<TestModelContainerRoot>(2, h, c.type);
        package->OpenFiles(std::vector<uint8_t>(64, 0), {}, LineInfoTableBytes({1, 1}, {c.size, c.size}));
        CImageModel<uint8_t> model(package.get(), 2, 1, 0, 0);
        EXPECT_EQ(ErrorOf([&] { model.LoadLineInfo(); }), c.error) << c.size;
    }
    // An offset past the end of its file fails the read of that line, and only that one.
    package = std::make_unique<TestModelContainerRoot>(2, h, PixmapType_L08Compressed);
    package->OpenFiles({0xAA, 0, 9}, {}, LineInfoTableBytes({1, 500}, {2, 2}));
    CImageModel<uint8_t> model(package.get(), 2, 1, 0, 0);
    model.LoadLineInfo();
    ILineData* line = nullptr;
    // ReadLines reports failure through its return value, and Error() then gives the code. The
    // output pointer must stay null so that a caller has nothing to release.
    EXPECT_EQ(model.ReadLines(1, 1, &line), E_FAIL);
    EXPECT_EQ(Error(), 0x1044);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(GetPixel<uint8_t>(&model, 0, 3), 9);
}

class LineInfoSave : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        header = FakeImageModelContainerHeader::Make();
        package = std::make_unique<TestModelContainerRoot>(3, 4, PixmapType_L08Expanded);
        package->m_gitHeader.m_dwCookie = header->RegisterInGit();
        package->OpenFiles({}, {}, std::vector<uint8_t>(10, 0x55));
        model = std::make_unique<CImageModel<uint8_t>>(package.get(), 3, 1, 0, 0);
        model->ResetLineInfo();
        PutPixel<uint8_t>(model.get(), 1, 0, 7);
        EXPECT_TRUE(model->FlushDirtyLines());  // line 1 is in the temporary file at 1, 4 units
    }
    void TearDown() override
    {
        // The model goes before the header that it reaches through the package's cookie is
        // revoked.
        model.reset();
        header->RevokeFromGit();
    }

    CComPtr<FakeImageModelContainerHeader> header;
    std::unique_ptr<CImageModel<uint8_t>> model;
};

TEST_F(LineInfoSave, GoesToTheTagFileAtItsPositionWhichBecomesTheTableOffset)
{
    package->tagFile.Seek(10, 0);
    // The main file is passed in but the table goes to the tag file, because the header's
    // save-bitmap flag is not set here.
    model->SaveLineInfo(&package->mainFile);
    EXPECT_EQ(package->m_vui64LineInfoOffsets[0], 10u);
    const std::vector<uint8_t> tag = package->FileBytes("tag.bin");
    ASSERT_EQ(tag.size(), 10u + 36);
    EXPECT_EQ(ReadU64(tag, 10), kTop);  // never stored: offset 0 in the temporary file
    EXPECT_EQ(ReadU64(tag, 18), 1 | kTop);
    EXPECT_EQ(ReadU32(tag, 10 + 24 + 4), 4u);  // stored sizes
    EXPECT_TRUE(package->FileBytes("main.bin").empty());

    // A second save goes to the table offset, wherever the archiver stands.
    package->tagFile.Seek(0, 0);
    model->SaveLineInfo(&package->mainFile);
    EXPECT_EQ(package->FileBytes("tag.bin"), tag);
}

TEST_F(LineInfoSave, WithTheSaveBitmapFlagGoesToTheGivenArchiverWithMainFileSizes)
{
    header->saveBitmap = 1;
    model->SaveLineInfo(&package->mainFile);
    EXPECT_EQ(package->m_vui64LineInfoOffsets[0], 0u + 0);  // the main file stood at 0
    const std::vector<uint8_t> main = package->FileBytes("main.bin");
    ASSERT_EQ(main.size(), 36u);
    EXPECT_EQ(ReadU32(main, 24 + 4), 0u);  // main-file size of a line in the temporary file
    EXPECT_EQ(package->FileBytes("tag.bin").size(), 10u);

    CBinFileArchiver closed;
    EXPECT_EQ(ErrorOf([&] { model->SaveLineInfo(&closed); }), 4160);
}

TEST_F(LineInfoSave, WhatIsSavedLoadsBackIntoAFreshModel)
{
    package->tagFile.Seek(10, 0);
    model->SaveLineInfo(&package->mainFile);
    CImageModel<uint8_t> fresh(package.get(), 3, 1, 0, 0);
    package->tagFile.Seek(10, 0);
    fresh.LoadLineInfo();
    EXPECT_EQ(GetPixel<uint8_t>(&fresh, 1, 0), 7);
    EXPECT_EQ(GetPixel<uint8_t>(&fresh, 2, 0), 0);
}

TEST_F(ModelTest, ReadLineBufferCopiesOnlyWhatTheBufferHolds)
{
    constexpr uint32_t n = 3, h = 6;
    // Line 0 compressed {0, 4} (uniform 4), line 1 blank (main-file size 0), line 2 a run pair.
    const std::vector<uint8_t> main = {0xAA, 0, 4, 3, 1, 3, 2};
    package = std::make_unique<TestModelContainerRoot>(n, h, PixmapType_L08Compressed);
    package->OpenFiles(main, {}, LineInfoTableBytes({1, 0, 3}, {2, 0, 4}));
    CImageModel<uint8_t> model(package.get(), n, 1, 0, 0);
    model.LoadLineInfo();
    // The value 0xEE marks bytes that were not written, which lets the failing calls be checked
    // for touching the buffer.
    std::vector<uint8_t> buffer(8, 0xEE);
    EXPECT_EQ(model.ReadLineBuffer(0, buffer.data(), nullptr, 0), E_FAIL);
    unsigned int length = 8;
    EXPECT_EQ(model.ReadLineBuffer(0, buffer.data(), &length, 0), E_FAIL);  // the tag file is not empty
    EXPECT_EQ(Error(), 4161);
    package->tagFile.SetLength(0);

    length = 8;
    // The length goes in as the capacity of the buffer and comes back as the units written. With
    // the last argument 0 the line is copied as stored, here the runs of three 1s and three 2s.
    EXPECT_EQ(model.ReadLineBuffer(2, buffer.data(), &length, 0), S_OK);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<uint8_t>{3, 1, 3, 2}));

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    length = 8;
    EXPECT_EQ(model.ReadLineBuffer(2, buffer.data(), &length, 1), S_OK);  // expanded
    EXPECT_EQ(length, h);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + h), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    // The capacity is compared with the size of the form asked for. 5 is enough for the 4 stored
    // units but not for the 6 pixels, and nothing may be written in either failing call.
    length = 5;  // holds the stored line but not the expanded one
    EXPECT_EQ(model.ReadLineBuffer(2, buffer.data(), &length, 1), E_FAIL);
    EXPECT_EQ(Error(), 6);
    length = 3;
    EXPECT_EQ(model.ReadLineBuffer(2, buffer.data(), &length, 0), E_FAIL);
    EXPECT_EQ(Error(), 6);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));

    length = 8;
    // A blank line is a success with length 0, even when the expanded form is asked for. The
    // caller has to supply the blank pixels itself.
    EXPECT_EQ(model.ReadLineBuffer(1, buffer.data(), &length, 1), S_OK);  // blank
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));

    // Lines are numbered from 0, so n is the first number past the end.
    EXPECT_EQ(model.ReadLineBuffer(n, buffer.data(), &length, 0), E_FAIL);
    EXPECT_EQ(Error(), 4161);
}

TEST_F(ModelTest, GetLineLengthsStopsAtTheLastLine)
{
    package = std::make_unique<TestModelContainerRoot>(3, 6, PixmapType_L08Compressed);
    package->OpenFiles(std::vector<uint8_t>(16, 0), {}, LineInfoTableBytes({1, 0, 3}, {2, 0, 4}));
    CImageModel<uint8_t> model(package.get(), 3, 1, 0, 0);
    model.LoadLineInfo();
    package->tagFile.SetLength(0);
    unsigned int lengths[4] = {};
    EXPECT_EQ(model.GetLineLengths(0, 3, lengths, 0), S_OK);
    EXPECT_EQ(lengths[0], 2u);
    EXPECT_EQ(lengths[1], 0u);
    EXPECT_EQ(lengths[2], 4u);
    EXPECT_EQ(model.GetLineLengths(1, 2, lengths, 1), S_OK);
    EXPECT_EQ(lengths[0], 0u);
    EXPECT_EQ(lengths[1], 6u);
    EXPECT_EQ(model.GetLineLengths(1, 3, lengths, 0), E_FAIL);
    EXPECT_EQ(Error(), 4161);
    // The first line must exist even when no lengths are asked for, so a count of 0 does not
    // excuse a start at 3.
    EXPECT_EQ(model.GetLineLengths(3, 0, lengths, 0), E_FAIL);
    EXPECT_EQ(Error(), 4161);
}

}  // namespace
}  // namespace modeltest
