// The raw data's tagged record: the current 50-byte layout in both byte orders, the older
// 110/130-byte layout with its text fields, and records that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/BStr.h"

namespace {

using namespace rawdatatest;

// Saves RawData objects into memory archives, compares the bytes with hand-written records and
// loads them back into other objects. The tag's main ID selects the layout: untouched it gives the
// current one, while UpdateMainID_COM(0) gives the older one and has to be called on the loading
// object as well as on the saving one. Read takes a snapshot through the getters and ExpectSame
// compares two of them, which serves both for round trips and for proving that a refused load
// changed nothing. Damaged records are made by patching the bytes of a good one at fixed offsets.
const Bytes kTenMillimetreRes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40};
// Sixteen different bytes, so that any wrong byte order within the saved GUID shows.
constexpr GUID kProject = com::GuidFromText("01020304-0506-0708-090A-0B0C0D0E0F10");

// The defaults differ from what the tests set, so a getter that writes nothing is noticed; the
// kind starts as None, while a new object has Side.
struct Values {
    unsigned width = 0, height = 0;
    double resX = 0, resY = 0, drop = 0, widthMM = 0, heightMM = 0;
    _EDropKind kind = DropKind_None;
    GUID project{};
};

Values Read(IRawData* raw)
{
    Values v;
    raw->GetWidthPixel(&v.width);
    raw->GetHeightPixel(&v.height);
    raw->GetResX(&v.resX);
    raw->GetResY(&v.resY);
    raw->GetDropmm(&v.drop);
    raw->GetWidthmm(&v.widthMM);
    raw->GetHeightmm(&v.heightMM);
    raw->GetDropKind(&v.kind);
    raw->GetProjectIdentification(&v.project);
    return v;
}

// Doubles are compared exactly, since a record carries their bits unchanged. A NaN would never
// compare equal, so this cannot be used on records that hold one.
void ExpectSame(const Values& a, const Values& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.resX, b.resX);
    EXPECT_EQ(a.resY, b.resY);
    EXPECT_EQ(a.drop, b.drop);
    EXPECT_EQ(a.widthMM, b.widthMM);
    EXPECT_EQ(a.heightMM, b.heightMM);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.project, b.project);
}

// Takes over the string: the text is copied first and the BSTR freed afterwards, so the caller
// must not use or free it again.
std::u16string TextOf(BSTR text)
{
    std::u16string out(com::BstrView(text));
    SysFreeString(text);
    return out;
}

