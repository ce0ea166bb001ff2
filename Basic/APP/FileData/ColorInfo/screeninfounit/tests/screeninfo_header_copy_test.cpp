// Copying screens into another header and cloning the header for another design, and a design's
// screens from creation by CLSID through both record forms to the end of every object.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderTestSupport.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

namespace {

using namespace headertest;

// A second design beside the host's: its own pattern (real raw data) and colour info. The
// pattern hands out no colour info, so names arrive unchecked: while a clone is made, the
// pattern cannot hand out the new header for the check.
struct OtherDesign {
    // The number of packages can be chosen because screens refer to packages by number, and a copy
    // fails when the destination lacks one; the failed clone test passes 1 for that reason.
    explicit OtherDesign(int packages = 3)
        : pattern(FakePattern::Make(packages)), colorInfo(FakeColorInfo::Make(1))
    {
        pattern->rawData = MakeRawData(1000, 2000, 10);
        EXPECT_EQ(pattern->rawData->SetPattern(pattern), S_OK);
    }
    ~OtherDesign()
    {
        // The pattern and its raw data were linked to each other in the constructor. The links are
        // undone here by hand and not left to the smart pointers, as the last test counts the
        // objects still alive.
        pattern->screenInfoHeader = nullptr;
        pattern->colorInfo.Release();
        End(pattern->rawData);
    }
    CComPtr<FakePattern> pattern;
    CComPtr<FakeColorInfo> colorInfo;
};

// Everything of a screen that a copy carries, read through IScreenInfo.
struct ScreenValues {
    std::string name, production;
    char selected = 0, approved = 0, rastered = 0, showProtect = 0, showMark = 0, background = 0;
    _OutputDevice device{};
    _ScreenType type{};
    unsigned int mesh = 0;
    double openArea = 0, engraverHRes = 0;
    USHORT shades = 0;
    short package1 = 0;
    bool colored = false;
    float x = 0, y = 0, z = 0;
    std::vector<char> protect, mark;
    _EPPStatus status{};
    // The defaulted operator compares all members in turn, so a field added here is part of the
    // copy tests as soon as ValuesOf fills it. Floating-point members have to be exactly equal.
    bool operator==(const ScreenValues&) const = default;
};

// The flag mark chooses between the two flag lists of a screen. The callee allocates the array and
// the caller owns it, so it is copied into the vector and then freed with CoTaskMemFree.
std::vector<char> Flags(IScreenInfo* info, USHORT nr, bool mark)
{
    int size = 0;
    char* flags = nullptr;
    EXPECT_EQ(mark ? info->GetMark(nr, 1, &size, &flags) : info->GetProtect(nr, 1, &size, &flags), S_OK);
    std::vector<char> out(flags, flags + size);
    CoTaskMemFree(flags);
    return out;
}

// Each getter's result is checked as it is read, so a failing call is reported here and not as an
// unexplained difference between two screens. The colour is the exception, as a screen without one
// is a valid case.
ScreenValues ValuesOf(IScreenInfo* info, USHORT nr)
{
    ScreenValues v;
    v.name = NameAt(info, nr);
    BSTR production = nullptr;
    EXPECT_EQ(info->GetProductionName(nr, &production), S_OK);
    v.production = Text(production);
    EXPECT_EQ(info->IsSelectedForPrinting(nr, &v.selected), S_OK);
    EXPECT_EQ(info->GetPPApproved(nr, &v.approved), S_OK);
    EXPECT_EQ(info->GetWasRastered(nr, &v.rastered), S_OK);
    EXPECT_EQ(info->GetShowProtect(nr, &v.showProtect), S_OK);
    EXPECT_EQ(info->GetShowMark(nr, &v.showMark), S_OK);
    EXPECT_EQ(info->IsBackground(nr, &v.background), S_OK);
    EXPECT_EQ(info->GetDevice(nr, &v.device), S_OK);
    EXPECT_EQ(info->GetScreenType(nr, &v.type), S_OK);
    EXPECT_EQ(info->GetMesh(nr, &v.mesh), S_OK);
    EXPECT_EQ(info->GetOpenArea(nr, &v.openArea), S_OK);
    EXPECT_EQ(info->GetNrOfShades(nr, &v.shades), S_OK);
    EXPECT_EQ(info->GetImageModelPosition(nr, 1, &v.package1), S_OK);
    v.colored = info->GetXYZColor(nr, &v.x, &v.y, &v.z) == S_OK;  // fails without a base colour
    EXPECT_EQ(info->GetPPStatus(nr, &v.status), S_OK);
    CComPtr<IOutputParam> engraver;
    EXPECT_EQ(info->GetEngraver(nr, &engraver), S_OK);
    EXPECT_EQ(engraver->GetHRes(&v.engraverHRes), S_OK);
    v.protect = Flags(info, nr, false);
    v.mark = Flags(info, nr, true);
    return v;
}

// Gives screen `nr` values other than a new screen's.
void Dress(IScreenInfo* info, USHORT nr, int seed)
{
    // The seed goes into the names and numbers, so a copy that mixes up two screens is noticed.
    // Seed 2 gives the name Screen 2, production PP 2, mesh 102, open area 12, a first colour
    // value of 0.5 and an engraver resolution of 7.
    Rename(info, nr, "Screen " + std::to_string(seed));
    BSTR production = com::BstrFromUtf8("PP " + std::to_string(seed));
    EXPECT_EQ(info->SetProductionName(nr, production), S_OK);
    // The string was allocated here and stays the caller's after the call, so it has to be freed.
    SysFreeString(production);
    EXPECT_EQ(info->SelectForPrinting(nr, 0), S_OK);
    EXPECT_EQ(info->SetPPApproved(nr, 1), S_OK);
    EXPECT_EQ(info->SetWasRastered(nr, 1), S_OK);
    EXPECT_EQ(info->SetScreen(nr, ScreenGalvano, 100u + seed), S_OK);
    EXPECT_EQ(info->SetOpenArea(nr, 10.0 + seed), S_OK);
    CComPtr<FakeBaseColor> color = FakeBaseColor::Make(0.25f * seed, 0.5f, 0.75f);
    EXPECT_EQ(info->SetBaseColor(nr, color), S_OK);
    EXPECT_EQ(info->Protect(nr, 1, 0), S_OK);
    EXPECT_EQ(info->Mark(nr, 1, 0), S_OK);
    EXPECT_EQ(info->SetShowProtect(nr, 1), S_OK);
    EXPECT_EQ(info->SetShowMark(nr, 1, 0), S_OK);
    EXPECT_EQ(info->AddScreenToPackage(nr, 1, static_cast<USHORT>(seed)), S_OK);
    CComPtr<IOutputParam> engraver;
    EXPECT_EQ(info->GetEngraver(nr, &engraver), S_OK);
    EXPECT_EQ(engraver->SetHRes(5.0 + seed), S_OK);
    EXPECT_EQ(info->SetDevice(nr, DeviceEngraver), S_OK);
    // A status other than ePPCorrect lets the clone test tell a fresh status from a copied one.
    EXPECT_EQ(info->SetPPStatus(nr, ePPNotFound), S_OK);
}

TEST(ScreenInfoHeaderCopy, CloneCopiesEveryValueButThePPStatus)
{
    HeaderHost host;
    // Three different numbers of shades, so a clone that gave its screens a fixed number would not
    // pass.
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 4096, 2});
    CComPtr<IScreenInfo> from = InfoOf(source);
    // Screen 0 is left as it was made, so the clone is tested on an untouched screen as well as on
    // two dressed ones.
    for (USHORT nr = 1; nr < 3; ++nr)
        Dress(from, nr, nr);
    OtherDesign other;
    CComPtr<IScreenInfoHeader> clone;
    ASSERT_EQ(source->Clone(&clone, other.pattern, other.colorInfo), S_OK) << ErrorOf(source);
    // The pattern gets the clone only now, because the header does not exist for the caller until
    // Clone returns.
    other.pattern->screenInfoHeader = clone;
    CComPtr<IScreenInfo> to = InfoOf(clone);
    ASSERT_EQ(CountOf(clone), 3);
    for (USHORT nr = 0; nr < 3; ++nr) {
        ScreenValues expected = ValuesOf(from, nr);
        const ScreenValues got = ValuesOf(to, nr);
        EXPECT_EQ(got.status, ePPCorrect) << nr;
        // The dressed screens have ePPNotFound in the source while the clone has ePPCorrect. The
        // status is checked on its own above and then made equal, so that the comparison covers
        // the remaining values.
        expected.status = ePPCorrect;
        EXPECT_TRUE(got == expected) << nr << ": " << got.name << " / " << expected.name;
    }
    EXPECT_EQ(ValuesOf(to, 0).background, 1);
    // The clone lives on the other design: its events go to that pattern.
    EXPECT_FALSE(other.pattern->events.empty());
    host.End(clone);
    other.pattern->screenInfoHeader = nullptr;
}

