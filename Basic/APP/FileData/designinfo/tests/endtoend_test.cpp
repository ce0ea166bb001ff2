// End to end, as the pattern saves and opens a design: every annotation made by CLSID and filled,
// saved in the main file's order into a Motorola file with the framework header, reopened and
// found and loaded record by record.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Includes/RawDataItf.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/DesignDoubles.h"

namespace {

using namespace annottest;

std::u16string Get(IComments* comments, HRESULT (STDMETHODCALLTYPE IComments::*get)(BSTR*))
{
    COmbraBSTR text;
    EXPECT_EQ((comments->*get)(&text), S_OK);
    return std::u16string(text.View());
}

// Finds the record by its main and sub ID and loads it. The calls below do not follow the order of
// saving (comments first, then the overview that stands before them), so a search must not depend
// on where the last one left the file. The object has to support ITagObject.
HRESULT Find(IUnknown* object, CBinFileArchiver& file, short mainID, short subID)
{
    CComPtr<ITagObject> tag;
    object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    return tag->LookForAndLoad_COM(&file, mainID, subID, -1);
}

TEST(EndToEnd, EveryAnnotationComesBackFromTheMainFile)
{
    AnnotationHost host;
    // AnnotationHost does not register this server, so the test does it itself once the host is
    // up.
    ASSERT_EQ(com::RegisterServerModule(TARVO_LINES_SERVER), S_OK);
    // The design: 300 x 100 px at 1 p/mm, one screen model (screen 1, red) full on its left half.
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<IRawData> raw = Make<IRawData>(CLSID_RawData);
    ASSERT_EQ(raw->SetResX(1.0), S_OK);
    ASSERT_EQ(raw->SetResY(1.0), S_OK);
    ASSERT_EQ(raw->SetWidthPixel(300, 0), S_OK);
    ASSERT_EQ(raw->SetHeightPixel(100, 0), S_OK);
    pattern->rawData = raw;
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    colorInfo->screens = 2;
    // Screen 1 prints red. This value is expected again in the overview's pixels below.
    colorInfo->colorways[0]->trcColors[1] = 0x00FF0000;
    pattern->colorInfo = colorInfo;
    pattern->screenInfo->screenCount = 2;
    // The two maps have to agree: screen 1 lies at position 0, and model 0 leads back to screen 1.
    pattern->screenInfo->positions[{1, 0}] = 0;
    pattern->screenInfo->screenOfModel[{0, 0}] = 1;
    pattern->screenInfoHeader = pattern->screenInfo;
    CComPtr<FakeImageModel> lines = FakeImageModel::Make(300, 100, false, 0);
    // Columns 0 to 149 of 300 are set to 255; the right half stays at the 0 it was made with.
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 100; ++y)
            lines->SetPixel(x, y, 255);
    CComPtr<FakeRenderedModel> model = FakeRenderedModel::Make(lines, PixmapType_L08Expanded);
    pattern->containers[0]->models.push_back(CComPtr<IImageModel>(model.p));

    CComPtr<IComments> comments = Make<IComments>(CLSID_Comments);
    ASSERT_EQ(comments->SetRemarks(COmbraBSTR(u"a\nb")), S_OK);
    // Holds two characters beyond 8 bits and one beyond 16, which takes two UTF-16 units. A count
    // of characters instead of units would cut the end of the text.
    const std::u16string xmp = u"<x:xmpmeta>\u4E2D\u0100\U0001F600</x:xmpmeta>";
    ASSERT_EQ(comments->SetXMPDesignInfo(COmbraBSTR(xmp.c_str())), S_OK);
    // A date that is set must survive the load, which fills in the current day when the record has
    // none.
    ASSERT_EQ(comments->SetDate(COmbraBSTR(u"01-Jan-2026")), S_OK);
    CComPtr<IPolygonTag> polygonTag = Make<IPolygonTag>(CLSID_PolygonTag);
    CComPtr<ICoordPolygon> polygon = Make<ICoordPolygon>(CLSID_CoordPolygon);
    double xs[3] = {0, 10, 5}, ys[3] = {0, 0, 8};
    ASSERT_EQ(polygon->SetPointBuffersMM(xs, ys, 3, RoundMode_FP, 1.0, 1.0), S_OK);
    ASSERT_EQ(polygonTag->SetPolygon(polygon), S_OK);
    CComPtr<IAutoCutTag> autoCut = Make<IAutoCutTag>(CLSID_AutoCutTag);
    ASSERT_EQ(autoCut->SetWidthmm(210), S_OK);
    ASSERT_EQ(autoCut->SetHeightmm(297), S_OK);
    CComPtr<IOverview> overview = Make<IOverview>(CLSID_Overview);
    // The overview is a square of 150 x 150 pixels, so the 300 columns of the design shrink by
    // half.
    ASSERT_EQ(overview->SetSizeAndClear(150), S_OK);
    ASSERT_EQ(overview->SetOverviewTRC(pattern), S_OK) << ErrorOf(overview);
    CComPtr<ILyrEmbeddedProfile> profile = Make<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    Bytes icc(3144);
    // The bytes run through 0 to 255 again and again, zeros included, so a copy that stopped at a
    // zero would be noticed.
    for (size_t i = 0; i < icc.size(); ++i)
        icc[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(profile->SetProfileBuffer(icc.data(), 3144), S_OK);
    auto embedded = MakeList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList, pattern);
    ASSERT_EQ(embedded->AppendObject(FakeEmbeddedObject::Make("e1")), S_OK);
    ASSERT_EQ(embedded->AppendObject(FakeEmbeddedObject::Make("e2")), S_OK);
    auto vectors = MakeList<IVectorObjList, VectorObjListCreateInfo>(CLSID_VectorObjList, pattern);
    ASSERT_EQ(vectors->AppendObject(FakeVectorObj::Make("v", ObjRenderMode_Vector)), S_OK);
    // An object in temporary bitmap mode is held by the list but not saved with it, so one vector
    // object comes back below.
    ASSERT_EQ(vectors->AppendObject(FakeVectorObj::Make("t", ObjRenderMode_TemporaryBitmap)), S_OK);

