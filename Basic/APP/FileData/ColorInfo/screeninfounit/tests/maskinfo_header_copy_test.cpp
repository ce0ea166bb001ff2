// Copying the masks into another header and cloning the header for another design.
#include <gtest/gtest.h>

#include <cstring>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskTestSupport.h"

namespace {

using namespace masktest;

// The count is read from the value Release returns, because COM has no direct query for it. The
// added reference is taken back at once, so a count of 3 goes to 4 and back to 3, which is
// returned. The caller must hold a reference of its own, or Release would end the object.
template <class T>
ULONG RefsOf(T* object)
{
    object->AddRef();
    return object->Release();
}

// A header of three masks with every property set, mask 1 current.
CComPtr<IMaskInfoHeader> Filled(MaskHost& host)
{
    CComPtr<IMaskInfoHeader> header = host.MakeWith({3, 4, 5});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    EXPECT_EQ(Rename(info, 0, "Sky"), S_OK);
    EXPECT_EQ(Rename(info, 1, "Sea"), S_OK);
    EXPECT_EQ(info->SetPackageNrForAlphaMask(2, 1), S_OK);
    EXPECT_EQ(info->SetToggleStatusForMask(1, SelectStatus_On, 0), S_OK);
    EXPECT_EQ(info->SetSelectedStatusForMask(0, SelectStatus_Off), S_OK);
    EXPECT_EQ(info->SetSoftDistance(1, 0.75), S_OK);
    EXPECT_EQ(header->ChangeSequence(0, 2), S_OK);
    // Neighbouring bytes differ, and the cast wraps values past 255 back to 0, so an overview
    // copied shifted or cut short does not compare equal.
    unsigned char overview[kMaskOverviewBytes];
    for (int i = 0; i < kMaskOverviewBytes; ++i)
        overview[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(info->SetMaskOverview(1, overview), S_OK);
    EXPECT_EQ(header->SetCurrentOrdinaryMask(1), S_OK);
    return header;
}

// The counts are asserted first because the loop indexes both headers by the count of `a`. A
// failed ASSERT leaves only this helper; the calling test runs on.
void ExpectSameMasks(IMaskInfoHeader* a, IMaskInfoHeader* b)
{
    ASSERT_EQ(MaskCount(a), MaskCount(b));
    EXPECT_EQ(SequenceNrs(a), SequenceNrs(b));
    EXPECT_EQ(CurrentOf(a), CurrentOf(b));
    CComPtr<IMaskInfo> x = MaskInfoOf(a), y = MaskInfoOf(b);
    for (USHORT i = 0; i < MaskCount(a); ++i) {
        EXPECT_EQ(MaskName(x, i), MaskName(y, i)) << i;
        short v1 = 0, v2 = 0;
        x->GetImageModelPosition(i, &v1);
        y->GetImageModelPosition(i, &v2);
        EXPECT_EQ(v1, v2) << i;
        x->GetPackageNrForAlphaMask(i, &v1);
        y->GetPackageNrForAlphaMask(i, &v2);
        EXPECT_EQ(v1, v2) << i;
        _ESelectStatus s1, s2;
        x->GetToggleStatusForMask(i, &s1);
        y->GetToggleStatusForMask(i, &s2);
        EXPECT_EQ(s1, s2) << i;
        x->GetSelectedStatusForMask(i, &s1);
        y->GetSelectedStatusForMask(i, &s2);
        EXPECT_EQ(s1, s2) << i;
        // The start values differ, so two getters that both leave their output untouched fail the
        // comparison instead of passing it.
        double d1 = -1, d2 = -2;
        x->GetSoftDistance(i, &d1);
        y->GetSoftDistance(i, &d2);
        EXPECT_EQ(d1, d2) << i;
        unsigned char o1[kMaskOverviewBytes], o2[kMaskOverviewBytes];
        x->GetMaskOverview(i, o1);
        y->GetMaskOverview(i, o2);
        EXPECT_EQ(std::memcmp(o1, o2, kMaskOverviewBytes), 0) << i;
    }
}

TEST(MaskInfoHeaderCopy, CloneCarriesEveryMaskProperty)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> source = Filled(host);
    CComPtr<FakePattern> other = FakePattern::Make(1);
    IMaskInfoHeader* clone = nullptr;
    ASSERT_EQ(source->Clone(&clone, other, host.colorInfo), S_OK) << ErrorOf(source);
    // Adopt takes its own reference before the one from Clone is released; in the opposite order
    // the clone could be gone before the host held it. The raw pointer then stays usable for as
    // long as the host keeps the header.
    host.Adopt(clone);
    clone->Release();
    ExpectSameMasks(source, clone);
    // The clone works for the given pattern: its toggle copy marked that one modified.
    EXPECT_EQ(other->modifiedFlags, (std::vector<char>{1}));
    EXPECT_TRUE(other->events.empty());
}

// No mask was ever made current in the source, so the copy must report -1 and not settle on mask
// 0.
TEST(MaskInfoHeaderCopy, NoCurrentMaskStaysNone)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> source = host.MakeWith({1, 2});
    CComPtr<IMaskInfoHeader> copy = host.Make();
    ASSERT_EQ(source->CopyTo(copy), S_OK) << ErrorOf(source);
    EXPECT_EQ(CurrentOf(copy), -1);
    EXPECT_EQ(MaskCount(copy), 2);
}

TEST(MaskInfoHeaderCopy, AFailedCloneLeavesNoHeaderBehind)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> source = Filled(host);
    CComPtr<FakePattern> other = FakePattern::Make(1);
    // The fake pattern fails this call with error 77, and the same number must then be readable
    // from the source, the object Clone was called on.
    other->failing = "SaveVariableTags";
    other->failWith = 77;
    const ULONG patternRefs = RefsOf(other.p);
    const ULONG colorInfoRefs = RefsOf(host.colorInfo.p);
    // A non-null marker, never dereferenced, tells an output left alone from one set to null.
    IMaskInfoHeader* clone = reinterpret_cast<IMaskInfoHeader*>(0x1);
    EXPECT_EQ(source->Clone(&clone, other, host.colorInfo), E_FAIL);
    EXPECT_EQ(ErrorOf(source), 77);
    EXPECT_EQ(clone, reinterpret_cast<IMaskInfoHeader*>(0x1));
    // The half-made header let go of both objects it was made for: it is gone.
    EXPECT_EQ(RefsOf(other.p), patternRefs);
    EXPECT_EQ(RefsOf(host.colorInfo.p), colorInfoRefs);
}

TEST(MaskInfoHeaderCopy, DestroyLetsGoOfPatternAndColourInfo)
{
    MaskHost host;
    const ULONG patternRefs = RefsOf(host.pattern.p);
    CComPtr<IMaskInfoHeader> header = host.MakeWith({1});
    // Shows that a live header does hold the pattern; without this the equality after End would
    // prove nothing.
    EXPECT_GT(RefsOf(host.pattern.p), patternRefs);
    host.End(header);
    EXPECT_EQ(RefsOf(host.pattern.p), patternRefs);
}

}  // namespace
