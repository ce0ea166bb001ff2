// The tagged design files against the framework's own writer and reader of the container:
// a design written record by record through CHeaderBinFileArchiver and CTagFileObject reads here
// as its fixture twin, and CoreIO's reader walks every record of a file this library rewrote
// (with a parameter record appended) to the file's end. Runs in an apartment, as CoreIO's
// own tests do.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Station/TrvFle32/File8000.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/com/Apartment.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/TaggedFixture.h"

namespace {

using namespace trvfle_test;
using testing_support::TaggedFixture;

// A record whose body is kept as bytes, as the design file records are.
class BodyRecord : public CTagFileObject {
public:
    // Leaves the ids and the body empty for a record about to be loaded: LoadTagObj brings them in
    // from the file.
    BodyRecord() = default;
    BodyRecord(int16_t mainId, int16_t subId, int16_t version, std::vector<uint8_t> body)
        : CTagFileObject(mainId, subId, version), m_body(std::move(body))
    {
    }
    // Writes the body alone. The ten header bytes in front of it come from SaveTagObj, which is
    // why the callers step by 10 plus the length.
    void SaveAsTagObj(CBinFileArchiver* archive) override
    {
        if (!m_body.empty())
            archive->SaveBuffer(reinterpret_cast<const char*>(m_body.data()), static_cast<UINT>(m_body.size()));
    }
    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        // The length comes from the record's header, so it must be known before the body is read;
        // the vector is sized first because LoadBuffer fills it in place.
        m_body.assign(static_cast<size_t>(GetLength()), 0);
        if (!m_body.empty())
            archive->LoadBuffer(reinterpret_cast<char*>(m_body.data()), static_cast<UINT>(m_body.size()));
    }
    // Stores the body's size as the record length as well as returning it. The ten header bytes
    // are not counted.
    uint64_t GetSavedBytes() override
    {
        SetLength(m_body.size());
        return GetLength();
    }

private:
    std::vector<uint8_t> m_body;
};

// The apartment is entered after the base set-up and left after the base tear-down, so the base
// fixture cleans up while COM is still available.
class CoreIOTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        FileTest::TearDown();
        CoUninitialize();
    }
};

// Five rows of twelve 16-bit indexes. Screen 1 maps the indexes from 100 to the values 1 to 6, so
// row 2 starts with six times 102 (value 3) and ends with six times 103 (value 4). The left half
// differs from row to row, so swapped rows would show.
TaggedFixture Design(bool big)
{
    TaggedFixture f;
    f.bigEndian = big;
    f.extension = ".D16";
    f.rowSubId = 10;
    f.designs[0].width = 5;
    f.designs[0].height = 12;
    testing_support::TaggedScreenFixture whole, one;
    whole.number = 0;
    one.first = 100;
    one.values = {1, 2, 3, 4, 5, 6};
    one.engraver = testing_support::TaggedParameterFixture{};
    // Comes back as parameter 25 in the first test; the second test drops this whole block.
    one.engraver->doubles = {{80, 4.5}};
    f.screens = {whole, one};
    f.moreDesign = std::make_pair(int16_t{101}, std::string("Through the framework"));
    for (int r = 0; r < 5; ++r) {
        std::vector<uint16_t> row;
        for (int c = 0; c < 12; ++c)
            row.push_back(static_cast<uint16_t>(c < 6 ? 100 + r : 103));
        f.rows.push_back(row);
    }
    return f;
}

// Every row of screen 1 with row type 1, and the parameters the test compares.
std::vector<std::vector<uint8_t>> ReadBack(const char* name, std::vector<double>& kgv)
{
    // The checks here are EXPECT, since gtest's ASSERT macros need a function returning void. A
    // failed open therefore doesn't stop the reads that follow.
    HTRV h = TRVFILE_GetHandle(name);
    EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    std::vector<std::vector<uint8_t>> rows;
    CBuffer buffer(1024);
    for (DWORD r = 0; r < 5; ++r) {
        DWORD length = 0;
        EXPECT_EQ(TRVFILE_ReadRowEx(h, r, buffer, length, 1), 1);
        // Copied out, as the next read reuses the same buffer.
        rows.emplace_back(buffer.GetData(), buffer.GetData() + length);
    }
    // The order matters to the caller: parameter 25 is the eighth, hence coreKgv[7].
    for (KGVINDEX i : {2, 3, 5, 6, 7, 8, 13, 25})
        kgv.push_back(Kgv(h, i));
    char text[200] = {};
    TRVFILE_GetParameter(h, 12, text);
    EXPECT_STREQ(text, "Through the framework");
    TRVFILE_DeleteHandle(h);
    return rows;
}