TEST(ScreenInfoHeaderCopy, CloneOfAnEmptyHeaderIsConnected)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.Make();
    OtherDesign other;
    IObserving* watched = other.pattern;
    // Registrations are counted per watched object, here the other design's pattern. The clone has
    // to add exactly one although it has no screens, and ending it has to take that one away
    // again.
    const int before = host.design.host.observer->Registrations(watched);
    CComPtr<IScreenInfoHeader> clone;
    ASSERT_EQ(source->Clone(&clone, other.pattern, other.colorInfo), S_OK) << ErrorOf(source);
    EXPECT_EQ(CountOf(clone), 0);
    EXPECT_EQ(host.design.host.observer->Registrations(watched), before + 1);
    host.End(clone);
    EXPECT_EQ(host.design.host.observer->Registrations(watched), before);
}

TEST(ScreenInfoHeaderCopy, CopyToAppendsBehindTheScreensHeld)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256, 256});
    CComPtr<IScreenInfo> from = InfoOf(source);
    for (USHORT nr = 0; nr < 3; ++nr)
        Rename(from, nr, "Source " + std::to_string(nr));
    OtherDesign other;
    CComPtr<IScreenInfoHeader> destination = host.Make(other.pattern);
    // The destination starts with two screens, numbered 0 and 1, so the three copied ones have to
    // become 2, 3 and 4.
    ASSERT_EQ(destination->AddScreen(HalftoneMode_256, 0), S_OK);
    ASSERT_EQ(destination->AddScreen(HalftoneMode_2, 0), S_OK);
    CComPtr<IScreenInfo> to = InfoOf(destination);
    Rename(to, 1, "Kept");
    ASSERT_EQ(source->CopyTo(destination), S_OK) << ErrorOf(source);
    ASSERT_EQ(CountOf(destination), 5);
    EXPECT_EQ(NameAt(to, 0), "Ground");
    EXPECT_EQ(NameAt(to, 1), "Kept");
    USHORT shades = 0;
    // The kept screen has 2 shades and the source screens have 256, so a copy that overwrote it
    // would show here even if the name survived.
    EXPECT_EQ(to->GetNrOfShades(1, &shades), S_OK);
    EXPECT_EQ(shades, 2);
    for (USHORT nr = 0; nr < 3; ++nr)
        EXPECT_EQ(NameAt(to, static_cast<USHORT>(2 + nr)), "Source " + std::to_string(nr));
    host.EndHeader(destination);
}