TEST(RawDataRecord, CurrentLayoutIsFiftyBytesInBothOrdersAndReloads)
{
    DesignHost design;
    struct Case {
        const char* name;
        bool intel;
        GUID project;
        Bytes expected;
    };
    // The header takes 14 bytes: main ID, sub ID and version with two bytes each, then an
    // eight-byte length of 0x32 = 50. The body adds up to that length: 4 + 4 for the pixels, 8 + 8
    // for the resolutions, 2 for the kind, 8 for the drop and 16 for the GUID. In Intel order the
    // first three GUID fields are swapped one by one, while its last eight bytes keep their order.
    const Case cases[] = {
        {"Intel, zero GUID", true, GUID{},
         Concat({{0x58, 0x42, 0x00, 0x00, 0x64, 0x00, 0x32, 0, 0, 0, 0, 0, 0, 0},
                 {0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00},
                 kTenMillimetreRes,
                 kTenMillimetreRes,
                 {0x01, 0x00},
                 Repeat(0, 8),
                 Repeat(0, 16)})},
        {"Motorola, zero GUID", false, GUID{},
         Concat({{0x42, 0x58, 0x00, 0x00, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0x32},
                 {0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x07, 0xD0},
                 {0x40, 0x24, 0, 0, 0, 0, 0, 0},
                 {0x40, 0x24, 0, 0, 0, 0, 0, 0},
                 {0x00, 0x01},
                 Repeat(0, 8),
                 Repeat(0, 16)})},
        {"Intel, GUID", true, kProject,
         Concat({{0x58, 0x42, 0x00, 0x00, 0x64, 0x00, 0x32, 0, 0, 0, 0, 0, 0, 0},
                 {0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00},
                 kTenMillimetreRes,
                 kTenMillimetreRes,
                 {0x01, 0x00},
                 Repeat(0, 8),
                 {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IRawData> raw = MakeRawData(1000, 2000, 10);
        ASSERT_EQ(raw->SetProjectIdentification(c.project), S_OK);
        MemoryArchive archive(c.intel);
        ASSERT_EQ(TagOf(raw.p)->SaveTagObjAt_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
        EXPECT_EQ(ReadAll(archive), c.expected);

        CComPtr<IRawData> loaded = MakeRawData();
        CComPtr<ITagObject> tag = TagOf(loaded.p);
        // A wrong version is set on purpose; the load has to replace it with the 100 from the
        // record.
        ASSERT_EQ(tag->SetVersion_COM(7), S_OK);
        ASSERT_EQ(tag->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
        ExpectSame(Read(loaded), Read(raw));
        short version = 0;
        tag->GetVersion_COM(&version);
        EXPECT_EQ(version, 100);
        End(loaded);
        End(raw);
    }
}

TEST(RawDataRecord, OlderLayoutHoldsTheTextsAndKeepsTheNextRecordInPlace)
{
    DesignHost design;
    for (short version : {100, 101}) {
        SCOPED_TRACE(version);
        CComPtr<IRawData> raw = MakeRawData(1000, 2000, 10);
        raw->SetDropmm(5);
        raw->SetIdentification(CComBSTR(u"Design"));
        raw->SetDescription(CComBSTR(u"Roses"));
        raw->SetFixedShading(1);
        CComPtr<ITagObject> tag = TagOf(raw.p);
        // Main ID first: it switches the tag to the older layout, whose header has a four-byte
        // length and so takes 10 bytes instead of 14.
        ASSERT_EQ(tag->UpdateMainID_COM(0), S_OK);
        ASSERT_EQ(tag->SetVersion_COM(version), S_OK);
        MemoryArchive archive;
        ASSERT_EQ(tag->SaveTagObj_COM(static_cast<CBinFileArchiver*>(&archive)), S_OK);
        // A foreign record right behind, 10 bytes of header and 3 of content, reveals a save or
        // load that gets the length of the body wrong.
        tagfile_test::BlobRecord behind(0x1234, 1, 100, Bytes{1, 2, 3});
        behind.SaveTagObj(&archive);

        // The body is 10 bytes of identification, 3 of marker, 57 of description and five doubles
        // of 8, which makes 110; version 101 appends 20 more.
        const size_t body = version == 101 ? 130 : 110;
        const Bytes bytes = ReadAll(archive);
        ASSERT_EQ(bytes.size(), 10 + body + 13);
        EXPECT_EQ(Slice(bytes, 0, 10), (Bytes{0x58, 0x02, 0x00, 0x00, uint8_t(version), 0x00, uint8_t(body), 0, 0, 0}));
        EXPECT_EQ(Slice(bytes, 10, 10), (Bytes{'D', 'e', 's', 'i', 'g', 'n', 0, 0, 0, 0}));
        EXPECT_EQ(Slice(bytes, 20, 3), (Bytes{'F', 'x', 'S'}));
        EXPECT_EQ(Slice(bytes, 23, 6), (Bytes{'R', 'o', 's', 'e', 's', 0}));
        double doubles[5] = {};
        // The doubles start at 10 + 10 + 3 + 57 = 80. They are copied out because that offset need
        // not suit the alignment of a double in the buffer.
        std::memcpy(doubles, bytes.data() + 80, sizeof(doubles));
        EXPECT_EQ(doubles[0], 100.0);  // width mm
        EXPECT_EQ(doubles[1], 200.0);  // height mm
        EXPECT_EQ(doubles[2], 5.0);    // drop
        EXPECT_EQ(doubles[3], 10.0);   // resolution y
        EXPECT_EQ(doubles[4], 10.0);   // resolution x
        if (version == 101) {
            EXPECT_EQ(Slice(bytes, 120, 20), Repeat(0, 20));
        }

        CComPtr<IRawData> loaded = MakeRawData();
        CComPtr<ITagObject> loadedTag = TagOf(loaded.p);
        ASSERT_EQ(loadedTag->UpdateMainID_COM(0), S_OK);
        ASSERT_EQ(loadedTag->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
        // The older body has no pixel counts, so equal values mean that the load worked them out
        // again: 100 mm x 10 = 1000 pixels wide and 200 x 10 = 2000 high.
        ExpectSame(Read(loaded), Read(raw));
        BSTR text = nullptr;
        loaded->GetIdentification(&text);
        EXPECT_EQ(TextOf(text), u"Design");
        loaded->GetDescription(&text);
        EXPECT_EQ(TextOf(text), u"Roses");
        char fixed = 0;
        loaded->HasFixedShading(&fixed);
        EXPECT_EQ(fixed, 1);

        tagfile_test::BlobRecord found(0x1234, 1, 100);
        found.LookFor(&archive, false);
        // The position lies behind the header of the second record, for version 100 at 10 + 110 +
        // 10 = 130, so that record was found directly after the first.
        EXPECT_EQ(archive.GetPosition(), 10 + body + 10);
        End(loaded);
        End(raw);
    }
}

TEST(RawDataRecord, OlderLayoutCutsTheDescriptionAndZeroesATextOutsideTheCodePage)
{
    DesignHost design;
    CComPtr<IRawData> raw = MakeRawData(1000, 2000, 10);
    // Three characters more than the 57 bytes of the description field.
    const std::u16string sixty(60, u'x');
    raw->SetDescription(CComBSTR(sixty.c_str()));
    // The first letter has no place in the code page. The whole field is then zeroed, including
    // the "bc" that could have been written.
    raw->SetIdentification(CComBSTR(u"\u0100bc"));
    CComPtr<ITagObject> tag = TagOf(raw.p);
    tag->UpdateMainID_COM(0);
    MemoryArchive archive;
    ASSERT_EQ(tag->SaveTagObj_COM(static_cast<CBinFileArchiver*>(&archive)), S_OK);
    const Bytes bytes = ReadAll(archive);
    EXPECT_EQ(Slice(bytes, 10, 10), Repeat(0, 10));
    // The text fills its field to the last byte, with no terminating zero. The load must therefore
    // stop at 57 characters by itself and not run on into the doubles behind.
    EXPECT_EQ(Slice(bytes, 23, 57), Repeat('x', 57));
    // Only the text that could not be converted gives a warning; cutting the description is
    // silent.
    ASSERT_EQ(design.host.textManager->warnings.size(), 1u);
    EXPECT_EQ(design.host.textManager->warnings[0].number, 3);

    CComPtr<IRawData> loaded = MakeRawData();
    CComPtr<ITagObject> loadedTag = TagOf(loaded.p);
    loadedTag->UpdateMainID_COM(0);
    ASSERT_EQ(loadedTag->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
    BSTR text = nullptr;
    loaded->GetDescription(&text);
    EXPECT_EQ(TextOf(text), std::u16string(57, u'x'));
    End(loaded);
    End(raw);
}

TEST(RawDataRecord, ARefusedRecordLeavesTheValues)
{
    DesignHost design;
    CComPtr<IRawData> source = MakeRawData(1000, 2000, 10);
    MemoryArchive good;
    TagOf(source.p)->SaveTagObjAt_COM(static_cast<CBinFileArchiver*>(&good), 0);
    const Bytes record = ReadAll(good);
    struct Case {
        const char* name;
        Bytes bytes;
        int error;
    };
    // The patches use the offsets of the current Intel header: sub ID at 2, version at 4 (0x01F4 =
    // 500) and length at 6.
    Bytes version500 = record;
    version500[4] = 0xF4;
    version500[5] = 0x01;
    Bytes otherSub = record;
    otherSub[2] = 0x07;
    // Nine bytes less leave 55 of 64, so the record breaks off inside the GUID, after all the
    // other fields could already be read. A load that stored fields as it went would be caught
    // here.
    Bytes cut(record.begin(), record.end() - 9);
    Bytes shortLength = record;
    shortLength[6] = 20;
    const Case cases[] = {
        {"version 500", version500, 0x1025},
        {"another sub ID", otherSub, 0x1026},
        {"cut off", cut, 0x1044},
        {"a length below the layout", shortLength, 0x1044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Size and resolution differ from those in the record, so even a partly applied load
        // changes the snapshot.
        CComPtr<IRawData> raw = MakeRawData(300, 400, 2);
        const Values before = Read(raw);
        MemoryArchive archive;
        archive.SaveBuffer(reinterpret_cast<const char*>(c.bytes.data()), static_cast<UINT>(c.bytes.size()));
        EXPECT_EQ(TagOf(raw.p)->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), E_FAIL);
        EXPECT_EQ(ErrorOf(raw), c.error);
        ExpectSame(Read(raw), before);
        End(raw);
    }
    End(source);
}

TEST(RawDataRecord, OutOfRangeValuesLoadAsWrittenAndCheckRefusesThem)
{
    DesignHost design;
    CComPtr<IRawData> source = MakeRawData(1000, 2000, 10);
    MemoryArchive archive;
    TagOf(source.p)->SaveTagObjAt_COM(static_cast<CBinFileArchiver*>(&archive), 0);
    Bytes bytes = ReadAll(archive);
    // Resolution x NaN, width 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The body begins at 14 with the width and the height, four bytes each, so resolution x lies
    // at 14 + 8 = 22.
    std::memcpy(bytes.data() + 14 + 8, &nan, 8);
    std::memset(bytes.data() + 14, 0, 4);
    MemoryArchive bad;
    bad.SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CComPtr<IRawData> raw = MakeRawData();
    // Loading does not apply the limits of the setters, which refuse both a width of 0 and a NaN
    // resolution. Check is the place where such a design is stopped.
    ASSERT_EQ(TagOf(raw.p)->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&bad), 0), S_OK);
    unsigned width = 7;
    raw->GetWidthPixel(&width);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(raw->Check(PatternAccess_Create), E_FAIL);
    EXPECT_EQ(ErrorOf(raw), RAWDATA_E_CHECK);
    // The getters can be called before any Check, so they must cope with the zero width and the
    // NaN. Only their success is tested, not the numbers they give.
    int dropPx = 1;
    EXPECT_EQ(raw->GetDropPixel(3, &dropPx), S_OK);
    unsigned aspect = 0;
    EXPECT_EQ(raw->GetAspectRatioX(50, 0, &aspect), S_OK);
    End(raw);
    End(source);
}

}  // namespace