    const char* path = "C:\\design.lyr";
    {
        // This block ends the writer before the file is opened again for reading.
        CHeaderBinFileArchiver file;
        file.SetIntel(false);
        file.Open(path, FileService_File64, 0x1012);
        // The order matters to the last check of the test: the raw data is the first record and
        // the profile the last.
        for (IUnknown* object : std::initializer_list<IUnknown*>{raw, overview, comments, vectors, embedded,
                                                                 polygonTag, autoCut, profile})
            ASSERT_EQ(TagOf(object)->SaveTagObj_COM(&file), S_OK) << ErrorOf(object);
    }

    CHeaderBinFileArchiver file;
    // No byte order is set on the reader, which still has to read the Motorola file correctly.
    file.Open(path, FileService_File64, 0x20);
    CComPtr<IComments> comments2 = Make<IComments>(CLSID_Comments);
    // 0x4258 is the main ID of the wide form; the older narrow form has 0x0258.
    ASSERT_EQ(Find(comments2, file, 0x4258, 20), S_OK) << ErrorOf(comments2);
    EXPECT_EQ(Get(comments2, &IComments::GetXMPDesignInfo), xmp);
    EXPECT_EQ(Get(comments2, &IComments::GetRemarks), u"a\r\nb");
    EXPECT_EQ(Get(comments2, &IComments::GetDate), u"01-Jan-2026");

    CComPtr<IOverview> overview2 = Make<IOverview>(CLSID_Overview);
    ASSERT_EQ(Find(overview2, file, 0x4578, 0), S_OK);
    // Frees the pixel buffer in its destructor, because a failing ASSERT leaves the test at once
    // and would skip a call at the end.
    struct Block {
        unsigned int* p = nullptr;
        ~Block() { CoTaskMemFree(p); }
    } a, b;
    unsigned int count = 0;
    ASSERT_EQ(overview->GetOverviewTRC(&count, &a.p), S_OK);
    ASSERT_EQ(overview2->GetOverviewTRC(&count, &b.p), S_OK);
    // 150 x 150 pixels of 4 bytes are 90000 bytes.
    EXPECT_EQ(std::memcmp(a.p, b.p, 90000), 0);
    // Row 10, column 10 shows the design near column 20, in the full left half, and so is red.
    EXPECT_EQ(b.p[10 * 150 + 10], 0x00FF0000u);
    // Column 100 shows the design near column 200, where the model is empty, and has the colour of
    // unprinted ground.
    EXPECT_EQ(b.p[10 * 150 + 100], 0x00F0F0F0u);
    char valid = 0;
    overview2->IsValid(&valid);
    EXPECT_TRUE(valid);

    CComPtr<IPolygonTag> polygonTag2 = Make<IPolygonTag>(CLSID_PolygonTag);
    ASSERT_EQ(Find(polygonTag2, file, 0x45DC, 0), S_OK);
    CComPtr<ICoordPolygon> polygon2;
    polygonTag2->GetPolygon(&polygon2);
    char equal = 0;
    // The load made a polygon of its own, so the points are compared and not the pointers.
    ASSERT_EQ(polygon2->IsEqual(polygon, &equal), S_OK);
    EXPECT_TRUE(equal);
    CComPtr<IAutoCutTag> autoCut2 = Make<IAutoCutTag>(CLSID_AutoCutTag);
    ASSERT_EQ(Find(autoCut2, file, 0x43E8, 0), S_OK);
    double height = 0;
    autoCut2->GetHeightmm(&height);
    EXPECT_EQ(height, 297.0);
    CComPtr<ILyrEmbeddedProfile> profile2 = Make<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    ASSERT_EQ(Find(profile2, file, 0x5B58, 0), S_OK);
    BYTE* copy = nullptr;
    unsigned int size = 0;
    ASSERT_EQ(profile2->GetProfileBuffer(&copy, &size), S_OK);
    EXPECT_EQ(Bytes(copy, copy + size), icc);
    CoTaskMemFree(copy);
    // The list is created with the pattern before it loads, just as the saved one was.
    auto embedded2 = MakeList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList, pattern);
    ASSERT_EQ(Find(embedded2, file, 0x5F40, 0), S_OK);
    embedded2->GetNrOfObjects(&count);
    EXPECT_EQ(count, 2u);
    auto vectors2 = MakeList<IVectorObjList, VectorObjListCreateInfo>(CLSID_VectorObjList, pattern);
    ASSERT_EQ(Find(vectors2, file, 0x5388, 0), S_OK);
    vectors2->GetNrOfObjects(&count);
    EXPECT_EQ(count, 1u);
    // The chain of records leads from the first record to the profile.
    file.Seek(file.GetOffsetToFirstTag(), 0, false);
    // The search starts at the first record, and the profile was saved last. It is reached only if
    // the length of every record between leads to the next one.
    EXPECT_EQ(TagOf(profile2.p)->LookFor_COM(&file, 0), S_OK);

    End(embedded);
    End(embedded2);
    End(vectors);
    End(vectors2);
    End(comments);
    End(comments2);
    // The pattern gives up its model, screen info and raw data first, so that its reference to the
    // raw data is gone when End(raw) ends that object.
    pattern->containers[0]->models.clear();
    pattern->screenInfoHeader = nullptr;
    pattern->rawData.Release();
    End(raw);
}

}  // namespace
