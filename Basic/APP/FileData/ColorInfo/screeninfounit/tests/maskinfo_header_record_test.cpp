// The mask info header's record and its chain of mask records: the bytes of both forms, the
// versions of both records, and the loads of counts and chains that a file may hold.
#include <gtest/gtest.h>

#include <cstring>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskTestSupport.h"

namespace {

using namespace masktest;

// Checks the stored form of the header and its masks in both directions, saving through ITagObject
// and loading records assembled byte by byte. HeaderRecord and MaskRecord build single records and
// Chain joins them, so counts, links and versions can be made to disagree. Links are absolute
// archive positions, which is why some tests put filler in front. SavedMasks and LoadMasks set the
// long or the older form with UpdateMainID_COM before the transfer, and the form has to match the
// bytes. A long record starts with 14 bytes of id, version and length, an older one with 10.
const std::string kShortChain = "Error: Uncorrect number of Masks !\n";

// A saved header of `at` filler bytes and the header in the given form and byte order.
Bytes SavedMasks(IMaskInfoHeader* header, bool longForm, uint64_t at, bool intel = true)
{
    MemoryArchive archive(intel);
    // The filler moves the header away from position 0, so that a position counted from the record
    // instead of the archive would show up as a wrong number.
    const Bytes filler(at, 0xEE);
    if (at)
        archive.SaveBuffer(reinterpret_cast<const char*>(filler.data()), static_cast<UINT>(at));
    CComPtr<ITagObject> tag = TagOf(header);
    // The form has to be chosen before saving, because it decides the width of the length field
    // and of the header's first position.
    EXPECT_EQ(tag->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
    EXPECT_EQ(tag->SaveTagObj_COM(&archive), S_OK) << ErrorOf(header);
    return ReadAll(archive);
}

// The result is returned unchecked so that tests can expect a refusal. The form given here must be
// the one the bytes were written in.
HRESULT LoadMasks(IMaskInfoHeader* header, const Bytes& bytes, bool longForm = true, uint64_t at = 0)
{
    auto archive = ArchiveOf(bytes);
    CComPtr<ITagObject> tag = TagOf(header);
    EXPECT_EQ(tag->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
    return tag->LoadTagObjFrom_COM(archive.get(), at);
}

// A long-form header record of the version with a stored count and first position.
Bytes HeaderRecord(uint16_t version, uint16_t count, uint64_t first, int16_t current = -1)
{
    Bytes b;
    Add16(b, 0x42C6);
    Add16(b, 0);
    Add16(b, version);
    // The length counts the bytes behind the 14-byte start: 2 for the count, 8 for the first
    // position and, from version 101 on, 2 for the current mask. The whole record is thus 26
    // bytes, or 24 in version 100, and the first mask can follow at that position.
    Add64(b, version >= 101 ? 12 : 10);
    Add16(b, count);
    Add64(b, first);
    if (version >= 101)
        Add16(b, static_cast<uint16_t>(current));
    return b;
}

// The defaults describe an ordinary mask (package -1). Those for package, toggle, selected and
// soft distance equal what a loaded mask reports when its version does not store the field.
struct MaskFields {
    uint16_t version = 102;
    uint16_t maskNr = 0;
    uint16_t sequenceNr = 0;
    // Archive position of the next mask record; 0 ends the chain.
    uint64_t next = 0;
    int16_t model = 0;
    int16_t package = -1;
    int32_t toggle = SelectStatus_Off;
    int32_t selected = SelectStatus_On;
    double soft = 0.0;
};

// A long-form mask record: the fields of its version, the rest of the 3556 bytes zero.
Bytes MaskRecord(const MaskFields& f)
{
    Bytes b;
    Add16(b, 0x42C6);
    Add16(b, 0x14);
    Add16(b, f.version);
    // The stored length is the same for every version; older versions just use less of it.
    Add64(b, 3556);
    Add16(b, f.maskNr);
    Add16(b, f.sequenceNr);
    // With these 40 bytes the link lies 2 + 2 + 40 = 44 bytes into the data, the offset at which
    // the saving tests read it.
    b.insert(b.end(), 40, 0);
    Add64(b, f.next);
    b.insert(b.end(), kMaskOverviewBytes, 0x11);
    Add16(b, static_cast<uint16_t>(f.model));
    // The fields common to all versions end here, at 3538 bytes: 52 up to and including the link,
    // 3481 (59 x 59) for the overview, 2 for the model and these 3.
    b.insert(b.end(), 3, 0);
    if (f.version >= 101)
        Add16(b, static_cast<uint16_t>(f.package));
    if (f.version >= 102) {
        Add32(b, static_cast<uint32_t>(f.toggle));
        Add32(b, static_cast<uint32_t>(f.selected));
        uint64_t bits = 0;
        // Copying the bits lets the double go through the same byte-wise writer as the integers.
        std::memcpy(&bits, &f.soft, sizeof(bits));
        Add64(b, bits);
    }
    // Version 102 fills the 3556 bytes exactly (3538 + 2 + 4 + 4 + 8). Version 101 gets 16 zero
    // bytes here and version 100 gets 18.
    b.resize(14 + 3556, 0);
    return b;
}

// A chain of `n` version-102 mask records after a header of `count` masks (first at 26).
Bytes Chain(uint16_t count, int n, uint64_t lastNext = 0)
{
    // The stored count and the number of records are independent, so a test can promise more masks
    // than follow.
    Bytes b = HeaderRecord(101, count, 26);
    for (int i = 0; i < n; ++i) {
        MaskFields f;
        f.maskNr = static_cast<uint16_t>(i);
        f.sequenceNr = static_cast<uint16_t>(i);
        f.model = static_cast<int16_t>(i);
        // A record takes 14 + 3556 = 3570 bytes, so record 1 starts at 3596 and record 2 at 7166.
        // The last link is the caller's: 0 for a proper end, 26 for a cycle, or a position outside
        // the archive.
        f.next = i + 1 < n ? 26 + 3570ull * (i + 1) : lastNext;
        const Bytes mask = MaskRecord(f);
        b.insert(b.end(), mask.begin(), mask.end());
    }
    return b;
}

TEST(MaskInfoHeaderRecord, EmptyHeaderBytesInBothForms)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.Make();
    const uint64_t at = 40;
    const Bytes saved = SavedMasks(header, true, at);
    ASSERT_EQ(saved.size(), at + 26);
    EXPECT_EQ(Slice(saved, at, 14), (Bytes{0xC6, 0x42, 0, 0, 0x65, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Get16(saved, at + 14), 0);
    // The first position is written even without masks and points right behind the header, here to
    // 66.
    EXPECT_EQ(Get64(saved, at + 16), at + 26);
    EXPECT_EQ(Slice(saved, at + 24, 2), (Bytes{0xFF, 0xFF}));
    const Bytes older = SavedMasks(header, false, at);
    ASSERT_EQ(older.size(), at + 18);
    // In the older form the length and the first position take 4 bytes instead of 8, which leaves
    // 8 bytes of data: 2 for the count, 4 for the position and 2 for the current mask.
    EXPECT_EQ(Slice(older, at, 10), (Bytes{0xC6, 0x02, 0, 0, 0x65, 0, 0x08, 0, 0, 0}));
    EXPECT_EQ(Get16(older, at + 10), 0);
    EXPECT_EQ(Get32(older, at + 12), at + 18);
    EXPECT_EQ(Slice(older, at + 16, 2), (Bytes{0xFF, 0xFF}));
}

TEST(MaskInfoHeaderRecord, ThreeMasksChainAndReloadInTableOrder)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({5, 6, 7});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    ASSERT_EQ(Rename(info, 0, "Sky"), S_OK);
    ASSERT_EQ(Rename(info, 2, "Ground"), S_OK);
    ASSERT_EQ(info->SetPackageNrForAlphaMask(1, 2), S_OK);
    ASSERT_EQ(info->SetToggleStatusForMask(2, SelectStatus_On, 0), S_OK);
    ASSERT_EQ(info->SetSelectedStatusForMask(0, SelectStatus_Off), S_OK);
    ASSERT_EQ(info->SetSoftDistance(2, 0.25), S_OK);
    ASSERT_EQ(header->ChangeSequence(2, 0), S_OK);
    ASSERT_EQ(header->SetCurrentOrdinaryMask(2), S_OK);
    unsigned char overview[kMaskOverviewBytes];
    for (int i = 0; i < kMaskOverviewBytes; ++i)
        overview[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(info->SetMaskOverview(1, overview), S_OK);
    // Removing mask 0 and adding another makes index and stored mask number differ: the former
    // masks 1 and 2 now sit at 0 and 1, and the current mask moves from 2 to 1.
    ASSERT_EQ(header->RemoveMask(0), S_OK);
    ASSERT_EQ(header->AddMask(9), S_OK);

    // Both byte orders go through the same checks. Links and mask numbers are read directly only
    // for the Intel order, as the Get helpers take the low byte first.
    for (bool intel : {true, false}) {
        const uint64_t at = 40;
        const Bytes saved = SavedMasks(header, true, at, intel);
        ASSERT_EQ(saved.size(), at + 26 + 3 * 3570);
        for (int i = 0; i < 3; ++i) {
            const size_t record = at + 26 + 3570 * i;
            EXPECT_EQ(Slice(saved, record, 6), intel ? (Bytes{0xC6, 0x42, 0x14, 0x00, 0x66, 0x00})
                                                     : (Bytes{0x42, 0xC6, 0x00, 0x14, 0x00, 0x66}))
                << i;
            const Bytes length = Slice(saved, record + 6, 8);
            EXPECT_EQ(length, intel ? (Bytes{0xE4, 0x0D, 0, 0, 0, 0, 0, 0}) : (Bytes{0, 0, 0, 0, 0, 0, 0x0D, 0xE4}));
            if (intel) {
                // Each link leads to the record directly behind, and the third is 0.
                EXPECT_EQ(Get64(saved, record + 14 + 44), i < 2 ? record + 3570 : 0) << i;
            }
        }
        if (intel) {
            // The old mask 2 keeps its mask number; the new one has its index.
            EXPECT_EQ(Get16(saved, at + 26 + 14), 1);
            EXPECT_EQ(Get16(saved, at + 26 + 3570 + 14), 2);
            // The stored numbers are thus 1, 2, 2. Since they can repeat, they cannot serve as
            // table indexes on loading, and the chain's order has to decide.
            EXPECT_EQ(Get16(saved, at + 26 + 2 * 3570 + 14), 2);
        }
        CComPtr<IMaskInfoHeader> loaded = host.Make();
        auto archive = std::make_unique<MemoryArchive>(intel);
        archive->SaveBuffer(reinterpret_cast<const char*>(saved.data()), static_cast<UINT>(saved.size()));
        CComPtr<ITagObject> tag = TagOf(loaded.p);
        // A fresh header takes the long form without a call to UpdateMainID_COM.
        ASSERT_EQ(tag->LoadTagObjFrom_COM(archive.get(), at), S_OK) << ErrorOf(loaded);
        CComPtr<IMaskInfo> again = MaskInfoOf(loaded);
        ASSERT_EQ(MaskCount(loaded), 3);
        EXPECT_EQ(SequenceNrs(loaded), SequenceNrs(header));
        EXPECT_EQ(CurrentOf(loaded), 1);
        for (USHORT i = 0; i < 3; ++i) {
            EXPECT_EQ(MaskName(again, i), MaskName(info, i));
            short a = 0, b = 0;
            info->GetImageModelPosition(i, &a);
            again->GetImageModelPosition(i, &b);
            EXPECT_EQ(a, b);
            info->GetPackageNrForAlphaMask(i, &a);
            again->GetPackageNrForAlphaMask(i, &b);
            EXPECT_EQ(a, b);
            _ESelectStatus s1, s2;
            info->GetToggleStatusForMask(i, &s1);
            again->GetToggleStatusForMask(i, &s2);
            EXPECT_EQ(s1, s2);
            info->GetSelectedStatusForMask(i, &s1);
            again->GetSelectedStatusForMask(i, &s2);
            EXPECT_EQ(s1, s2);
            // Different start values make the comparison fail if neither call writes its result.
            double d1 = -1, d2 = -2;
            info->GetSoftDistance(i, &d1);
            again->GetSoftDistance(i, &d2);
            EXPECT_EQ(d1, d2);
            unsigned char o1[kMaskOverviewBytes], o2[kMaskOverviewBytes];
            info->GetMaskOverview(i, o1);
            again->GetMaskOverview(i, o2);
            EXPECT_EQ(std::memcmp(o1, o2, kMaskOverviewBytes), 0);
        }
        // Saving the loaded header gives the same bytes again.
        EXPECT_EQ(SavedMasks(loaded, true, at, intel), saved);
    }
}

TEST(MaskInfoHeaderRecord, OlderFormChainsWithShortHeaders)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({1, 2});
    const Bytes saved = SavedMasks(header, false, 0);
    // The short start makes a mask record 10 + 3556 = 3566 bytes long, behind an 18-byte header.
    ASSERT_EQ(saved.size(), 18u + 2 * 3566);
    EXPECT_EQ(Slice(saved, 18, 10), (Bytes{0xC6, 0x02, 0x14, 0x00, 0x66, 0x00, 0xE4, 0x0D, 0, 0}));
    // The link inside a mask stays 8 bytes wide in this form as well; only the record starts and
    // the header's position shrink.
    EXPECT_EQ(Get64(saved, 18 + 10 + 44), 18u + 3566);
    CComPtr<IMaskInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadMasks(loaded, saved, false), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(MaskCount(loaded), 2);
}

TEST(MaskInfoHeaderRecord, VersionHundredHeaderMakesTheLastOrdinaryMaskCurrent)
{
    MaskHost host;
    // A version 100 header stores no current mask and is 24 bytes long, so the loader has to
    // choose one.
    Bytes b = HeaderRecord(100, 3, 24);
    for (int i = 0; i < 3; ++i) {
        MaskFields f;
        f.maskNr = static_cast<uint16_t>(i);
        // Masks 0 and 1 are ordinary and mask 2 belongs to package 4, so the last ordinary mask is
        // 1 and not the last in the chain.
        f.package = i == 2 ? 4 : -1;
        f.next = i < 2 ? 24 + 3570ull * (i + 1) : 0;
        const Bytes mask = MaskRecord(f);
        b.insert(b.end(), mask.begin(), mask.end());
    }
    CComPtr<IMaskInfoHeader> header = host.Make();
    ASSERT_EQ(LoadMasks(header, b), S_OK) << ErrorOf(header);
    EXPECT_EQ(MaskCount(header), 3);
    EXPECT_EQ(CurrentOf(header), 1);
    short version = 0;
    EXPECT_EQ(TagOf(header.p)->GetVersion_COM(&version), S_OK);
    // After the load the object reports version 101, not the version it read.
    EXPECT_EQ(version, 101);
}

TEST(MaskInfoHeaderRecord, EachMaskVersionReadsOnlyItsFields)
{
    struct Case {
        uint16_t version;
        short package;
        _ESelectStatus toggle;
        _ESelectStatus selected;
        double soft;
    };
    MaskHost host;
    // The record fields below are the same in all three cases; only the version differs. The
    // expected values show where reading stops and the defaults take over.
    for (const Case& c : {Case{100, -1, SelectStatus_Off, SelectStatus_On, 0.0},
                          Case{101, 3, SelectStatus_Off, SelectStatus_On, 0.0},
                          Case{102, 3, SelectStatus_Ignore, SelectStatus_Off, 1.5}}) {
        MaskFields f;
        f.version = c.version;
        f.model = 8;
        f.sequenceNr = 4;
        f.package = 3;
        f.toggle = SelectStatus_Ignore;
        f.selected = SelectStatus_Off;
        f.soft = 1.5;
        Bytes b = HeaderRecord(101, 1, 26);
        Bytes mask = MaskRecord(f);
        // The rest is filled with 0xAB, from offset 3538 in version 100 and 3540 in version 101,
        // so a field read by mistake would not look like its default.
        if (c.version < 102)  // what an older writer leaves behind its fields
            std::fill(mask.begin() + 14 + 3538 + (c.version == 101 ? 2 : 0), mask.end(), 0xAB);
        b.insert(b.end(), mask.begin(), mask.end());
        CComPtr<IMaskInfoHeader> header = host.Make();
        ASSERT_EQ(LoadMasks(header, b), S_OK) << ErrorOf(header);
        CComPtr<IMaskInfo> info = MaskInfoOf(header);
        short value = 0;
        EXPECT_EQ(info->GetImageModelPosition(0, &value), S_OK);
        EXPECT_EQ(value, 8);
        EXPECT_EQ(info->GetPackageNrForAlphaMask(0, &value), S_OK);
        EXPECT_EQ(value, c.package) << c.version;
        _ESelectStatus status;
        EXPECT_EQ(info->GetToggleStatusForMask(0, &status), S_OK);
        EXPECT_EQ(status, c.toggle) << c.version;
        EXPECT_EQ(info->GetSelectedStatusForMask(0, &status), S_OK);
        EXPECT_EQ(status, c.selected) << c.version;
        double soft = -1;
        EXPECT_EQ(info->GetSoftDistance(0, &soft), S_OK);
        EXPECT_EQ(soft, c.soft) << c.version;
        // Stored sequence numbers are kept as read.
        EXPECT_EQ(SequenceNrs(header), (std::vector<USHORT>{4}));
    }
}

TEST(MaskInfoHeaderRecord, StoredCountAboveTwentyFourIsRefusedBeforeAnyMask)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({1});
    // All 30 records are present and correctly linked, so the stored count alone causes the
    // refusal.
    EXPECT_EQ(LoadMasks(header, Chain(30, 30)), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4292);
    // Nothing of the refused record was taken.
    EXPECT_EQ(MaskCount(header), 1);
}

TEST(MaskInfoHeaderRecord, ACyclicChainEndsAtTheStoredCount)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.Make();
    // The last link leads back to the first record at 26. The loader stops after the 24 masks
    // promised, so the cycle cannot keep it running.
    ASSERT_EQ(LoadMasks(header, Chain(24, 24, 26)), S_OK) << ErrorOf(header);
    EXPECT_EQ(MaskCount(header), 24);
    EXPECT_EQ(header->AddMask(0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4292);
}

TEST(MaskInfoHeaderRecord, AShortChainKeepsItsMasksAndLogsOnce)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.Make();
    host.design.host.logger->Clear();
    // The header promises three masks but the second link is 0. The load still succeeds with the
    // two masks found and leaves one line in the log.
    ASSERT_EQ(LoadMasks(header, Chain(3, 2)), S_OK) << ErrorOf(header);
    EXPECT_EQ(MaskCount(header), 2);
    EXPECT_EQ(host.design.host.logger->CountOf(kShortChain), 1);
}

TEST(MaskInfoHeaderRecord, BadChainsAndVersionsAreRefusedWithTheirErrors)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int error;
        // Masks read completely before the failure stay in the header, so a failed load does not
        // imply an empty one.
        USHORT masksLeft;
    };
    // The two records end at 26 + 2 * 3570 = 7166, far before this position. Both are loaded
    // before the link is followed.
    Bytes beyond = Chain(3, 2, 999999);
    Bytes tooNew = Chain(2, 2);
    // The version lies 4 bytes into a record, here the second one, so the first mask is already
    // taken when the load fails.
    Put16(tooNew, 26 + 3570 + 4, 500);
    Bytes tooNewHeader = Chain(1, 1);
    Put16(tooNewHeader, 4, 500);
    Bytes truncated = Chain(1, 1);
    // The only mask loses its last 100 bytes, and a partly read mask is not kept.
    truncated.resize(truncated.size() - 100);
    MaskHost host;
    for (const Case& c : {Case{"a position beyond the archive", beyond, 0x1044, 2},
                          Case{"a mask of version 500", tooNew, 0x1025, 1},
                          Case{"a header of version 500", tooNewHeader, 0x1025, 0},
                          Case{"a mask cut short", truncated, 0x1027, 0}}) {
        CComPtr<IMaskInfoHeader> header = host.Make();
        EXPECT_EQ(LoadMasks(header, c.bytes), E_FAIL) << c.what;
        EXPECT_EQ(ErrorOf(header), c.error) << c.what;
        EXPECT_EQ(MaskCount(header), c.masksLeft) << c.what;
    }
}

