// Previews and clones of a pattern: their names and files, what they copy and share, and the
// failures they clean up after. The source's colour info and header are the fakes a file set
// would stand for; everything else is real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/CloneTesting.h"
#include "Includes/DesignInfoItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "platform/win32/File.h"

namespace clonetest {

using patterntest::PatternHost;
using CloneHost = CloneHostOf<PatternHost>;

// A pattern of that class with a sized raw data, and the colour info and header a file set
// gives it (the fakes).
struct Source {
    // The checks here are EXPECT and not ASSERT because a fatal gtest assertion returns from the
    // function, which a constructor does not allow. A failed step is therefore reported and the
    // construction goes on. Without a name argument SetName is not called at all, which the naming
    // tests use as the case of an unnamed source.
    explicit Source(REFCLSID clsid = CLSID_PatternInAnySTA, const char* name = nullptr)
    {
        pattern = MakePattern(clsid);
        EXPECT_TRUE(pattern);
        GiveSize(pattern, 1000, 600);
        colorInfo = FakeColorInfo::Make();
        // A recognisable value that is compared later: the colour info cloned for a preview has to
        // report 0x21 as well.
        colorInfo->mode = 0x21;
        // What the overlay walk of a preview or clone reads: screen and mask infos, and empty
        // packages (as many as any case gives the pattern).
        screens = FakeScreenNames::Make();
        masks = FakeMaskInfoHeader::Make();
        colorInfo->screenInfoHeader = screens;
        colorInfo->maskInfoHeader = masks;
        header = FakeImageModelContainerHeader::Make();
        for (int p = 0; p < 4; ++p) {
            CComObject<FakeImageModelContainer>* package = nullptr;
            EXPECT_EQ(CComObject<FakeImageModelContainer>::CreateInstance(&package), S_OK);
            header->containers.emplace_back(package);
        }
        EXPECT_EQ(pattern->SetColorInfo(colorInfo), S_OK);
        EXPECT_EQ(pattern->SetImageModelContainerHeader(header), S_OK);
        if (name) {
            EXPECT_EQ(pattern->SetName(Bstr(name)), S_OK);
        }
    }
    // A failed ASSERT leaves a test early, so the pattern is ended here and not by each test. The
    // body runs before the members are released, so the fakes are still held while the pattern
    // ends.
    ~Source()
    {
        if (pattern)
            EndPattern(pattern);
    }
    // A copy would hold the same pattern and end it a second time in its destructor.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The fakes are kept under their concrete types next to the pattern, so that a test can make
    // them fail (cloneFails) and read what they recorded (clones, cloneCalls, priority) after the
    // pattern has used them through their interfaces.
    CComPtr<IPattern> pattern;
    CComPtr<FakeScreenNames> screens;
    CComPtr<FakeMaskInfoHeader> masks;
    CComPtr<FakeColorInfo> colorInfo;
    CComPtr<FakeImageModelContainerHeader> header;
};

// Gives the source a state that differs from the start values used below, makes a preview, and
// compares the two through the getters and through what the fakes recorded. A second preview then
// shows that the numbering moves on.
TEST(DesignDocClone, APreviewIsAReducedCopyWithItsOwnTemporaries)
{
    // Declared before the source, and so destroyed after it: the source's pattern still ends
    // within the host.
    CloneHost host;
    Source source;
    IPattern* s = source.pattern;
    CComPtr<IRawData> raw;
    ASSERT_EQ(s->GetRawData(&raw), S_OK);
    ASSERT_EQ(raw->SetWidthPixel(1000, TRUE), S_OK);
    ASSERT_EQ(raw->SetHeightPixel(600, TRUE), S_OK);
    ASSERT_EQ(s->SetNrOfPackages(2), S_OK);
    ASSERT_EQ(s->SetCurrentPackage(1), S_OK);
    ASSERT_EQ(s->SetBlendOpacity(40, FALSE), S_OK);
    ASSERT_EQ(s->SetMarkColor(0xFF00FF00u), S_OK);
    ASSERT_EQ(s->SetDisplayMode(DisplayMode_Overlay, FALSE), S_OK);

    CComPtr<IPattern> preview;
    // The arguments after the out pointer are the start of the region (3, 4), its size in the file
    // (200 x 100) and the size of the preview (50 x 25). The region reaches the header's clone
    // call as "preview 3 4 200 100", while the 50 x 25 becomes the size in the preview's raw data.
    ASSERT_EQ(s->CreatePreview(&preview, 3, 4, 200, 100, 50, 25), S_OK) << Why(s);
    ASSERT_TRUE(preview);
    EXPECT_EQ(NameOf(preview), host.scratch + "Preview0.lyr");
    EXPECT_EQ(CreationModeOf(preview), CreationMode_Preview);
    EXPECT_EQ(AccessOf(preview), PatternAccess_Create);
    // The last event of the making announces the preview valid.
    ASSERT_FALSE(host.host.observer->Calls().empty());
    EXPECT_EQ(host.host.observer->Calls().back().reason, ObserverEvent_PatternValidityChanged);
    EXPECT_EQ(host.host.observer->Calls().back().size, 1);

    // These start with values other than the expected ones, so a getter that returned S_OK without
    // writing its result would fail the comparison below.
    USHORT packages = 0, current = 0, opacity = 0;
    UINT markColor = 0;
    _EDisplayMode displayMode = DisplayMode_Normal;
    EXPECT_EQ(preview->GetNrOfPackages(&packages), S_OK);
    EXPECT_EQ(preview->GetCurrentPackage(&current), S_OK);
    EXPECT_EQ(preview->GetBlendOpacity(&opacity), S_OK);
    EXPECT_EQ(preview->GetMarkColor(&markColor), S_OK);
    EXPECT_EQ(preview->GetDisplayMode(&displayMode), S_OK);
    EXPECT_EQ(packages, 2);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(opacity, 40);
    EXPECT_EQ(markColor, 0xFF00FF00u);
    EXPECT_EQ(displayMode, DisplayMode_Overlay);
    CComPtr<IRawData> previewRaw;
    ASSERT_EQ(preview->GetRawData(&previewRaw), S_OK);
    UINT width = 0, height = 0;
    previewRaw->GetWidthPixel(&width);
    previewRaw->GetHeightPixel(&height);
    EXPECT_EQ(width, 50u);
    EXPECT_EQ(height, 25u);
    // The preview has a raw data object of its own. With a shared one, its 50 x 25 would replace
    // the 1000 x 600 of the source.
    EXPECT_NE(previewRaw.p, raw.p);

    // The header zooms the region by its width along x and its height along y; the colour
    // info's clone belongs to the preview and takes the source's mode.
    EXPECT_EQ(source.header->cloneCalls, std::vector<std::string>{"preview 3 4 200 100"});
    EXPECT_EQ(source.header->clonedFor, preview.p);
    ASSERT_EQ(source.colorInfo->clones.size(), 1u);
    // Being bound to the preview matters as much as being a clone: a colour info still tied to the
    // source would act for the wrong pattern.
    EXPECT_EQ(source.colorInfo->clones[0]->boundTo, preview.p);
    EXPECT_EQ(source.colorInfo->clones[0]->mode, 0x21);
    CComPtr<IColorInfo> previewColorInfo;
    CComPtr<IImageModelContainerHeader> previewHeader;
    EXPECT_EQ(preview->GetColorInfo(&previewColorInfo), S_OK);
    EXPECT_EQ(preview->GetImageModelContainerHeader(&previewHeader), S_OK);
    // A fake can have several interface bases at different addresses, so it is cast to the
    // interface the getter returns before the pointers are compared.
    EXPECT_EQ(previewColorInfo.p, static_cast<IColorInfo*>(source.colorInfo->clones[0].p));
    EXPECT_EQ(previewHeader.p, static_cast<IImageModelContainerHeader*>(source.header->clones[0].p));
    previewColorInfo.Release();
    previewHeader.Release();

    // The temporary and tag files are open, the main file is not.
    EXPECT_EQ(OpenArchivers(preview), (std::vector<bool>{false, true, true}));
    // The main file's archiver is the first of the three entries above and is closed, so nothing
    // may exist under the plain name either.
    EXPECT_FALSE(Exists(host.scratch + "Preview0.lyr"));

    CComPtr<IPattern> second;
    // The first preview is still alive here and holds Preview0, so the next one gets number 1.
    ASSERT_EQ(s->CreatePreview(&second, 0, 0, 10, 10, 10, 10), S_OK) << Why(s);
    EXPECT_EQ(NameOf(second), host.scratch + "Preview1.lyr");
    EndPattern(second);
    EndPattern(preview);
}

// A name counts as free once its old files can be removed. Number 0 has three leftovers that go,
// so it is used; number 1 has a file that cannot be removed, so the search moves on and the second
// preview becomes number 2.
TEST(DesignDocClone, APreviewRemovesStaleFilesAndPassesOverNamesHeldElsewhere)
{
    CloneHost host;
    Source source;
    const std::string stale = host.scratch + "Preview0.lyr";
    for (const char* suffix : {"", ".tmp", ".tag"})
        WriteFile(stale + suffix, "stale");
    // Another preview holds the tag file of the next name.
    const std::string held = host.scratch + "Preview1.lyr.tag";
    WriteFile(held, "held");
    // The handle shares reading but not deletion, so Windows refuses to delete the tag file for as
    // long as it is open. This is what makes the name Preview1 unavailable, and why the handle is
    // closed only after the second preview has been made.
    HANDLE holder = CreateFile(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    CComPtr<IPattern> first;
    ASSERT_EQ(source.pattern->CreatePreview(&first, 0, 0, 8, 8, 4, 4), S_OK) << Why(source.pattern);
    EXPECT_EQ(NameOf(first), stale);
    EXPECT_FALSE(Exists(stale));
    // The old files held the five bytes "stale". A length of 0 shows that the preview started with
    // new files and did not open the leftovers.
    EXPECT_EQ(Archiver(first, &IPattern::GetTmpArchiver)->GetLength(), 0u);
    EXPECT_EQ(Archiver(first, &IPattern::GetTagArchiver)->GetLength(), 0u);

    CComPtr<IPattern> second;
    ASSERT_EQ(source.pattern->CreatePreview(&second, 0, 0, 8, 8, 4, 4), S_OK) << Why(source.pattern);
    EXPECT_EQ(NameOf(second), host.scratch + "Preview2.lyr");
    // Passing over a name must leave its files as they were, since they belong to whoever holds
    // them.
    EXPECT_EQ(ReadFile(held), "held");
    CloseHandle(holder);
    EndPattern(second);
    EndPattern(first);
}

// One call tries a thousand names at most. With Preview0 to Preview999 all blocked, the first call
// fails after number 999, and the second starts at 1000 and succeeds at once.
TEST(DesignDocClone, APreviewGivesUpWhenNoNameIsFree)
{
    CloneHost host;
    {
        // The inner block ends the source before the unload check at the end of the test; a
        // pattern that was still alive would keep that check from succeeding.
        Source source;
        // A thousand names whose files cannot be removed.
        for (int n = 0; n < 1000; ++n) {
            const std::string name = host.scratch + "Preview" + std::to_string(n) + ".lyr";
            WriteFile(name, "");
            // Windows does not delete a file that has the read-only attribute, so each of these
            // names stays taken.
            ASSERT_TRUE(SetFileAttributes(name.c_str(), FILE_ATTRIBUTE_READONLY)) << name;
        }
        // A start value that is not null shows that the failing call itself sets the out pointer
        // to null. It is a raw pointer because a CComPtr would try to release the made-up address.
        IPattern* made = reinterpret_cast<IPattern*>(1);
        EXPECT_EQ(source.pattern->CreatePreview(&made, 0, 0, 8, 8, 4, 4), E_FAIL);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(ErrorOf(source.pattern), 3);
        // The count goes on from where the search stopped.
        CComPtr<IPattern> preview;
        ASSERT_EQ(source.pattern->CreatePreview(&preview, 0, 0, 8, 8, 4, 4), S_OK) << Why(source.pattern);
        EXPECT_EQ(NameOf(preview), host.scratch + "Preview1000.lyr");
        EndPattern(preview);
    }
    // S_OK here means that no object of the module is left, so this also finds a reference leaked
    // by the failed call. It is polled because the last objects may go a little after EndPattern
    // has returned.
    EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

TEST(DesignDocClone, APreviewRefusesBadArgumentsBeforeMakingAnything)
{
    CloneHost host;
    Source source;
    IPattern* s = source.pattern;
    struct Case {
        bool nullOut;
        UINT widthInFile, heightInFile, widthPreview, heightPreview;
        int error;
    };
    // Each row has one bad argument and is otherwise valid, so the error belongs to that argument:
    // 7 for the missing out pointer, 6 for a zero in any of the four sizes. A start of 0, 0 is
    // accepted, as the last call of the test shows.
    for (const Case& c : {Case{true, 8, 8, 4, 4, 7}, Case{false, 0, 8, 4, 4, 6}, Case{false, 8, 0, 4, 4, 6},
                          Case{false, 8, 8, 0, 4, 6}, Case{false, 8, 8, 4, 0, 6}}) {
        IPattern* made = reinterpret_cast<IPattern*>(1);
        EXPECT_EQ(s->CreatePreview(c.nullOut ? nullptr : &made, 0, 0, c.widthInFile, c.heightInFile, c.widthPreview,
                                   c.heightPreview),
                  E_FAIL);
        EXPECT_EQ(ErrorOf(s), c.error);
        // With a null out pointer the call never saw the variable, which then still holds its
        // made-up start value.
        if (!c.nullOut) {
            EXPECT_EQ(made, nullptr);
        }
    }
    // A source without a header has nothing to preview.
    Source bare;
    // A second source is used for this, so that the first one keeps its header for the successful
    // preview at the end.
    ASSERT_EQ(bare.pattern->SetImageModelContainerHeader(nullptr), S_OK);
    CComPtr<IPattern> none;
    EXPECT_EQ(bare.pattern->CreatePreview(&none, 0, 0, 8, 8, 4, 4), E_FAIL);
    EXPECT_EQ(ErrorOf(bare.pattern), 7);
    EXPECT_TRUE(source.header->cloneCalls.empty());
    EXPECT_TRUE(source.colorInfo->clones.empty());
    // No refused call used up a name.
    CComPtr<IPattern> preview;
    ASSERT_EQ(s->CreatePreview(&preview, 0, 0, 8, 8, 4, 4), S_OK) << Why(s);
    EXPECT_EQ(NameOf(preview), host.scratch + "Preview0.lyr");
    EndPattern(preview);
}

TEST(DesignDocClone, AFailingPreviewIsEndedWithWhatItHeld)
{
    CloneHost host;
    {
        Source source;
        // The number the fake header reports when it is asked to clone. It has to arrive unchanged
        // as the error of the source pattern, because the caller gets no preview it could ask.
        source.header->cloneFails = 4711;
        IPattern* made = reinterpret_cast<IPattern*>(1);
        EXPECT_EQ(source.pattern->CreatePreview(&made, 0, 0, 8, 8, 4, 4), E_FAIL);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(ErrorOf(source.pattern), 4711);
        // The colour info it had been given was ended with it.
        ASSERT_EQ(source.colorInfo->clones.size(), 1u);
        // The header failed, yet a colour info clone exists, so the colour info is cloned first
        // and has to be undone. Both counters are exactly 1: a 0 would mean that it was left
        // behind, a 2 that it was ended twice.
        EXPECT_EQ(source.colorInfo->clones[0]->destroys, 1);
        EXPECT_EQ(source.colorInfo->clones[0]->finalDestroys, 1);
        EXPECT_FALSE(Exists(host.scratch + "Preview0.lyr.tmp"));
        EXPECT_FALSE(Exists(host.scratch + "Preview0.lyr.tag"));
    }
    // Nothing of the preview is left alive.
    EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

// Three ways to a name. A different name is taken as requested, and no name gives the next preview
// name in the scratch folder. A request that equals the source's name apart from case gives a side
// name: "c:\D\design.LYR" against "C:\d\Design.lyr" becomes "c:\D\~$design.LYR", in the spelling
// of the request.
TEST(DesignDocClone, ACloneIsNamedAfterTheRequestAndTheSourcesName)
{
    CloneHost host;
    struct Case {
        const char* requested;
        std::string expected;
        bool overwrite;
    };
    const std::string side = "c:\\D\\~$design.LYR";
    // Written beforehand so that its absence at the end proves a removal: CloneWithoutModels opens
    // no file of its own, so nothing else would change it.
    WriteFile(side, "old side file");
    for (const Case& c : {Case{"C:\\d\\Other.lyr", "C:\\d\\Other.lyr", false},
                          Case{nullptr, host.scratch + "Preview0.lyr", false},
                          Case{"c:\\D\\design.LYR", side, true}}) {
        SCOPED_TRACE(c.expected);
        // A new source for each case, so that an overwrite flag set by one case cannot show up in
        // the next.
        Source source(CLSID_PatternInAnySTA, "C:\\d\\Design.lyr");
        CComPtr<IPattern> clone;
        ASSERT_EQ(source.pattern->CloneWithoutModels(&clone, nullptr, c.requested ? Bstr(c.requested) : COmbraBSTR(), 0),
                  S_OK)
            << Why(source.pattern);
        EXPECT_EQ(NameOf(clone), c.expected);
        char overwrite = 0;
        COmbraBSTR destination;
        // The flag and the destination are read from the source and not from the clone: the source
        // is the one that remembers that its own file is to be replaced by the side file.
        ASSERT_EQ(source.pattern->GetOverwriteFlag(&overwrite, &destination), S_OK);
        EXPECT_EQ(overwrite != 0, c.overwrite);
        if (c.overwrite) {
            EXPECT_EQ(Utf8(destination), side);
        }
        EndPattern(clone);
    }
    // The side name was made afresh.
    EXPECT_FALSE(Exists(side));

    // A Pattern counts its own preview names, and a source without a name is never the one
    // requested without a name.
    Source inApartment(CLSID_Pattern);
    // Preview0 was already given out above, to the case without a requested name. It comes again
    // here because that source was of the class CLSID_PatternInAnySTA, whose count is separate.
    for (const char* expected : {"Preview0.lyr", "Preview1.lyr"}) {
        CComPtr<IPattern> clone;
        ASSERT_EQ(inApartment.pattern->CloneWithoutModels(&clone, nullptr, nullptr, 0), S_OK)
            << Why(inApartment.pattern);
        EXPECT_EQ(NameOf(clone), host.scratch + expected);
        EndPattern(clone);
    }
    // Starts at 1 so that the 0 expected below must have been written by the getter.
    char overwrite = 1;
    COmbraBSTR destination;
    ASSERT_EQ(inApartment.pattern->GetOverwriteFlag(&overwrite, &destination), S_OK);
    EXPECT_EQ(overwrite, 0);
}

// Runs twice, because the raw data has two sources: an object passed by the caller is used as it
// is, and without one the clone gets a copy of the source's. The rest of the clone has to be the
// same in both rounds.
TEST(DesignDocClone, CloneWithoutModelsCopiesTheDescriptionAlone)
{
    CloneHost host;
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "given raw data" : "copied raw data");
        Source source(CLSID_PatternInAnySTA, "C:\\d\\a.lyr");
        IPattern* s = source.pattern;
        CComPtr<IRawData> sourceRaw;
        ASSERT_EQ(s->GetRawData(&sourceRaw), S_OK);
        // Replaces the width of 1000 that Source had set, so the 321 found in the clone shows that
        // the raw data was copied in its present state.
        ASSERT_EQ(sourceRaw->SetWidthPixel(321, TRUE), S_OK);
        ASSERT_EQ(s->SetNrOfPackages(3), S_OK);
        ASSERT_EQ(s->SetBlendOpacity(10, FALSE), S_OK);
        ASSERT_EQ(s->SetDisplayMode(DisplayMode_Overlay, FALSE), S_OK);
        CComPtr<IComments> comments;
        ASSERT_EQ(comments.CoCreateInstance(CLSID_Comments, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        ASSERT_EQ(comments->SetOrder(Bstr("A-17")), S_OK);
        ASSERT_EQ(s->SetComments(comments), S_OK);
        comments.Release();
        CComPtr<IRawData> ownRaw;
        if (given) {
            ASSERT_EQ(ownRaw.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER), S_OK);
            ASSERT_EQ(ownRaw->SetWidthPixel(77, TRUE), S_OK);
        }

        CComPtr<IPattern> clone;
        // The last argument, the write-directly flag, is 1 here, and still none of the three files
        // is opened or created. The flag alone makes no file.
        ASSERT_EQ(s->CloneWithoutModels(&clone, ownRaw, Bstr("C:\\d\\b.lyr"), 1), S_OK) << Why(s);
        EXPECT_EQ(CreationModeOf(clone), CreationMode_Clone);
        EXPECT_EQ(AccessOf(clone), PatternAccess_ReadWrite);
        CComPtr<IRawData> cloneRaw;
        ASSERT_EQ(clone->GetRawData(&cloneRaw), S_OK);
        if (given) {
            EXPECT_EQ(cloneRaw.p, ownRaw.p);
        } else {
            EXPECT_NE(cloneRaw.p, sourceRaw.p);
            EXPECT_EQ(WidthOf(clone), 321u);
        }
        // No colour info, header, overview, packages or files.
        CComPtr<IColorInfo> colorInfo;
        CComPtr<IImageModelContainerHeader> header;
        CComPtr<IOverview> overview;
        USHORT packages = 9, opacity = 0;
        _EDisplayMode displayMode = DisplayMode_Normal;
        EXPECT_EQ(clone->GetColorInfo(&colorInfo), S_OK);
        EXPECT_EQ(clone->GetImageModelContainerHeader(&header), S_OK);
        EXPECT_EQ(clone->GetOverview(&overview), S_OK);
        EXPECT_EQ(clone->GetNrOfPackages(&packages), S_OK);
        EXPECT_FALSE(colorInfo);
        EXPECT_FALSE(header);
        EXPECT_FALSE(overview);
        // The source has 3 packages, but the clone has no header to hold any, so its count is 0.
        // The variable starts at 9 to show that the 0 was written.
        EXPECT_EQ(packages, 0);
        EXPECT_EQ(OpenArchivers(clone), (std::vector<bool>{false, false, false}));
        for (const char* file : {"C:\\d\\b.lyr", "C:\\d\\b.lyr.tmp", "C:\\d\\b.lyr.tag"})
            EXPECT_FALSE(Exists(file)) << file;
        EXPECT_TRUE(source.colorInfo->clones.empty());
        EXPECT_TRUE(source.header->cloneCalls.empty());
        // The fake's priority stays where it was, whereas CloneWithEmptyModels raises it to high.
        // A clone that does not use the header must not touch it.
        EXPECT_EQ(source.header->priority, PriorityLevel_Medium);
        // The display state and new comments with the source's texts.
        EXPECT_EQ(clone->GetBlendOpacity(&opacity), S_OK);
        EXPECT_EQ(clone->GetDisplayMode(&displayMode), S_OK);
        EXPECT_EQ(opacity, 10);
        EXPECT_EQ(displayMode, DisplayMode_Overlay);
        CComPtr<IComments> cloneComments;
        CComPtr<IComments> sourceComments;
        ASSERT_EQ(clone->GetComments(&cloneComments), S_OK);
        ASSERT_EQ(s->GetComments(&sourceComments), S_OK);
        ASSERT_TRUE(cloneComments);
        // Separate objects with equal texts: a later change to the comments of one pattern does
        // not reach the other.
        EXPECT_NE(cloneComments.p, sourceComments.p);
        COmbraBSTR order;
        EXPECT_EQ(cloneComments->GetOrder(&order), S_OK);
        EXPECT_EQ(Utf8(order), "A-17");
        cloneComments.Release();
        cloneRaw.Release();
        EndPattern(clone);
    }
}

// Unlike CloneWithoutModels, this clone gets a colour info, a header, an overview and open files,
// and so it is a complete design whose models are still empty.
TEST(DesignDocClone, CloneWithEmptyModelsMakesANewFileSet)
{
    CloneHost host;
    Source source(CLSID_PatternInAnySTA, "C:\\d\\a.lyr");
    IPattern* s = source.pattern;
    ASSERT_EQ(s->SetNrOfPackages(3), S_OK);
    // Drops the events of setting up the source, so that the count of drop events below covers the
    // making of the clone alone.
    host.host.observer->ClearCalls();

    CComPtr<IPattern> clone;
    // The 7 and the 1 after the name are handed on to the header in that order, which the fake
    // records as "empty 7 1".
    ASSERT_EQ(s->CloneWithEmptyModels(&clone, nullptr, Bstr("C:\\d\\b.lyr"), 7, 1), S_OK) << Why(s);
    EXPECT_EQ(NameOf(clone), "C:\\d\\b.lyr");
    EXPECT_EQ(CreationModeOf(clone), CreationMode_Clone);
    EXPECT_EQ(AccessOf(clone), PatternAccess_ReadWrite);
    // The source's header goes up in memory priority and clones itself for the clone.
    EXPECT_EQ(source.header->priority, PriorityLevel_High);
    EXPECT_EQ(source.header->cloneCalls, std::vector<std::string>{"empty 7 1"});
    EXPECT_EQ(source.header->clonedFor, clone.p);
    ASSERT_EQ(source.colorInfo->clones.size(), 1u);
    EXPECT_EQ(source.colorInfo->clones[0]->boundTo, clone.p);
    CComPtr<IColorInfo> colorInfo;
    CComPtr<IImageModelContainerHeader> header;
    CComPtr<IOverview> overview;
    USHORT packages = 0;
    EXPECT_EQ(clone->GetColorInfo(&colorInfo), S_OK);
    EXPECT_EQ(clone->GetImageModelContainerHeader(&header), S_OK);
    EXPECT_EQ(clone->GetOverview(&overview), S_OK);
    EXPECT_EQ(clone->GetNrOfPackages(&packages), S_OK);
    EXPECT_EQ(colorInfo.p, static_cast<IColorInfo*>(source.colorInfo->clones[0].p));
    EXPECT_EQ(header.p, static_cast<IImageModelContainerHeader*>(source.header->clones[0].p));
    EXPECT_TRUE(overview);
    EXPECT_EQ(packages, 3);
    colorInfo.Release();
    header.Release();
    overview.Release();
    // The clone was told its drop, as a raw data change tells it.
    int drops = 0;
    // Exactly one such event is expected: with none, observers would not learn the clone's drop,
    // and with two they would handle it twice.
    for (const FakeObserver::Call& call : host.host.observer->Calls())
        if (call.op == FakeObserver::Op::Inform && call.reason == ObserverEvent_DropChanged && call.size == 16)
            ++drops;
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(OpenArchivers(clone), (std::vector<bool>{true, true, true}));
    EndPattern(clone);
    // Its main file stays once the clone has gone (in its own apartment).
    EXPECT_TRUE(patterntest::WaitUntil([] { return Exists("C:\\d\\b.lyr"); }));
}

// Whatever is derived from a preview is temporary too. The clone keeps only the file name of the
// request, so "C:\d\x.lyr" becomes x.lyr in the scratch folder, and its main file is deleted at
// the end, where the clone of an ordinary pattern leaves its file in place.
TEST(DesignDocClone, ACloneOfAPreviewLivesInScratchAndTakesItsMainFileAlong)
{
    CloneHost host;
    const std::string name = host.scratch + "x.lyr";
    {
        Source source;
        CComPtr<IPattern> preview;
        ASSERT_EQ(source.pattern->CreatePreview(&preview, 0, 0, 8, 8, 4, 4), S_OK) << Why(source.pattern);
        CComPtr<IPattern> clone;
        // This works because the preview has a colour info and a header of its own, cloned from
        // the source's fakes, and CloneWithEmptyModels requires both.
        ASSERT_EQ(preview->CloneWithEmptyModels(&clone, nullptr, Bstr("C:\\d\\x.lyr"), -1, 0), S_OK) << Why(preview);
        EXPECT_EQ(NameOf(clone), name);
        EXPECT_EQ(OpenArchivers(clone), (std::vector<bool>{true, true, true}));
        EndPattern(clone);
        EndPattern(preview);
    }
    // Once every pattern has gone, the clone's main file has gone with it.
    EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists("C:\\d\\x.lyr"));
}

TEST(DesignDocClone, CloneWithEmptyModelsNeedsTheSourcesHeaderAndColourInfo)
{
    CloneHost host;
    // Each round takes away one of the two and keeps the other, so the refusal with error 7 is due
    // to the missing one alone.
    for (bool withoutHeader : {true, false}) {
        Source source(CLSID_PatternInAnySTA, "C:\\d\\a.lyr");
        if (withoutHeader) {
            ASSERT_EQ(source.pattern->SetImageModelContainerHeader(nullptr), S_OK);
        } else {
            ASSERT_EQ(source.pattern->SetColorInfo(nullptr), S_OK);
        }
        IPattern* made = reinterpret_cast<IPattern*>(1);
        EXPECT_EQ(source.pattern->CloneWithEmptyModels(&made, nullptr, Bstr("C:\\d\\b.lyr"), -1, 0), E_FAIL);
        EXPECT_EQ(ErrorOf(source.pattern), 7);
        EXPECT_EQ(made, nullptr);
        // Refused before the source was changed.
        EXPECT_EQ(source.header->priority, PriorityLevel_Medium);
    }
}

// The failure comes in the middle: the header's priority has been raised and the temporary file
// made when the colour info refuses to clone. The clean-up has to tell the files of this clone
// from those that were there before.
TEST(DesignDocClone, AFailingCloneIsEndedAndRemovesOnlyTheFilesItMade)
{
    CloneHost host;
    // The tag file of a design of the requested name, with changes of its own.
    WriteFile("C:\\d\\b.lyr.tag", "keep");
    {
        Source source(CLSID_PatternInAnySTA, "C:\\d\\a.lyr");
        source.colorInfo->cloneFails = 4242;
        IPattern* made = reinterpret_cast<IPattern*>(1);
        EXPECT_EQ(source.pattern->CloneWithEmptyModels(&made, nullptr, Bstr("C:\\d\\b.lyr"), -1, 0), E_FAIL);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(ErrorOf(source.pattern), 4242);
        // The failure text carries the requested name, so a message can say which design could not
        // be made.
        EXPECT_EQ(FailureTextOf(source.pattern), "C:\\d\\b.lyr");
        // The temporary file it had made is gone; the other files are as they were.
        EXPECT_FALSE(Exists("C:\\d\\b.lyr.tmp"));
        EXPECT_FALSE(Exists("C:\\d\\b.lyr"));
        // The old tag file shares its name with the one this clone would have used. Deleting or
        // emptying it would lose the changes of a design that has nothing to do with the failed
        // call.
        EXPECT_EQ(ReadFile("C:\\d\\b.lyr.tag"), "keep");
        // What the source went through stays.
        EXPECT_EQ(source.header->priority, PriorityLevel_High);
    }
    EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

}  // namespace clonetest
