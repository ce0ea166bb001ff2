// The tagged record: header forms in both byte orders, the search, the checked and unchecked
// loads, positioned saves, crafted lengths and the 8-bit text fields of records.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Defines/AtlExt.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"

namespace {

using namespace tagfile_test;

// Checks how tagged records are written, searched and loaded, mostly by building archives in
// memory and comparing bytes, positions and error numbers. A record is a header of main ID, sub
// ID, version and body length, followed by the body; bit 14 of the main ID chooses between a
// 4-byte length (10-byte header) and an 8-byte one (14-byte header). RecordBytes and Concat build
// stored data, Append places it in an archive, and ErrorOf turns a thrown exception into a number,
// with 0 for success. The value here is the wildcard for sub ID and version in searches.
constexpr int16_t kAny = -1;

// The bytes of one record as SaveTagObj writes it.
Bytes RecordBytes(int16_t mainID, int16_t subID, int16_t version, const Bytes& body, bool intel = true)
{
    // Uses an archive of its own, so callers can take the result as stored input or as the
    // expected bytes. The literal bytes in HeaderFormsAndBit14AfterLoad check the layout
    // independently of this helper.
    MemoryArchive archive(intel);
    BlobRecord record(mainID, subID, version, body);
    record.SaveTagObj(&archive);
    return ReadAll(archive);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(TagFileObject, ConstructorsAndHeaderLength)
{
    BlobRecord plain(0x0258, 10, 101);
    EXPECT_EQ(plain.GetTagLength(), 10u);
    // Only bit 14 changes: 0x0258 becomes 0x4258, and the length field grows from 4 to 8 bytes.
    plain.UpdateMainID(1);
    EXPECT_EQ(plain.GetMainID(), 0x4258);
    EXPECT_EQ(plain.GetTagLength(), 14u);
    plain.UpdateMainID(0);
    EXPECT_EQ(plain.GetMainID(), 0x0258);

    struct EmptyRecord : CTagFileObject {
        using CTagFileObject::CTagFileObject;
        void SaveAsTagObj(CBinFileArchiver*) override {}
        void LoadAsTagObj(CBinFileArchiver*) override {}
        // Does not call SetLength, unlike BlobRecord, so a length set by a test stays as it was.
        uint64_t GetSavedBytes() override { return 0; }
    };
    EmptyRecord fresh;
    EXPECT_EQ(fresh.GetMainID(), -1);
    EXPECT_EQ(fresh.GetSubID(), 0);
    EXPECT_EQ(fresh.GetVersion(), 100);
    EXPECT_EQ(fresh.GetLength(), 0u);

    EmptyRecord source(0x4300, 3, 120);
    // Copying and assignment must carry the body length along with the IDs and the version.
    source.SetLength(77);
    EmptyRecord copy(source);
    fresh = source;
    for (const EmptyRecord* record : {&copy, &fresh}) {
        EXPECT_EQ(record->GetMainID(), 0x4300);
        EXPECT_EQ(record->GetSubID(), 3);
        EXPECT_EQ(record->GetVersion(), 120);
        EXPECT_EQ(record->GetLength(), 77u);
    }
}

TEST(TagFileObject, HeaderFormsAndBit14AfterLoad)
{
    const Bytes body = {1, 2, 3, 4};
    // Three 2-byte fields and a 4-byte length make the 10-byte header. In Motorola order each
    // field is swapped by itself, 58 02 becoming 02 58, while the body bytes keep their order.
    EXPECT_EQ(RecordBytes(0x0258, 10, 101, body),
              (Bytes{0x58, 0x02, 0x0A, 0x00, 0x65, 0x00, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4}));
    EXPECT_EQ(RecordBytes(0x0258, 10, 101, body, false),
              (Bytes{0x02, 0x58, 0x00, 0x0A, 0x00, 0x65, 0x00, 0x00, 0x00, 0x04, 1, 2, 3, 4}));

    MemoryArchive archive;
    Append(archive, RecordBytes(0x0258, 10, 101, body));
    archive.Seek(0, 0, false);
    // The unchecked load compares nothing, so zero IDs are enough and the stored values replace
    // them.
    BlobRecord loaded(0, 0, 0);
    loaded.LoadTagObj(&archive);
    EXPECT_EQ(loaded.GetMainID(), 0x4258);
    EXPECT_EQ(loaded.GetSubID(), 10);
    EXPECT_EQ(loaded.GetVersion(), 101);
    EXPECT_EQ(loaded.body, body);

    // Every load sets bit 14, so the record comes back with the 14-byte header...
    MemoryArchive resaved;
    loaded.SaveTagObj(&resaved);
    EXPECT_EQ(ReadAll(resaved), (Bytes{0x58, 0x42, 0x0A, 0x00, 0x65, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 1, 2, 3, 4}));
    // ...unless the caller asks for the 10-byte form again.
    loaded.UpdateMainID(0);
    MemoryArchive shortForm;
    loaded.SaveTagObj(&shortForm);
    EXPECT_EQ(ReadAll(shortForm), RecordBytes(0x0258, 10, 101, body));
}

TEST(TagFileObject, LookForMatchesWithWildcardsAndRestoresWantedIds)
{
    MemoryArchive archive;
    const Bytes a = RecordBytes(0x4258, 0, 100, {0xA});
    const Bytes b = RecordBytes(0x4258, 10, 101, {0xB, 0xB});
    const Bytes c = RecordBytes(0x4300, 0, 100, {0xC});
    Append(archive, Concat({a, b, c}));
    // The records take 15, 16 and 15 bytes, so b starts at 15 with its body at 29, and the body of
    // c starts at 45.
    const uint64_t bStart = a.size();

    struct Case {
        int16_t mainID, subID, version;
        bool beforeTag;
        int error;
        // After a match these are the stored values, which replace the wildcards; after a failure
        // they are the wanted values, wildcards included.
        int16_t subAfter, versionAfter;
        uint64_t position;  // after a match
    };
    // Error 0x1024 means that main and sub ID were found but not in the wanted version; 0x1023
    // means that no record had the wanted pair of IDs.
    const Case cases[] = {
        {0x4258, kAny, kAny, false, 0, 0, 100, 14},
        {0x4258, 10, kAny, false, 0, 10, 101, bStart + 14},
        {0x4258, 10, kAny, true, 0, 10, 101, bStart},
        {0x4300, 0, 100, false, 0, 0, 100, bStart + b.size() + 14},
        {0x4258, 10, 100, false, 0x1024, 10, 100, 0},
        {0x4400, 0, 100, false, 0x1023, 0, 100, 0},
        {0x4300, 1, kAny, false, 0x1023, 1, kAny, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << test.mainID << " " << test.subID << " " << test.version
                                        << " before " << test.beforeTag);
        archive.Seek(0, 2, false);  // the search starts at the first tag wherever the archive stands
        BlobRecord record(test.mainID, test.subID, test.version);
        EXPECT_EQ(ErrorOf([&] { record.LookFor(&archive, test.beforeTag); }), test.error);
        EXPECT_EQ(record.GetMainID(), test.mainID);
        EXPECT_EQ(record.GetSubID(), test.subAfter);
        EXPECT_EQ(record.GetVersion(), test.versionAfter);
        if (test.error == 0) {
            EXPECT_EQ(archive.GetPosition(), test.position);
        }
    }

    BlobRecord found(0x4258, 10, kAny);
    found.LookForAndLoad(&archive, 0x4258, 10, kAny);
    EXPECT_EQ(found.body, (Bytes{0xB, 0xB}));
    EXPECT_EQ(found.GetLength(), 2u);
}

TEST(TagFileObject, LookForFindsEveryRecordOfALongFileInBothOrdersAndStorages)
{
    // Records of both header forms and many body sizes, one body larger than the search's read
    // blocks, so that headers fall across block ends and a record lies beyond a whole block.
    struct Stored {
        // Positions noted while writing, the reference for what the search must find.
        uint64_t start, bodyStart, length;
    };
    auto write = [](CBinFileArchiver& archive, std::vector<Stored>& stored) {
        for (int i = 0; i < 3000; ++i) {
            // Every third record gets the short header. Record 1500 is one of them and has the
            // large body; the others have 0 to 96 body bytes.
            const int16_t mainID = i % 3 == 0 ? 0x0258 : 0x4258;
            const size_t size = i == 1500 ? 100000 : static_cast<size_t>(i * 7 % 97);
            const uint64_t start = archive.GetPosition();
            // The sub ID equals the index, so a search for it can match one record alone and its
            // result can be checked against stored[i].
            BlobRecord record(mainID, static_cast<int16_t>(i), static_cast<int16_t>(100 + i % 5), Bytes(size, static_cast<uint8_t>(i)));
            record.SaveTagObj(&archive);
            stored.push_back({start, start + (i % 3 == 0 ? 10 : 14), size});
        }
    };
    auto search = [](CBinFileArchiver& archive, const std::vector<Stored>& stored) {
        const uint64_t end = archive.GetLength();
        // The first records, the neighbours of the large one and the last two, so that hits lie
        // before, at and behind the body that spans whole blocks.
        for (int i : {0, 1, 2, 1499, 1500, 1501, 2000, 2998, 2999}) {
            SCOPED_TRACE(i);
            const int16_t mainID = i % 3 == 0 ? 0x0258 : 0x4258;
            for (bool beforeTag : {false, true}) {
                BlobRecord found(mainID, static_cast<int16_t>(i), kAny);
                ASSERT_EQ(ErrorOf([&] { found.LookFor(&archive, beforeTag); }), 0);
                EXPECT_EQ(archive.GetPosition(), beforeTag ? stored[i].start : stored[i].bodyStart);
                // LookFor leaves the length and version of the found record in the object without
                // loading the body.
                EXPECT_EQ(found.GetLength(), stored[i].length);
                EXPECT_EQ(found.GetVersion(), 100 + i % 5);
            }
            // Versions 100 to 104 are written, so 99 fails for existing IDs. A failed search
            // leaves the archive at its end.
            BlobRecord otherVersion(mainID, static_cast<int16_t>(i), static_cast<int16_t>(99));
            EXPECT_EQ(ErrorOf([&] { otherVersion.LookFor(&archive, false); }), 0x1024);
            EXPECT_EQ(archive.GetPosition(), end);
        }
        BlobRecord missing(0x4258, 3001, kAny);
        EXPECT_EQ(ErrorOf([&] { missing.LookFor(&archive, false); }), 0x1023);
        EXPECT_EQ(archive.GetPosition(), end);
    };
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel" : "Motorola");
        std::vector<Stored> stored;
        MemoryArchive memory(intel);
        write(memory, stored);
        search(memory, stored);

        // On a file, with and without the read-ahead that deny-write sharing allows.
        std::vector<Stored> onDisk;
        CBinFileArchiver out;
        out.Open(u"records.bin", FileService_File64, 0x1012);
        out.SetIntel(intel);
        write(out, onDisk);
        out.Close();
        for (UINT share : {0x20u, 0x40u}) {
            SCOPED_TRACE(share);
            CBinFileArchiver in;
            in.Open(u"records.bin", FileService_File64, share);
            // The reading archive needs the order used for writing; in the other one the main ID
            // 0x0258 would be read as 0x5802.
            in.SetIntel(intel);
            search(in, onDisk);
        }
    }
}

TEST(TagFileObject, LookForReadsHeadersThatCrossA64KiBBoundary)
{
    // The search reads the file in blocks; headers of both forms that start at every offset
    // around 64 KiB (so that they cross the end of a first block) are found with their lengths.
    for (int16_t secondMain : {int16_t{0x0258}, int16_t{0x4258}}) {
        for (size_t shift = 0; shift < 16; ++shift) {
            SCOPED_TRACE(testing::Message() << std::hex << secondMain << std::dec << " shift " << shift);
            MemoryArchive archive(false);
            // The first record takes 65536 - shift bytes, so the second starts that far into the
            // file. With shift 5 it starts at 65531, and five of its header bytes lie before the
            // boundary and the rest behind it. A long header crosses for shifts 1 to 13, a short
            // one for 1 to 9.
            BlobRecord first(0x4258, 0, 100, Bytes(65536 - 14 - shift, 1));
            first.SaveTagObj(&archive);
            const uint64_t secondStart = archive.GetPosition();
            BlobRecord second(secondMain, 1, 100, Bytes(3, 2));
            second.SaveTagObj(&archive);
            const uint64_t thirdStart = archive.GetPosition();
            BlobRecord third(0x4258, 2, 100, Bytes(5, 3));
            third.SaveTagObj(&archive);

            BlobRecord found(secondMain, 1, kAny);
            ASSERT_EQ(ErrorOf([&] { found.LookFor(&archive, true); }), 0);
            EXPECT_EQ(archive.GetPosition(), secondStart);
            EXPECT_EQ(found.GetLength(), 3u);
            // The third record can be reached only if the length in the second header was put
            // together correctly across the boundary.
            BlobRecord last(0x4258, 2, kAny);
            ASSERT_EQ(ErrorOf([&] { last.LookFor(&archive, false); }), 0);
            EXPECT_EQ(archive.GetPosition(), thirdStart + 14);
            EXPECT_EQ(last.GetLength(), 5u);
        }
    }
}

TEST(TagFileObject, AHeaderInAnotherFormThanExpectedIsReadAsStored)
{
    // The checked load reads the header in the form the object's main ID expects; a stored form
    // that differs is still read whole and no further, so a mismatch leaves the archive behind
    // the stored header, also where fewer than 14 bytes are left.
    struct Case {
        const char* name;
        Bytes stored;
        int16_t expectedMain;
        uint64_t positionAfter;
    };
    // Stored and expected main IDs differ in bit 14 alone, which is enough for 0x1026. The second
    // case holds 12 bytes in all, so reading 14 at once would run past the end instead of
    // reporting the mismatch.
    const Case cases[] = {
        {"short stored, long expected", RecordBytes(0x0258, 0, 100, {1, 2, 3, 4, 5, 6}), 0x4258, 10},
        {"short stored, long expected, 12 bytes", RecordBytes(0x0258, 0, 100, {1, 2}), 0x4258, 10},
        {"long stored, short expected", RecordBytes(0x4258, 0, 100, {1, 2, 3}), 0x0258, 14},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryArchive archive;
        Append(archive, test.stored);
        BlobRecord record(test.expectedMain, 0, 0);
        EXPECT_EQ(ErrorOf([&] { record.LoadTagObjFrom(&archive, 0); }), 0x1026);
        EXPECT_EQ(archive.GetPosition(), test.positionAfter);
    }
    // A long header cut after the first ten bytes, expected short: the missing four are asked for.
    MemoryArchive cut;
    // Eleven bytes: the three ID and version fields and five of the eight length bytes.
    Append(cut, {0x58, 0x42, 0, 0, 0x64, 0, 1, 0, 0, 0, 0});
    BlobRecord record(0x0258, 0, 0);
    EXPECT_EQ(ErrorOf([&] { record.LoadTagObjFrom(&cut, 0); }), 0x1044);
    // The stored main ID is already in the object when the read fails, so after a failed load the
    // object may no longer hold the ID it was looking for.
    EXPECT_EQ(record.GetMainID(), 0x4258);
    EXPECT_EQ(cut.GetPosition(), cut.GetLength());
}

TEST(TagFileObject, LoadTagObjFromChecksIds)
{
    struct Case {
        const char* name;
        Bytes stored;
        int16_t mainID, subID;
        uint64_t position;
        int error;
    };
    // The length field E8 03 is 1000, while two body bytes follow the header.
    Bytes tooLong = {0x58, 0x42, 0x00, 0x00, 0x64, 0x00, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 1, 2};  // length 1000
    // A stored sub ID of 0xFFFF matches the wanted 20, so the wildcard works from the stored side
    // too. Versions are accepted up to 499. The archive in the position cases is 15 bytes long, so
    // 16 is already beyond its end.
    const Case cases[] = {
        {"stored sub 0xFFFF", RecordBytes(0x4258, kAny, 100, {1, 2, 3}), 0x4258, 20, 0, 0},
        {"other main ID", RecordBytes(0x4258, 0, 100, {1}), 0x4259, 0, 0, 0x1026},
        {"other sub ID", RecordBytes(0x4258, 3, 100, {1}), 0x4258, 4, 0, 0x1026},
        {"length above the archive", tooLong, 0x4258, 0, 0, 0x1027},
        {"version 500", RecordBytes(0x4258, 0, 500, {1}), 0x4258, 0, 0, 0x1025},
        {"version 499", RecordBytes(0x4258, 0, 499, {1}), 0x4258, 0, 0, 0},
        {"position beyond the end", RecordBytes(0x4258, 0, 100, {1}), 0x4258, 0, 16, 0x1044},
        {"position far beyond the end", RecordBytes(0x4258, 0, 100, {1}), 0x4258, 0, UINT64_MAX, 0x1044},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryArchive archive;
        Append(archive, test.stored);
        BlobRecord record(test.mainID, test.subID, 0);
        EXPECT_EQ(ErrorOf([&] { record.LoadTagObjFrom(&archive, test.position); }), test.error);
        // A refused record must not reach LoadAsTagObj, so the body in the object stays untouched.
        EXPECT_EQ(record.loads, test.error == 0 ? 1 : 0);
        if (test.error == 0) {
            EXPECT_EQ(archive.GetPosition(), test.stored.size());
            EXPECT_NE(record.GetMainID() & 0x4000, 0);
        }
    }
}

TEST(TagFileObject, LoadsLeaveTheArchiveAtTheNextRecord)
{
    const Bytes body(10, 0x55);
    const Bytes shortHeader = RecordBytes(0x0258, 1, 100, body);
    const Bytes longHeader = RecordBytes(0x4258, 2, 100, body);
    MemoryArchive archive;
    // The records take 20 and 24 bytes, so the loads must stop at 20 and 44.
    Append(archive, Concat({shortHeader, longHeader}));

    // The checked load.
    BlobRecord first(0x0258, 1, 0);
    first.LoadTagObjFrom(&archive, 0);
    EXPECT_EQ(archive.GetPosition(), shortHeader.size());
    BlobRecord second(0x4258, 2, 0);
    second.LoadTagObjFrom(&archive, shortHeader.size());
    EXPECT_EQ(archive.GetPosition(), shortHeader.size() + longHeader.size());

    // The unchecked load, with an object that reads only 3 of its 10 body bytes.
    archive.Seek(0, 0, false);
    // There is no Seek between the two rounds: the second starts where the first stopped. If the
    // load did not skip the 7 unread body bytes, it would take them for a header.
    for (uint64_t end : {shortHeader.size(), shortHeader.size() + longHeader.size()}) {
        BlobRecord partial(0, 0, 0);
        partial.readLimit = 3;
        partial.LoadTagObj(&archive);
        EXPECT_EQ(partial.body, Bytes(3, 0x55));
        EXPECT_EQ(archive.GetPosition(), end);
    }
}

TEST(TagFileObject, SaveTagObjAtAppendsBeyondTheEndAndOverwritesInPlace)
{
    MemoryArchive archive;
    BlobRecord first(0x4258, 0, 100, {1, 2, 3});
    first.SaveTagObj(&archive);
    const uint64_t length = archive.GetLength();

    BlobRecord second(0x4258, 1, 100, {4, 5, 6});
    // The record is 17 bytes long and the target is 117, but it is written at 17: the archive
    // grows to 34 without a gap.
    second.SaveTagObjAt(&archive, length + 100);
    EXPECT_EQ(archive.GetLength(), 2 * length);
    EXPECT_EQ(archive.GetPosition(), 2 * length);

    BlobRecord replacement(0x4258, 0, 101, {7, 8, 9});
    // The replacement has the same size as the old record, so it ends exactly where the second one
    // starts and leaves that one unchanged.
    replacement.SaveTagObjAt(&archive, 0);
    EXPECT_EQ(archive.GetPosition(), length);
    EXPECT_EQ(ReadAll(archive), Concat({RecordBytes(0x4258, 0, 101, {7, 8, 9}), RecordBytes(0x4258, 1, 100, {4, 5, 6})}));
}

TEST(TagFileObject, SetVersionRefusesNegativeVersionsButAny)
{
    struct Case {
        int16_t version;
        int error;
    };
    for (const Case& test : {Case{-1, 0}, Case{499, 0}, Case{0, 0}, Case{-2, 0x1022}, Case{INT16_MIN, 0x1022}}) {
        BlobRecord record(0x4258, 0, 7);
        EXPECT_EQ(ErrorOf([&] { record.SetVersion(test.version); }), test.error) << test.version;
        // A refused version leaves the 7 from the constructor.
        EXPECT_EQ(record.GetVersion(), test.error ? 7 : test.version);
    }
}

TEST(TagFileObject, SaveTagRefusesA4GiBBodyWithoutTheLengthFlag)
{
    MemoryArchive archive;
    BlobRecord plain(0x0258, 0, 100);
    // Only the reported size is 4 GiB; the body stays empty, so no such memory is needed. 2^32 is
    // one more than the 4-byte length field can hold, and the refusal must come before a header
    // byte is written.
    plain.reportedLength = uint64_t{1} << 32;
    EXPECT_EQ(ErrorOf([&] { plain.SaveTag(&archive); }), 0x1043);
    EXPECT_EQ(archive.GetLength(), 0u);

    BlobRecord flagged(0x4258, 0, 100);
    flagged.reportedLength = uint64_t{1} << 32;
    flagged.SaveTag(&archive);
    // With the 8-byte length field the same size is stored as 00 00 00 00 01 00 00 00.
    EXPECT_EQ(ReadAll(archive), (Bytes{0x58, 0x42, 0, 0, 0x64, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(TagFileObject, CraftedLengthsAndCutHeadersEndTheScan)
{
    // A foreign record whose skip target overflows: the scan ends at the end of the archive.
    MemoryArchive archive;
    // Read as a signed number the length is -16, which would lead from the body start at 14 back
    // to -2. The scan must neither step backwards nor loop.
    Append(archive, {0x11, 0x41, 0, 0, 0x64, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9});
    BlobRecord wanted(0x4258, 0, 100);
    EXPECT_EQ(ErrorOf([&] { wanted.LookFor(&archive, false); }), 0x1023);
    EXPECT_EQ(archive.GetPosition(), archive.GetLength());
    // The search has read the foreign ID 0x4111 by then, so the wanted one has to be put back.
    EXPECT_EQ(wanted.GetMainID(), 0x4258);

    // A length of 2^63: the load cannot stand behind the record.
    MemoryArchive huge;
    Append(huge, {0x58, 0x42, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 2});
    huge.Seek(0, 0, false);
    BlobRecord record(0, 0, 0);
    // Without this limit BlobRecord would allocate and read up to UINT32_MAX bytes, because the
    // stored length is far larger.
    record.readLimit = 0;
    EXPECT_EQ(ErrorOf([&] { record.LoadTagObj(&huge); }), 0x1044);

    struct Case {
        const char* name;
        Bytes stored;
    };
    // For the search a cut header is the end of the data and not a read error. Two cases begin
    // with the wanted main ID, but an incomplete header must not count as a match.
    const Case cut[] = {
        {"empty", {}},
        {"five bytes", {0x58, 0x42, 0, 0, 0x64}},
        {"length field cut", {0x58, 0x42, 0, 0, 0x64, 0, 1, 0, 0}},
        {"body cut", Concat({RecordBytes(0x4300, 0, 100, {1, 2, 3}), {0x58, 0x02, 0, 0, 0x64, 0, 9, 0, 0, 0, 1}})},
    };
    for (const Case& test : cut) {
        SCOPED_TRACE(test.name);
        MemoryArchive file;
        Append(file, test.stored);
        BlobRecord search(0x4258, 0, 100);
        EXPECT_EQ(ErrorOf([&] { search.LookFor(&file, true); }), 0x1023);
    }
    MemoryArchive cutHeader;
    Append(cutHeader, {0x58, 0x42, 0, 0, 0x64});
    cutHeader.Seek(0, 0, false);
    BlobRecord load(0, 0, 0);
    // The same five bytes make a direct load fail with the read error, since here a record is
    // required at this position.
    EXPECT_EQ(ErrorOf([&] { load.LoadTagObj(&cutHeader); }), 0x1044);
}

// Exposes the protected 8-bit text fields of records.
class TextFields : public BlobRecord {
public:
    TextFields() : BlobRecord(0x4258, 0, 100) {}
    using CTagFileObject::LoadBSTR;
    using CTagFileObject::SaveBSTR;
};

TEST(TagFileObject, TextFieldsCollectConversionFailuresInOneFlag)
{
    MemoryArchive archive;
    TextFields fields;
    bool failed = false;
    fields.SaveBSTR(&archive, COmbraBSTR(u"Grün"), 8, &failed);
    EXPECT_FALSE(failed);
    // Ā has no 8-bit form here, so its field is written as four zero bytes. The width is kept, and
    // the next field still starts at byte 12.
    fields.SaveBSTR(&archive, COmbraBSTR(u"Ā"), 4, &failed);
    EXPECT_TRUE(failed);
    // This text converts without loss, yet the flag stays true: SaveBSTR sets it on failure and
    // does not clear it, so one check after the last field covers them all.
    fields.SaveBSTR(&archive, COmbraBSTR(u"ok"), 4, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadAll(archive), (Bytes{0x47, 0x72, 0xFC, 0x6E, 0, 0, 0, 0, 0, 0, 0, 0, 'o', 'k', 0, 0}));

    archive.Seek(0, 0, false);
    bool loadFailed = false;
    BSTR text = nullptr;
    fields.LoadBSTR(&archive, &text, 8, &loadFailed);
    EXPECT_EQ(std::u16string(text), u"Grün");
    EXPECT_FALSE(loadFailed);
    // The loaded text belongs to the caller, who has to free it.
    SysFreeString(text);

    BSTR kept = SysAllocString(u"kept");
    BSTR before = kept;
    // A width of 0 reads nothing: the caller's string is neither freed nor replaced, and the
    // archive stays at 8, behind the first field.
    fields.LoadBSTR(&archive, &kept, 0, &loadFailed);
    EXPECT_EQ(kept, before);
    EXPECT_EQ(archive.GetPosition(), 8u);
    SysFreeString(kept);
}

}  // namespace