TEST(MaskInfoHeaderRecord, SeedsOfTheFuzzTargetLoad)
{
    MaskHost host;
    for (const char* seed : {"long_intel_three", "long_motorola_three", "older_intel_two", "v100_header"}) {
        const Bytes input = ReadFile(std::string(TARVO_MASK_SEEDS) + "/" + seed);
        // The first byte holds the options and the archive starts behind it, so an input needs at
        // least two bytes.
        ASSERT_GT(input.size(), 1u) << seed;
        CComPtr<IMaskInfoHeader> header = host.Make();
        // Bit 0 of the first byte selects the Motorola byte order, and bit 1, tested below, the
        // older record form.
        auto archive = std::make_unique<MemoryArchive>((input[0] & 1) == 0);
        archive->SaveBuffer(reinterpret_cast<const char*>(input.data() + 1), static_cast<UINT>(input.size() - 1));
        CComPtr<ITagObject> tag = TagOf(header.p);
        ASSERT_EQ(tag->UpdateMainID_COM((input[0] & 2) ? 0 : 1), S_OK);
        EXPECT_EQ(tag->LoadTagObjFrom_COM(archive.get(), 0), S_OK) << seed << " " << ErrorOf(header);
        EXPECT_GE(MaskCount(header), 2) << seed;
    }
}

}  // namespace
