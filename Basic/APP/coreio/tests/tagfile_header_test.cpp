// The 112-byte file header of header archives, in both byte orders, and the records behind it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Basic/APP/coreio/DateAndTime.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"

namespace {

using namespace tagfile_test;

// Checks the bytes that a header archive puts on disk and where its records begin. Open writes the
// 112-byte header and leaves the archive behind it; the tests then close the archive and read the
// file back raw through FileBytes. The second test stores a date record and a blob record and
// finds the latter again after reopening.
constexpr UINT kCreateReadWrite = 0x1012;

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty result, which
// the size check then reports.
Bytes FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TagFileHeader, CreateOpenWritesTheHeaderInTheArchiveOrder)
{
    // Bytes 4 to 23 of this table are compared, since they are the same in both orders; the parts
    // that vary come from the cases.
    const Bytes fixedIntel = {0x49, 0x49, 0x88, 0x13, 0x4D, 0x49, 0x52, 0x41, 0x4C, 0x55, 0x4D, 0x45, 0x4E, 0x00,
                              0x20, 0x32, 0x2E, 0x31, 0x30, 0x2F, 0x30, 0x31, 0x00, 0x20, 0x04, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        bool intel;
        uint16_t fileType;
        Bytes start;     // bytes 0-3
        // In Motorola order type 4 is stored as 00 04 00 00: the first two bytes swap as a 16-bit
        // value and the two zero bytes stay behind them.
        Bytes typeField; // bytes 24-27
    };
    const Case cases[] = {
        {"Intel", true, 4, {0x49, 0x49, 0x88, 0x13}, {0x04, 0x00, 0x00, 0x00}},
        {"Motorola", false, 4, {0x4D, 0x4D, 0x13, 0x88}, {0x00, 0x04, 0x00, 0x00}},
        {"file type 7", true, 7, {0x49, 0x49, 0x88, 0x13}, {0x07, 0x00, 0x00, 0x00}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        {
            CHeaderBinFileArchiver archive;
            archive.SetIntel(test.intel);
            // Type 4 is not set explicitly, so those cases also check the default.
            if (test.fileType != 4)
                archive.SetQTFFileType(static_cast<EQTFFileType>(test.fileType));
            archive.Open("header.tag", FileService_File64, kCreateReadWrite);
            EXPECT_EQ(archive.GetPosition(), 112u);
            EXPECT_EQ(archive.GetOffsetToFirstTag(), 112u);
            archive.Close();
        }
        const Bytes bytes = FileBytes("header.tag");
        ASSERT_EQ(bytes.size(), 112u);
        EXPECT_EQ(Slice(bytes, 0, 4), test.start);
        EXPECT_EQ(Slice(bytes, 4, 20), Slice(fixedIntel, 4, 20));
        EXPECT_EQ(Slice(bytes, 24, 4), test.typeField);
        // The date takes 19 characters from byte 28, with its terminating zero at 47; 63 spaces
        // and a final zero fill the rest up to byte 111.
        const std::string date(bytes.begin() + 28, bytes.begin() + 47);
        EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << date;
        EXPECT_EQ(bytes[47], 0);
        EXPECT_EQ(Slice(bytes, 48, 63), Bytes(63, 0x20));
        EXPECT_EQ(bytes[111], 0);
    }
}

TEST(TagFileHeader, TheFirstRecordStartsBehindTheHeader)
{
    {
        CHeaderBinFileArchiver archive;
        archive.Open("records.tag", FileService_File64, kCreateReadWrite);
        CDateAndTime date;
        date.SaveTagObj(&archive);
        // 112 header bytes, a 14-byte record header and a 22-byte body (0x16 in the length field)
        // give 148.
        EXPECT_EQ(archive.GetPosition(), 148u);
        BlobRecord next(0x4258, 0, 100, {1});
        next.SaveTagObj(&archive);
    }
    const Bytes bytes = FileBytes("records.tag");
    EXPECT_EQ(Slice(bytes, 112, 14), (Bytes{0x00, 0x40, 0x00, 0x00, 0x64, 0x00, 0x16, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 148, 2), (Bytes{0x58, 0x42}));

    CHeaderBinFileArchiver reopened;
    reopened.Open("records.tag", FileService_File64, 0x20);
    BlobRecord found(0x4258, 0, 100);
    // The scan has to start at 112, not at 0, or the file header would be read as a tag.
    found.LookFor(&reopened, true);
    EXPECT_EQ(reopened.GetPosition(), 148u);
}

}  // namespace