TEST(ScreenInfoHeaderCopy, ADestinationThatIsFullKeepsWhatArrived)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({2, 2, 2});
    OtherDesign other;
    CComPtr<IScreenInfoHeader> destination = host.Make(other.pattern);
    // With 62 screens held and a limit of 64, two of the three source screens fit and the third
    // fails. The two that arrived are not taken out again, hence the count of 64.
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(destination->AddScreen(HalftoneMode_2, 0), S_OK);
    EXPECT_EQ(source->CopyTo(destination), E_FAIL);
    // The error is read from the source, because that is the object CopyTo was called on.
    EXPECT_EQ(ErrorOf(source), 4281);
    EXPECT_EQ(CountOf(destination), 64);
    host.EndHeader(destination);
}

TEST(ScreenInfoHeaderCopy, AFailedCloneLeavesNothingBehind)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256});
    // Screen 1 is put into package 2 at position 3. The source's pattern has that package, the
    // other design does not, so the clone fails at this assignment after work on the new header
    // has begun.
    ASSERT_EQ(InfoOf(source)->AddScreenToPackage(1, 2, 3), S_OK);
    OtherDesign other(1);  // has no package 2
    const int registrations = host.design.host.observer->Registrations();
    IObserving* watched = other.pattern;
    const int onPattern = host.design.host.observer->Registrations(watched);
    // A marker value instead of null shows whether Clone writes to the result when it fails. It is
    // a raw pointer because a smart pointer would try to release the marker at the end of the
    // test.
    IScreenInfoHeader* out = reinterpret_cast<IScreenInfoHeader*>(0x1);
    EXPECT_EQ(source->Clone(&out, other.pattern, other.colorInfo), E_FAIL);
    EXPECT_EQ(ErrorOf(source), 4334);
    EXPECT_EQ(out, reinterpret_cast<IScreenInfoHeader*>(0x1));
    // The new header was ended: it watches neither object of the other design any more.
    EXPECT_EQ(host.design.host.observer->Registrations(), registrations);
    EXPECT_EQ(host.design.host.observer->Registrations(watched), onPattern);
}

// ---- end to end ---------------------------------------------------------------------------------