TEST_F(CoreIOTest, AFileWrittenThroughTheFrameworkReadsAsItsTwin)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const TaggedFixture f = Design(big);
        const std::vector<uint8_t> bytes = f.Bytes();
        testing_support::WriteDesignFile("C:\\FIXTURE.D16", bytes);
        // The same records, one by one through the framework's writer. Links are absolute
        // positions: the framework places every record where the fixture did.
        {
            CHeaderBinFileArchiver archive;
            // Byte order and file type are set before Open. Once open, the position is already
            // 112, as the first check in the loop demands.
            archive.SetIntel(!big);
            archive.SetQTFFileType(static_cast<EQTFFileType>(7));
            archive.Open(win32::ToHostPath("C:\\CORE.D16").path.c_str(), FileService_File64,
                         CFileArchiver::kModeCreate | CFileArchiver::kModeReadWrite | CFileArchiver::kShareExclusive);
            size_t at = 112;
            // A record header is ten bytes: three 16-bit ids at 0, 2 and 4 and a 32-bit body
            // length at 6. An empty body still moves the loop on by 10.
            while (at + 10 <= bytes.size()) {
                const int16_t main = win32::ReadInOrder<int16_t>(bytes.data() + at, !big);
                const int16_t sub = win32::ReadInOrder<int16_t>(bytes.data() + at + 2, !big);
                const int16_t version = win32::ReadInOrder<int16_t>(bytes.data() + at + 4, !big);
                const uint32_t length = win32::ReadInOrder<uint32_t>(bytes.data() + at + 6, !big);
                ASSERT_EQ(archive.GetPosition(), at);
                BodyRecord record(main, sub, version,
                                  std::vector<uint8_t>(bytes.begin() + static_cast<long>(at + 10),
                                                       bytes.begin() + static_cast<long>(at + 10 + length)));
                record.SaveTagObj(&archive);
                at += 10 + length;
            }
            // The file is held with exclusive sharing, so it is closed before ReadBack opens it.
            archive.Close();
        }
        std::vector<double> fixtureKgv, coreKgv;
        const auto fixtureRows = ReadBack("C:\\FIXTURE.D16", fixtureKgv);
        const auto coreRows = ReadBack("C:\\CORE.D16", coreKgv);
        EXPECT_EQ(coreRows, fixtureRows);
        EXPECT_EQ(coreKgv, fixtureKgv);
        // Fixed values as well as the comparison: two files read wrongly in the same way would
        // still be equal.
        EXPECT_EQ(coreKgv[7], 4.5);
        EXPECT_EQ(coreRows[2][0], 3);  // index 102 of screen 1's range from 100
    }
}

TEST_F(CoreIOTest, TheFrameworkWalksARewrittenFile)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TaggedFixture f = Design(big);
        // Without this block the file has no record holding parameter 25, so setting it has to
        // append one.
        f.screens[1].engraver.reset();
        const std::vector<uint8_t> before = f.Bytes();
        testing_support::WriteDesignFile("C:\\W.D16", before);
        HTRV h = TRVFILE_GetHandle("C:\\W.D16");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        TRVFILE_SetParameter(h, 25, 9.25, WORD{1});
        ASSERT_EQ(TRVFILE_CloseTRVStruct(h, nullptr), 1);
        const std::vector<uint8_t> after = testing_support::ReadDesignFile("C:\\W.D16");
        // Ten header bytes and a body of 668.
        ASSERT_EQ(after.size(), before.size() + 678);

        CHeaderBinFileArchiver archive;
        // No SetIntel here, unlike in the writer: the byte order has to come from the file itself,
        // in both passes.
        archive.Open(win32::ToHostPath("C:\\W.D16").path.c_str(), FileService_File64,
                     CFileArchiver::kModeRead | CFileArchiver::kShareDenyNone);
        ASSERT_EQ(archive.GetOffsetToFirstTag(), 112u);
        archive.Seek(112, 0, false);
        int records = 0;
        bool appendedSeen = false;
        while (archive.GetPosition() < archive.GetLength()) {
            // Taken before the load, which moves the position past the record.
            const ULONGLONG at = archive.GetPosition();
            BodyRecord record;
            record.LoadTagObj(&archive);
            ++records;
            // The appended record starts where the old file ended.
            if (at == before.size()) {
                appendedSeen = true;
                // With bit 14 set, 900 reads as 17284; masking the flag gives 900 again.
                EXPECT_EQ(record.GetMainID() & ~CTagFileObject::kLengthFlag, 900);  // the load sets bit 14
                EXPECT_EQ(record.GetSubID(), 20);
                EXPECT_EQ(record.GetVersion(), 101);
                EXPECT_EQ(record.GetLength(), 668u);
            }
        }
        // The loop also ends when a record overshoots the end, so the exact position is checked.
        EXPECT_EQ(archive.GetPosition(), after.size());
        // Without this, a walk that never met the old end would skip the checks above unnoticed.
        EXPECT_TRUE(appendedSeen);
        EXPECT_GE(records, 8);
        archive.Close();

        std::vector<double> kgv;
        // A new handle, so that the value is read from the file and not from the state of the one
        // that set it.
        h = TRVFILE_GetHandle("C:\\W.D16");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        EXPECT_EQ(Kgv(h, 25), 9.25);
        TRVFILE_DeleteHandle(h);
    }
}

}  // namespace
