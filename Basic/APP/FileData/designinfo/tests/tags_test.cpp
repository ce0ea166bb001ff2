// AutoCutTag and PolygonTag: the bodies that exist only in the wide form, the polygon written from
// and rebuilt into a real CoordPolygon, and the tag without a polygon.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "Includes/CoordPolygonItf.h"

namespace {

using namespace annottest;

// Lays the values out in host byte order, eight bytes each without padding, to be compared with
// the body of a record.
Bytes Doubles(std::initializer_list<double> values)
{
    Bytes out;
    for (double v : values) {
        uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        out.insert(out.end(), bytes, bytes + 8);
    }
    return out;
}

// Only the length of xs is passed on, so ys must have at least as many values.
CComPtr<ICoordPolygon> Polygon(std::vector<double> xs, std::vector<double> ys, _ERoundMode mode, double rx, double ry)
{
    CComPtr<ICoordPolygon> polygon = Make<ICoordPolygon>(CLSID_CoordPolygon);
    EXPECT_EQ(polygon->SetPointBuffersMM(xs.data(), ys.data(), static_cast<unsigned int>(xs.size()), mode, rx, ry), S_OK);
    return polygon;
}

TEST(AutoCutTag, WideBodyAndNoNarrowBody)
{
    AnnotationHost host;
    CComPtr<IAutoCutTag> tag = Make<IAutoCutTag>(CLSID_AutoCutTag);
    double value = -1;
    ASSERT_EQ(tag->GetWidthmm(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    ASSERT_EQ(tag->SetWidthmm(210.0), S_OK);
    ASSERT_EQ(tag->SetHeightmm(297.0), S_OK);
    Bytes bytes = Saved(tag.p);
    Bytes expected = {0xE8, 0x43, 0x00, 0x00, 0x64, 0x00, 24, 0, 0, 0, 0, 0, 0, 0};
    const Bytes body = Doubles({210.0, 297.0, 0.0});
    // The body is three doubles, 24 bytes. The third was never set and is written as 0. A later
    // check spells out 210.0, which is 0x406A400000000000 with its low byte first.
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Slice(bytes, 14, 8), (Bytes{0, 0, 0, 0, 0, 0x40, 0x6A, 0x40}));

    CComPtr<IAutoCutTag> read = Make<IAutoCutTag>(CLSID_AutoCutTag);
    MemoryArchive archive;
    Fill(archive, bytes);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    ASSERT_EQ(read->GetHeightmm(&value), S_OK);
    EXPECT_EQ(value, 297.0);

    // Switching to the narrow form takes bit 0x4000 out of the id, 0x43E8 to 0x03E8, and shrinks
    // the length field to 4 bytes. The tag has no body in that form, so the length is 0.
    ASSERT_EQ(TagOf(tag.p)->UpdateMainID_COM(0), S_OK);
    EXPECT_EQ(Saved(tag.p), (Bytes{0xE8, 0x03, 0x00, 0x00, 0x64, 0x00, 0, 0, 0, 0}));
}

TEST(PolygonTag, RecordOfARealPolygonAndItsReload)
{
    AnnotationHost host;
    CComPtr<IPolygonTag> tag = Make<IPolygonTag>(CLSID_PolygonTag);
    CComPtr<ICoordPolygon> polygon = Polygon({0, 5, 5, 0}, {0, 0, 3, 3}, RoundMode_FP, 2.0, 3.0);
    ASSERT_EQ(tag->SetPolygon(polygon), S_OK);
    ASSERT_EQ(tag->SetPolyHdlMode(PolyHdlMode_Rect), S_OK);
    const Bytes bytes = Saved(tag.p);
    // The body is three 4-byte integers, the two resolutions and four points: 12 + 16 + 4 * 16 =
    // 92 bytes. All x values come before the y values, and the 4 in the second integer is the
    // number of points.
    ASSERT_EQ(bytes.size(), 14u + 92u);
    EXPECT_EQ(Slice(bytes, 0, 14), (Bytes{0xDC, 0x45, 0x00, 0x00, 0x64, 0x00, 92, 0, 0, 0, 0, 0, 0, 0}));
    Bytes body = {1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    const Bytes values = Doubles({2.0, 3.0, 0, 5, 5, 0, 0, 0, 3, 3});
    body.insert(body.end(), values.begin(), values.end());
    EXPECT_EQ(Slice(bytes, 14, 92), body);

    MemoryArchive archive;
    Fill(archive, bytes);
    // The load goes into the tag that still holds the first polygon. It must build a new object
    // with equal content instead of changing the one the test holds, and saving again must give
    // the same bytes.
    ASSERT_EQ(TagOf(tag.p)->LoadTagObj_COM(&archive), S_OK);
    CComPtr<ICoordPolygon> reloaded;
    ASSERT_EQ(tag->GetPolygon(&reloaded), S_OK);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded.p, polygon.p);
    char equal = 0;
    ASSERT_EQ(reloaded->IsEqual(polygon, &equal), S_OK);
    EXPECT_TRUE(equal);
    EXPECT_EQ(Saved(tag.p), bytes);
}

TEST(PolygonTag, EmptyPolygonAndMissingPolygon)
{
    AnnotationHost host;
    CComPtr<IPolygonTag> tag = Make<IPolygonTag>(CLSID_PolygonTag);
    EXPECT_EQ(tag->GetPolygon(nullptr), E_POINTER);
    EXPECT_EQ(tag->CopyTo(tag), E_NOTIMPL);
    // No polygon: refused before any header byte is written.
    MemoryArchive archive;
    EXPECT_EQ(TagOf(tag.p)->SaveTagObj_COM(&archive), E_FAIL);
    EXPECT_EQ(ErrorOf(tag), 7);
    EXPECT_EQ(archive.GetLength(), 0u);

    CComPtr<ICoordPolygon> empty = Make<ICoordPolygon>(CLSID_CoordPolygon);
    ASSERT_EQ(empty->SetRes(2.0, 4.0), S_OK);
    ASSERT_EQ(tag->SetPolygon(empty), S_OK);
    const Bytes bytes = Saved(tag.p);
    // Without points only the integers and the two resolutions remain: 12 + 16 = 28 bytes.
    ASSERT_EQ(bytes.size(), 14u + 28u);
    CComPtr<IPolygonTag> read = Make<IPolygonTag>(CLSID_PolygonTag);
    MemoryArchive in;
    Fill(in, bytes);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&in), S_OK);
    CComPtr<ICoordPolygon> got;
    ASSERT_EQ(read->GetPolygon(&got), S_OK);
    // Starts at -1 so that the 0 below must come from the call. The resolution has to survive even
    // though there are no points.
    int n = -1;
    double ry = 0;
    ASSERT_EQ(got->GetNrOfPoints(&n), S_OK);
    ASSERT_EQ(got->GetResY(&ry), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ry, 4.0);
}

}  // namespace