// Saves the header into a design file (Motorola) of the given form, and loads it back into a
// new header.
CComPtr<IScreenInfoHeader> ThroughAFile(HeaderHost& host, IScreenInfoHeader* header, bool longForm,
                                        const char* path)
{
    CComPtr<ITagObject> tag = TagOf(header);
    uint64_t position = 0;
    {
        // The inner block destroys the writing archiver before the file is opened again for
        // loading.
        CHeaderBinFileArchiver file;
        file.SetIntel(false);
        file.Open(path, FileService_File64, 0x1012);
        // The position is taken after opening and before saving, so it is where the header's
        // record begins. Loading needs the same value.
        position = file.GetPosition();
        // The form is chosen on the tag object before it is saved, and the same choice is made on
        // the new header before loading. The two must agree for the record to be read as it was
        // written.
        EXPECT_EQ(tag->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
        EXPECT_EQ(tag->SaveTagObj_COM(&file), S_OK) << ErrorOf(header);
    }
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    CHeaderBinFileArchiver file;
    file.Open(path, FileService_File64, 0x20);
    CComPtr<ITagObject> into = TagOf(loaded.p);
    EXPECT_EQ(into->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
    EXPECT_EQ(into->LoadTagObjFrom_COM(&file, position), S_OK) << ErrorOf(loaded);
    return loaded;
}

TEST(ScreenInfoHeaderEndToEnd, ADesignsScreensThroughFilesAndAClone)
{
    // Counted before any object of the test exists. The block below ends the lifetime of the host,
    // the headers and the smart pointers, so the comparison after it sees whatever is still held.
    const int liveBefore = FwLiveObjects();
    {
        HeaderHost host;
        CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 2});
        CComPtr<IScreenInfo> info = InfoOf(header);
        for (USHORT nr = 1; nr < 3; ++nr)
            Dress(info, nr, nr);
        // The values are read once, before saving and cloning, so the loaded headers and the clone
        // are all measured against the same state.
        std::vector<ScreenValues> expected;
        for (USHORT nr = 0; nr < 3; ++nr)
            expected.push_back(ValuesOf(info, nr));
        for (bool longForm : {true, false}) {
            SCOPED_TRACE(longForm ? "64-bit form" : "older form");
            // Each form has its own file, so the second round cannot read what the first one left.
            CComPtr<IScreenInfoHeader> loaded = ThroughAFile(host, header, longForm, longForm ? "C:\\long.lyr" : "C:\\older.lyr");
            CComPtr<IScreenInfo> back = InfoOf(loaded);
            ASSERT_EQ(CountOf(loaded), 3);
            for (USHORT nr = 0; nr < 3; ++nr) {
                const ScreenValues got = ValuesOf(back, nr);
                EXPECT_EQ(got.name, expected[nr].name);
                EXPECT_EQ(got.production, expected[nr].production);
                EXPECT_EQ(got.device, expected[nr].device);
                EXPECT_EQ(got.mesh, expected[nr].mesh);
                // The older form keeps halftone steps, not shades, and its own flags.
                if (longForm) {
                    EXPECT_EQ(got.shades, expected[nr].shades);
                    EXPECT_EQ(got.protect, expected[nr].protect);
                    EXPECT_EQ(got.mark, expected[nr].mark);
                    EXPECT_EQ(got.package1, expected[nr].package1);
                    EXPECT_EQ(got.selected, expected[nr].selected);
                }
            }
            host.EndHeader(loaded);
            // Making the loaded header changed which header the host's pattern refers to. The
            // original is put back before the next round and the clone use it.
            host.pattern->screenInfoHeader = header;
        }
        OtherDesign other;
        CComPtr<IScreenInfoHeader> clone;
        ASSERT_EQ(header->Clone(&clone, other.pattern, other.colorInfo), S_OK) << ErrorOf(header);
        other.pattern->screenInfoHeader = clone;
        for (USHORT nr = 0; nr < 3; ++nr) {
            ScreenValues got = ValuesOf(InfoOf(clone), nr);
            // A clone does not carry the status over, so the expected one is filled in before the
            // whole screen is compared.
            got.status = expected[nr].status;
            EXPECT_TRUE(got == expected[nr]) << nr;
        }
        host.End(clone);
        other.pattern->screenInfoHeader = nullptr;
        // The screen interface is released before its header is ended, so the test holds no
        // reference to it past that point.
        info.Release();
        host.EndHeader(header);
        // What still watches the patterns is their raw data, one each.
        EXPECT_EQ(host.design.host.observer->Registrations(), 2);
    }
    EXPECT_EQ(FwLiveObjects(), liveBefore);
}

}  // namespace
