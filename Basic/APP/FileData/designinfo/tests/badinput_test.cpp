// Refused records of every kind through LoadTagObjFrom_COM: each count or length one too large,
// negative lengths, an overview far larger than its body, list counts that cannot fit and a
// cyclic chain. A refused load leaves the object as it was.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "platform/com/TaskMem.h"

namespace {

using namespace annottest;

// Patches four bytes in place in the host's own byte order, so on a little-endian host it fits
// records that Saved writes with its default order. The vector does not grow: at + 4 must not pass
// b.size().
void Put32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// The same for the 64-bit fields of these records: the body length at offset 6 of the 14-byte
// header and the item positions of a list.
void Put64(Bytes& b, size_t at, uint64_t v)
{
    std::memcpy(&b[at], &v, 8);
}

// Loads the bytes at 0 and returns the HRESULT with the object's error.
template <class Itf>
std::pair<HRESULT, int> Load(Itf* object, const Bytes& bytes)
{
    MemoryArchive archive;
    Fill(archive, bytes);
    // The load runs before ErrorOf asks the object for its number, so the pair shows the error
    // this load left behind.
    const HRESULT hr = TagOf(object)->LoadTagObjFrom_COM(&archive, 0);
    return {hr, ErrorOf(object)};
}

TEST(BadInput, CommentsCountsThatDoNotFit)
{
    AnnotationHost host;
    CComPtr<IComments> comments = Make<IComments>(CLSID_Comments);
    ASSERT_EQ(comments->SetRemarks(COmbraBSTR(u"abc")), S_OK);
    ASSERT_EQ(comments->SetXMPDesignInfo(COmbraBSTR(u"xy")), S_OK);
    const Bytes good = Saved(comments.p);
    CComPtr<IComments> target = Make<IComments>(CLSID_Comments);
    // The good record carries no Order, so a load that stored fields before checking the counts
    // would wipe "Kept".
    ASSERT_EQ(target->SetOrder(COmbraBSTR(u"Kept")), S_OK);
    // n = 374 is the Remarks count, behind the 14-byte header and 360 bytes of fixed wide fields.
    // m = 384 is the XMP count, behind those 4 count bytes and the 6 bytes of "abc".
    const size_t n = 14 + 360, m = n + 4 + 6;
    // The true counts are 3 and 2. With 4, Remarks would still fit the body but take in half of
    // the XMP count; the next count would then be read from 00 00 78 00, which is 0x00780000.
    // 0x80000000 is negative as a signed number, and doubled in 32 bits it wraps to 0.
    for (auto [at, value] : {std::pair<size_t, uint32_t>{n, 4}, {n, 0xFFFFFFFF}, {m, 3}, {m, 0x80000000}}) {
        Bytes bad = good;
        Put32(bad, at, value);
        EXPECT_EQ(Load(target.p, bad), std::make_pair(E_FAIL, 0x1044)) << at << " " << value;
        COmbraBSTR order;
        target->GetOrder(&order);
        EXPECT_EQ(std::u16string(order.View()), u"Kept");
    }
    // A narrow Remarks length beyond its body.
    ASSERT_EQ(TagOf(comments.p)->UpdateMainID_COM(0), S_OK);
    Bytes narrow = Saved(comments.p);
    // In the older form the header has 10 bytes and the fixed fields 180, so the Remarks length
    // stands at 190. It says 4 where 3 bytes are left.
    Put32(narrow, 10 + 180, 4);
    // The target is put into the same form as the record, so that the refusal comes from the
    // length and not from the IDs.
    ASSERT_EQ(TagOf(target.p)->UpdateMainID_COM(0), S_OK);
    EXPECT_EQ(Load(target.p, narrow), std::make_pair(E_FAIL, 0x1044));
    End(target);
    End(comments);
}

TEST(BadInput, VersionAndIds)
{
    AnnotationHost host;
    CComPtr<IAutoCutTag> tag = Make<IAutoCutTag>(CLSID_AutoCutTag);
    Bytes bytes = Saved(tag.p);
    Bytes version = bytes;
    // Bytes 4 and 5 hold the version, low byte first: 0x01F4 is 500.
    version[4] = 0xF4;
    version[5] = 0x01;
    EXPECT_EQ(Load(tag.p, version), std::make_pair(E_FAIL, 0x1025));
    CComPtr<IPolygonTag> polygon = Make<IPolygonTag>(CLSID_PolygonTag);
    // An intact auto-cut record given to a polygon differs in its main ID, which has an error
    // number of its own.
    EXPECT_EQ(Load(polygon.p, bytes), std::make_pair(E_FAIL, 0x1026));
    // A cut auto-cut body.
    Bytes cut = bytes;
    cut.resize(14 + 20);
    // The header length is cut along with the bytes, so header and archive agree and the body
    // alone is too short for its fields.
    Put64(cut, 6, 20);
    EXPECT_EQ(Load(tag.p, cut), std::make_pair(E_FAIL, 0x1044));
}

TEST(BadInput, PolygonOverviewAndProfileSizes)
{
    AnnotationHost host;
    // Polygon: one point more than the body holds, and a negative count.
    CComPtr<ICoordPolygon> shape = Make<ICoordPolygon>(CLSID_CoordPolygon);
    double xs[2] = {1, 2}, ys[2] = {3, 4};
    ASSERT_EQ(shape->SetPointBuffersMM(xs, ys, 2, RoundMode_FP, 1, 1), S_OK);
    CComPtr<IPolygonTag> polygon = Make<IPolygonTag>(CLSID_PolygonTag);
    ASSERT_EQ(polygon->SetPolygon(shape), S_OK);
    Bytes good = Saved(polygon.p);
    for (uint32_t n : {3u, 0xFFFFFFFFu}) {
        Bytes bad = good;
        // The point count follows the first four bytes of the body. Two points were saved, so 3 is
        // one too many and 0xFFFFFFFF is -1 as a signed count.
        Put32(bad, 14 + 4, n);
        EXPECT_EQ(Load(polygon.p, bad), std::make_pair(E_FAIL, 0x1044));
        CComPtr<ICoordPolygon> held;
        polygon->GetPolygon(&held);
        // Compares pointers, not points: even replacing the held polygon with an equal one would
        // fail here.
        EXPECT_EQ(held.p, shape.p);
    }
    // Overview: size 65536 in a 100-byte body, and one row too many.
    CComPtr<IOverview> overview = Make<IOverview>(CLSID_Overview);
    ASSERT_EQ(overview->SetSizeAndClear(4), S_OK);
    good = Saved(overview.p);
    Bytes huge(14 + 100, 0);
    std::copy(good.begin(), good.begin() + 14, huge.begin());
    Put64(huge, 6, 100);
    // The copied header keeps the IDs and version valid, so the size is what gets refused. 65536 x
    // 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits and would then seem to fit.
    Put32(huge, 14, 65536);
    EXPECT_EQ(Load(overview.p, huge), std::make_pair(E_FAIL, 0x1044));
    Bytes bigger = good;
    // The picture is square: the body was saved for 4 x 4 = 16 pixels, while 5 asks for 25.
    Put32(bigger, 14, 5);
    EXPECT_EQ(Load(overview.p, bigger), std::make_pair(E_FAIL, 0x1044));
    unsigned int size = 0;
    overview->GetSize(&size);
    EXPECT_EQ(size, 4u);
    // Profile: one byte more than the body.
    CComPtr<ILyrEmbeddedProfile> profile = Make<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    const BYTE data[3] = {1, 2, 3};
    ASSERT_EQ(profile->SetProfileBuffer(data, 3), S_OK);
    Bytes prof = Saved(profile.p);
    Put32(prof, 14, 4);
    EXPECT_EQ(Load(profile.p, prof), std::make_pair(E_FAIL, 0x1044));
    unsigned int held = 0;
    BYTE* copy = nullptr;
    ASSERT_EQ(profile->GetProfileBuffer(&copy, &held), S_OK);
    EXPECT_EQ(held, 3u);
    // GetProfileBuffer hands out task memory that the caller has to free.
    CoTaskMemFree(copy);
}

TEST(BadInput, ListCountsPositionsAndCycles)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    auto list = MakeList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList, pattern);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("a")), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("b")), S_OK);
    const Bytes good = Saved(list.p);
    // 200 items would need 200 x 14 = 2800 bytes for their headers alone.
    for (uint32_t count : {0xFFFFFFFFu, 200u}) {
        Bytes bad = good;
        Put32(bad, 14, count);
        EXPECT_EQ(Load(list.p, bad), std::make_pair(E_FAIL, 0x1044)) << count;
    }
    Bytes outside = good;
    // The position of the first item follows the 4-byte count, at 14 + 4 = 18. The new position
    // lies within the record but leaves 10 bytes, less than an item's 14-byte header.
    Put64(outside, 18, good.size() - 10);
    EXPECT_EQ(Load(list.p, outside), std::make_pair(E_FAIL, 0x1044));
    unsigned int count = 0;
    list->GetNrOfObjects(&count);
    EXPECT_EQ(count, 2u);
    CComPtr<ILyrEmbeddedObject> kept;
    list->GetObject(1, &kept);
    EXPECT_TRUE(kept);
    kept.Release();
    // The second item pointing back at the first: the chain ends at the count.
    Bytes cyclic = good;
    // The first item starts at 26, behind the list's header, count and position. The second
    // follows directly behind the first one's header and body.
    const uint64_t firstItem = 14 + 12;
    const uint64_t firstLength = [&] { uint64_t v; std::memcpy(&v, &good[firstItem + 6], 8); return v; }();
    const uint64_t second = firstItem + 14 + firstLength;
    uint64_t secondLength = 0;
    std::memcpy(&secondLength, &good[second + 6], 8);
    // The last 8 bytes of an item's body hold the position of the next one, so this closes the
    // ring 26, second, 26.
    Put64(cyclic, second + 14 + secondLength - 8, firstItem);
    Put32(cyclic, 14, 2);
    EXPECT_EQ(Load(list.p, cyclic).first, S_OK);
    list->GetNrOfObjects(&count);
    // Two and not four: a load that succeeds replaces the items held before.
    EXPECT_EQ(count, 2u);
    End(list);
}

}  // namespace
