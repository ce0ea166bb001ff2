// The framework pattern file filter (.g08, .d08, .d16), driven as the host drives it over the
// FakePatternProxy, with the framework's own modules reading the source pattern: golden files of
// testing/designfiles' TaggedFixture, the screens, colourways and lines the target gets, the
// screen value tables against the test's own computation, and malformed files, which are refused
// in ReadImportHeader before the proxy has seen a call and leave nothing beside the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "Includes/PatternItf.h"
#include "Includes/QuickMaskMgrItf.h"
#include "Includes/RepeaterItf.h"
#include "PlugIns/Import/ImportKit/ImportFilter8000.h"
#include "PlugIns/Import/ImportKit/tests/Goldens8000.h"
#include "testing/designfiles/SepFixture.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/import/ImportTestHost.h"
#include "platform/win32/File.h"

namespace importkit_8000_test {

using namespace import_testing;
using namespace import_goldens;

// An import scope with the modules a framework pattern reads its file with, and the pattern's
// outside neighbours (repeater, quick-mask manager) as fakes.
class FrameworkScope : public ImportScope {
public:
    // An argument of false passes straight to the base scope, so a test can run without the base's
    // settings while still having the pattern modules and the fakes.
    explicit FrameworkScope(bool withSettings = true) : ImportScope(withSettings)
    {
        // The loop uses EXPECT because gtest's fatal assertions cannot be used in a constructor.
        // Each module that fails is named with the loader's text, and the remaining ones are still
        // tried.
        for (const char* server : {TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
                                   TARVO_SHAPELIST_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER,
                                   TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER, TARVO_MASKDRAW_SERVER,
                                   TARVO_COORD_SERVER, TARVO_LINEWORKS_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
        // The fakes stand in as class objects under the real class ids, so whatever creates a
        // repeater or a quick-mask manager by CLSID while the scope lives gets the fake.
        repeaters = Make<FakeRepeater>();
        quickMaskMgrs = Make<FakeQuickMaskMgr>();
        EXPECT_EQ(repeaters->Register(CLSID_Repeater), S_OK);
        EXPECT_EQ(quickMaskMgrs->Register(CLSID_QuickMaskMgr), S_OK);
    }
    // A derived destructor body runs before its members and its base are destroyed, so both
    // classes are withdrawn while the base scope's set-up is still in place.
    ~FrameworkScope()
    {
        repeaters->Revoke();
        quickMaskMgrs->Revoke();
    }

    CComPtr<FakeClassObject<FakeRepeater>> repeaters;
    CComPtr<FakeClassObject<FakeQuickMaskMgr>> quickMaskMgrs;

private:
    // CreateInstance hands out an ATL object with a reference count of zero. The CComPtr built on
    // return takes the first reference and so becomes the owner; the raw pointer must not be
    // released separately.
    template <class Made>
    static CComPtr<FakeClassObject<Made>> Make()
    {
        CComObject<FakeClassObject<Made>>* object = nullptr;
        EXPECT_EQ(CComObject<FakeClassObject<Made>>::CreateInstance(&object), S_OK);
        return CComPtr<FakeClassObject<Made>>(object);
    }
};

// What one run of the sequence left behind. Steps that were not reached leave their fields at the
// defaults, and the error record is filled only when a step after the filter's creation fails.
struct Imported {
    std::string failedStep;  // empty when every step succeeded
    Record record;
    std::map<short, std::vector<std::vector<uint8_t>>> lines;  // per screen asked
    // These are not keyed by screen: if several screens were asked for, their lines would follow
    // each other here in the order of the requests.
    std::vector<std::vector<uint32_t>> wideLines;              // lines of 4-byte pixels
    std::vector<uint32_t> overview;
    unsigned int width = 0, height = 0;
    _EColorMode mode = ColorMode_None;
    // The number of proxy calls once ReadImportHeader has returned, whether it succeeded or not.
    // Zero means that the target was untouched up to then.
    size_t callsAtHeader = 0;
};

// The host's sequence; lines are asked for each screen of `screens` in turn, line by line.
Imported Import(FrameworkScope& scope, const std::string& name, const std::vector<uint8_t>& bytes,
                const std::vector<short>& screens = {1}, bool combine = false, int32_t offset = 0, int pixelBytes = 1)
{
    // Tests reuse a name for several contents, so the bytes are written anew on every call, ahead
    // of the filter that will read them.
    WriteDesignFile(name, bytes);
    CComPtr<IOmbraCreate> filter = MakeImportFilter(name, 0, 0, combine, offset);
    Imported result;
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    // Both faces are needed below. A missing inner filter means that none was chosen for the
    // extension, and it is reported as a failed creation with the record left at its defaults.
    if (!inner || !ombra) {
        result.failedStep = "Create";
        return result;
    }
    // The registrar object only stands in for a pattern. The cast holds as long as nobody calls an
    // IPattern method through the pointer, which is why this works with the proxy double and not
    // with a real proxy.
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    scope.proxy->calls.clear();
    // The record is read while the filter is still alive, since it is fetched through the
    // component, which the local pointers release when Import returns.
    auto fail = [&](const char* step) {
        result.failedStep = step;
        result.record = RecordOf(filter);
        return result;
    };
    const HRESULT header = inner->ReadImportHeader();
    // Taken before the result is examined, so that a refused file also shows whether its header
    // read reached the proxy.
    result.callsAtHeader = scope.proxy->calls.size();
    if (FAILED(header))
        return fail("ReadImportHeader");
    inner->GetWidthPixel(&result.width);
    inner->GetHeightPixel(&result.height);
    inner->GetColorMode(&result.mode);
    // The filter allocates the overview and the caller frees it with CoTaskMemFree, so it is
    // copied first. A failure or a null pointer is no failed step and only leaves the overview
    // empty. The product is computed as size_t to keep it from wrapping in 32 bits.
    unsigned int ow = 0, oh = 0;
    unsigned int* view = nullptr;
    if (SUCCEEDED(inner->GetTrcOverview(&ow, &oh, &view)) && view) {
        result.overview.assign(view, view + size_t{ow} * oh);
        CoTaskMemFree(view);
    }
    // This step sends the screens and colours to the target through the proxy; lines are asked for
    // only after it has succeeded.
    if (FAILED(inner->PreImportLines()))
        return fail("PreImportLines");
    // The import runs along the width: each x is one line holding `height` pixels. A design 4 wide
    // and 6 high is thus read as 4 lines of 6 pixels.
    for (unsigned int x = 0; x < result.width; ++x) {
        // All the screens are asked for line x before line x + 1 begins, so a list such as {1, 2,
        // 1, 2} makes the filter switch screens on each request instead of finishing one screen
        // first.
        for (short screen : screens) {
            CComPtr<ILineData> line = MakeLine(pixelBytes, result.height);
            // A known value, so that a line left alone shows.
            for (unsigned int y = 0; y < result.height; ++y)
                line->SetPixel(y, 0x5A);
            if (FAILED(inner->ImportLine(x, line, 0, 0, screen)))
                return fail("ImportLine");
            // The pixels are read after uncompressing, so the comparison does not depend on the
            // form in which the filter left the line.
            line->Uncompress();
            if (pixelBytes == 4)
                result.wideLines.push_back(PixelsOf<uint32_t>(line));
            else
                result.lines[screen].push_back(PixelsOf<uint8_t>(line));
        }
    }
    // The proxy keeps its calls after this, until the next Import on the same scope clears them.
    // Tests must look at them before importing again.
    inner->PostImportLines();
    return result;
}

std::vector<std::string> NamesOf(const FakePatternProxy& proxy)
{
    std::vector<std::string> names;
    for (const auto& call : proxy.calls)
        names.push_back(call.method);
    return names;
}

// Gives 0 for a method that was not called, so tests can also assert that a call is absent.
size_t CountOf(const FakePatternProxy& proxy, const std::string& method)
{
    // The names are held in a local because begin and end must come from the same vector; two
    // calls of NamesOf would give iterators into two different temporaries.
    const std::vector<std::string> names = NamesOf(proxy);
    return static_cast<size_t>(std::count(names.begin(), names.end(), method));
}

// The files of a folder of the data root.
std::set<std::string> FilesIn(const std::string& windowsFolder)
{
    std::set<std::string> names;
    // HostOf maps a file path, so a made-up file name is appended and then taken off again with
    // parent_path. That file need not exist, but the folder must, as the iterator throws
    // otherwise. The set makes the result independent of the directory's order.
    for (const auto& entry : std::filesystem::directory_iterator(HostOf(windowsFolder + "\\x").parent_path()))
        names.insert(entry.path().filename().string());
    return names;
}

// ---- defined colours ----------------------------------------------------------------------------

TEST(ImportFilter8000, DefinedColourFilesOfEveryFormGiveTheTablesOfTheirScreens)
{
    FrameworkScope scope;
    // Every case has a file name of its own, because the check at the end of the test expects all
    // seven sources side by side in the folder.
    const struct {
        const char* name;
        const char* extension;
        bool big;
        int16_t rowSub;
    } cases[] = {{"C:\\IMPORT\\D.D08", ".D08", false, 0},
                 {"C:\\IMPORT\\MM.D08", ".D08", true, 0},
                 {"C:\\IMPORT\\C.D08", ".D08", false, 10},
                 {"C:\\IMPORT\\WM.D16", ".D16", true, 0},
                 {"C:\\IMPORT\\WI.D16", ".D16", false, 0},
                 {"C:\\IMPORT\\CM.D16", ".D16", true, 10},
                 {"C:\\IMPORT\\CI.D16", ".D16", false, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TaggedFixture f = D08Fixture(c.extension, c.big, c.rowSub);
        // Each of the 4 lines is asked for twice per screen, alternating between the two, which
        // gives 8 entries per screen. The second pass must give the same pixels as the first.
        const Imported got = Import(scope, c.name, f.Bytes(), {1, 2, 1, 2});
        ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
        EXPECT_EQ(got.callsAtHeader, 0u);
        EXPECT_EQ(got.width, 4u);
        EXPECT_EQ(got.height, 6u);
        EXPECT_EQ(got.mode, ColorMode_DefinedColor);
        for (short screen : {1, 2}) {
            const std::vector<uint8_t> table = ExpectedTable(f, static_cast<size_t>(screen));
            // An ASSERT, since the loop below indexes the lines up to 7.
            ASSERT_EQ(got.lines.at(screen).size(), 8u);
            for (size_t i = 0; i < 8; ++i) {
                const size_t x = i / 2;
                std::vector<uint8_t> want;
                // Only the low 14 bits of a stored value pick the table entry. A stored 0x4001,
                // for example, is looked up as 1, so the two top bits must not reach the index.
                for (uint16_t v : f.rows[x])
                    want.push_back(table[v & 0x3FFF]);
                EXPECT_EQ(got.lines.at(screen)[i], want) << "line " << x << " screen " << screen;
            }
        }
    }
    // Nothing was made beside the sources.
    EXPECT_EQ(FilesIn("C:\\IMPORT"), (std::set<std::string>{"D.D08", "MM.D08", "C.D08", "WM.D16", "WI.D16", "CM.D16", "CI.D16"}));
}

// The files of the temporary folder.
std::set<std::string> TemporaryFiles()
{
    char folder[MAX_PATH] = {};
    GetTempPath(MAX_PATH, folder);
    std::set<std::string> names;
    // With an error code, a temporary folder that cannot be opened gives an empty set instead of
    // an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(win32::ToHostPath(folder).path, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Follows one plain import through the proxy's call list: names first, then counts per method,
// then the order in which the second colourway is built.
TEST(ImportFilter8000, ScreensColourwaysAndCommentsReachTheTarget)
{
    FrameworkScope scope;
    const TaggedFixture f = D08Fixture();
    // A snapshot from before the import, so that files which were already there do not count. The
    // filter is a local of Import and has been released by the time the folder is listed again.
    const std::set<std::string> temporary = TemporaryFiles();
    const Imported got = Import(scope, "C:\\IMPORT\\D.D08", f.Bytes());
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    // The scratch files of the source pattern went with the filter.
    EXPECT_EQ(TemporaryFiles(), temporary);
    const FakePatternProxy& proxy = *scope.proxy;
    // The call that names a colourway and the call that adds one go into one list in call order.
    // The expected FIRST and SECOND therefore show that colourway 0 is named before colourway 1 is
    // added.
    std::vector<std::string> screenNames, colourways;
    for (const auto& call : proxy.calls) {
        if (call.method == "SetScreenName" || call.method == "SetNameOfColorway" || call.method == "AddColorway")
            (call.method == "SetScreenName" ? screenNames : colourways).push_back(call.text);
    }
    EXPECT_EQ(screenNames, (std::vector<std::string>{"RED", "BLUE"}));
    EXPECT_EQ(colourways, (std::vector<std::string>{"FIRST", "SECOND"}));
    // Each screen gets its output values for all three devices.
    EXPECT_EQ(CountOf(proxy, "SetRasterParameter"), 6u);
    EXPECT_EQ(CountOf(proxy, "SetRemarks"), 1u);
    EXPECT_EQ(proxy.CallsOf("SetRemarks")[0].text, "tail!");
    EXPECT_EQ(CountOf(proxy, "SetSequence"), 2u);
    EXPECT_EQ(got.overview.size(), 150u * 150u);
    // A bilevel screen sends a graph of two points.
    for (const auto& graph : proxy.CallsOf("SetRasterGraph")) {
        // The first argument is the screen, and only screen 1 is checked here. Graphs of other
        // screens may have another number of points.
        if (graph.args.at(0) == 1) {
            EXPECT_EQ(graph.table.size(), 2u);
        }
    }

    // Colourway 1 gets its own colours and its blotch; colourway 0 is only named.
    bool copying = false;
    // Collecting starts at AddColorway, because SetColor calls made before it belong to colourway
    // 0. From there on each one must carry colourway 1 as its second argument.
    std::vector<std::vector<float>> secondColours;
    for (const auto& call : proxy.calls) {
        copying = copying || call.method == "AddColorway";
        if (copying && call.method == "SetColor") {
            EXPECT_EQ(call.args.at(1), 1) << "colourway of screen " << call.args.at(0);
            secondColours.push_back({call.xyz[0], call.xyz[1], call.xyz[2]});
        }
    }
    const TaggedColourwayFixture& second = f.colourways[1];
    ASSERT_EQ(secondColours.size(), 4u);  // screens 0, 1, 2 and the blotch
    // The fixture holds its colours on a scale a hundred times that of the proxy, so a stored 50
    // must arrive as 0.5. The tolerance covers the conversion to float.
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(secondColours[c][0], second.colours[c].x / 100.0, 1e-3) << c;
        EXPECT_NEAR(secondColours[c][2], second.colours[c].z / 100.0, 1e-3) << c;
    }
    // The blotch is the fourth colour sent and is compared with the fourth colour of the fixture's
    // colourway.
    EXPECT_NEAR(secondColours[3][1], second.colours[3].y / 100.0, 1e-3);
    ASSERT_EQ(proxy.CallsOf("SetBlotch").size(), 1u);
    EXPECT_EQ(proxy.CallsOf("SetBlotch")[0].args, (std::vector<long long>{1, 1}));
    // The current colourway is chosen anew at the end: another one, then the file's own.
    const std::vector<FakePatternProxy::Call> current = proxy.CallsOf("SetCurrentColorway");
    // The size is asserted first because both entries are indexed next.
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].args, (std::vector<long long>{1, 0}));
    EXPECT_EQ(current[1].args, (std::vector<long long>{0, 1}));
}

// Runs the same file as the plain import, but with the combine flag set and a screen offset of 2,
// and checks what must then be left out or redirected.
TEST(ImportFilter8000, CombinedImportsSendScreensToTheLastAndCopyNoColourway)
{
    FrameworkScope scope;
    const Imported got = Import(scope, "C:\\IMPORT\\D.D08", D08Fixture().Bytes(), {1}, true, 2);
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    EXPECT_EQ(CountOf(*scope.proxy, "AddColorway"), 0u);
    EXPECT_EQ(CountOf(*scope.proxy, "SetNameOfColorway"), 0u);
    // Every screen property goes to the last screen of the target.
    for (const char* method : {"SetScreenName", "SetDevice", "SetRasterParameter", "SetOutputHRes"}) {
        // Without this check the loop below would pass for a method that was not called at all.
        ASSERT_FALSE(scope.proxy->CallsOf(method).empty()) << method;
        for (const auto& call : scope.proxy->CallsOf(method))
            EXPECT_EQ(call.args.at(0), 0xFFFF) << method;
    }
    // A non-zero offset copies no comments and sets no end opacity.
    EXPECT_EQ(CountOf(*scope.proxy, "SetRemarks"), 0u);
    // One call remains, the opening one; a second would mean that the end opacity had been set
    // after all.
    EXPECT_EQ(CountOf(*scope.proxy, "SetPatternOpacity"), 1u);
}

// Screen -1 is a valid request: ImportLine succeeds but writes nothing, so all 6 pixels keep the
// 0x5A that Import put there beforehand.
TEST(ImportFilter8000, ScreenMinusOneLeavesTheLineAlone)
{
    FrameworkScope scope;
    const Imported got = Import(scope, "C:\\IMPORT\\D.D08", D08Fixture().Bytes(), {-1});
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    for (const auto& line : got.lines.at(-1))
        EXPECT_EQ(line, std::vector<uint8_t>(6, 0x5A));
}

// ---- grey ---------------------------------------------------------------------------------------

TEST(ImportFilter8000, GreyFilesMapThroughTheirHalftoneValues)
{
    FrameworkScope scope;
    const TaggedFixture f = G08Fixture();
    const Imported got = Import(scope, "C:\\IMPORT\\G.G08", f.Bytes());
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    EXPECT_EQ(got.mode, ColorMode_GreyShade);
    // Shades 0, 1, 2 give 0, 127, 255; every other value, 254 and 255 included, gives 0.
    const std::vector<std::vector<uint8_t>> want = {{0, 127, 255, 0, 0}, {0, 0, 0, 0, 127}, {255, 255, 255, 255, 255}};
    // Three lines of five pixels. The first runs through shades 0, 1 and 2 and then two values
    // outside them, which come out as 0; the last holds shade 2 throughout.
    EXPECT_EQ(got.lines.at(1), want);
}

// ---- true colour --------------------------------------------------------------------------------

TEST(ImportFilter8000, TrueColourLinesAreTakenOverAndNoScreenIsCopied)
{
    FrameworkScope scope;
    const TaggedFixture f = T32Fixture();
    // A pixel size of 4 bytes makes Import collect the lines in wideLines; `lines` stays empty.
    const Imported got = Import(scope, "C:\\IMPORT\\T.T32", f.Bytes(), {1}, false, 0, 4);
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    EXPECT_EQ(got.mode, ColorMode_TrueColor);
    ASSERT_EQ(got.wideLines.size(), 3u);
    for (size_t x = 0; x < 3; ++x) {
        std::vector<uint32_t> want;
        // The lowest byte of a stored value is dropped and the rest moves down, so 0x11223300 is
        // expected as 0x00112233.
        for (uint32_t stored : f.trueColourRows[x])
            want.push_back(stored >> 8);
        EXPECT_EQ(got.wideLines[x], want) << "line " << x;
    }
    // These counts concern the first import and must come before the second one, which clears the
    // proxy's calls.
    for (const char* none : {"SetScreenName", "AddScreen", "SetRasterParameter"})
        EXPECT_EQ(CountOf(*scope.proxy, none), 0u) << none;

    // The same extension with the fixture's other variant must be told apart by its content; only
    // the colour mode is compared here.
    const Imported xyz = Import(scope, "C:\\IMPORT\\X.T32", T32Fixture(true).Bytes(), {1}, false, 0, 4);
    EXPECT_EQ(xyz.mode, ColorMode_XYZColor);
}

// ---- bad input ----------------------------------------------------------------------------------

// An errors record for a filter made without its component.
class OwnerErrors : public ITDErrorImpl {
public:
    // Refuses every interface and clears the result, as COM asks of a failing QueryInterface. The
    // filter can therefore use this object only through the ITDError pointer it is given.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and no Release can
    // delete it. It must be declared before the filter, so that it is destroyed after it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Works on the filter class directly instead of through the component, because the count of table
// builds is read from the class itself.
TEST(ImportFilter8000, EachScreenTableIsBuiltOnce)
{
    FrameworkScope scope;
    WriteDesignFile("C:\\IMPORT\\D.D08", D08Fixture().Bytes());
    OwnerErrors errors;
    importkit::ImportOwner owner;
    owner.errors = &errors;
    // The file was written under an upper-case name and is opened here in lower case, so the test
    // also relies on file names being matched without regard to case.
    importkit::CImportFilter8000 filter(owner, "c:\\import\\d.d08");
    ASSERT_EQ(filter.ReadImportHeader(), S_OK);
    // The header is read without a proxy, but PreImportLines sends its calls through one, so the
    // proxy has to be set between the two.
    filter.SetProxy(scope.proxy);
    ASSERT_EQ(filter.PreImportLines(), S_OK);
    for (unsigned int x = 0; x < 4; ++x) {
        // 4 lines with 4 requests each make 16 calls that alternate between two screens. Keeping
        // only the latest table would force a rebuild at each switch and fail the count below.
        for (short screen : {1, 2, 1, 2}) {
            CComPtr<ILineData> line = MakeLine(1, 6);
            EXPECT_EQ(filter.ImportLine(x, line, 0, 0, screen), S_OK);
        }
    }
    EXPECT_EQ(filter.ScreenTableBuilds(), 2u);
    // A line beyond the design, or a screen the source does not hold, is refused.
    CComPtr<ILineData> line = MakeLine(1, 6);
    EXPECT_EQ(filter.ImportLine(4, line, 0, 0, 1), E_FAIL);
    EXPECT_EQ(filter.ImportLine(0, line, 0, 0, 3), E_FAIL);
    filter.SetProxy(nullptr);
}

// An empty name is no error for the header read: it succeeds with nothing opened, which is why no
// import scope or file is set up here.
TEST(ImportFilter8000, AnEmptyNameReadsNothing)
{
    OwnerErrors errors;
    importkit::ImportOwner owner;
    owner.errors = &errors;
    importkit::CImportFilter8000 filter(owner, "");
    EXPECT_EQ(filter.ReadImportHeader(), S_OK);
    // The values start at 1, so that the zeros expected below can only have been written by the
    // getters.
    unsigned int width = 1, height = 1;
    double resX = 1, drop = 1;
    EXPECT_EQ(filter.GetWidthPixel(&width), S_OK);
    EXPECT_EQ(filter.GetHeightPixel(&height), S_OK);
    EXPECT_EQ(filter.GetResX(&resX), S_OK);
    EXPECT_EQ(filter.GetDropMM(&drop), S_OK);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(resX, 0.0);
    EXPECT_EQ(drop, 0.0);
}

TEST(ImportFilter8000, MalformedFilesAreRefusedBeforeTheTargetSeesACall)
{
    FrameworkScope scope;
    TaggedFixture longLengths = D08Fixture();
    std::vector<uint8_t> flagged = longLengths.Bytes();
    // Build gives the same file together with the offsets of its records. The damage below is
    // placed through these offsets, so it follows the fixture if its layout changes.
    testing_support::TaggedPositions at;
    const std::vector<uint8_t> good = longLengths.Build(&at);
    // The raw data record stored with the 64-bit-length flag.
    flagged[at.designs[0] + 1] = static_cast<uint8_t>(flagged[at.designs[0] + 1] | 0x40);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 112);
    // Ends 40 bytes into the first design record. This case expects another error code than the
    // other cut files.
    std::vector<uint8_t> cutDesign(good.begin(), good.begin() + at.designs[0] + 40);
    std::vector<uint8_t> noRows = good;
    noRows.resize(at.rowTable);
    std::vector<uint8_t> badResolution = good;
    // A record's length is four bytes at offset 6, so its content begins at offset 10; the field
    // overwritten with 0.0 lies 94 bytes into that content.
    longLengths.PutF64(badResolution, at.designs[0] + 10 + 94, 0.0);
    std::vector<uint8_t> tooLong = good;
    // 1 << 30 is far beyond the end of the file yet still positive as a signed 32-bit value, so a
    // check for negative lengths alone would not catch it.
    longLengths.PutS32(tooLong, at.colour + 6, 1 << 30);
    // A negative expected code means that any positive error is accepted; the others must match
    // exactly.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    } cases[] = {{"no tagged file", {'x', 'y'}, 0x1023},
                 {"header only", headerOnly, 0x1023},
                 {"64-bit lengths", flagged, 0x1023},
                 {"design cut short", cutDesign, 0x1044},
                 {"no row table", noRows, 0x1023},
                 {"resolution 0", badResolution, 4102},
                 {"colour record beyond the end", tooLong, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases are written under one name, so the folder must hold exactly this file after
        // each of them.
        const Imported got = Import(scope, "C:\\IMPORT\\BAD.D08", c.bytes);
        EXPECT_EQ(got.failedStep, "ReadImportHeader");
        if (c.error >= 0)
            EXPECT_EQ(got.record.error, c.error) << got.record.text;
        else
            EXPECT_GT(got.record.error, 0);
        // Import returns right after a failed header and has cleared the list before it, so an
        // empty list shows that reading the header sent nothing.
        EXPECT_TRUE(scope.proxy->calls.empty());
        EXPECT_EQ(FilesIn("C:\\IMPORT"), (std::set<std::string>{"BAD.D08"}));
    }
}

// Every golden file cut at each record boundary (and inside each record header) is refused in
// ReadImportHeader; each record's length set beyond the end gives a recorded failure or a whole
// import, never a read out of bounds; nothing is made beside the source either way.
TEST(ImportFilter8000, CutAndOverlongRecordsAreRefusedCleanly)
{
    FrameworkScope scope;
    for (const TaggedFixture& f : {D08Fixture(), G08Fixture(), T32Fixture()}) {
        SCOPED_TRACE(f.extension);
        testing_support::TaggedPositions at;
        const std::vector<uint8_t> good = f.Build(&at);
        // Collects the offset of each record the fixture reports, both the lists and the single
        // ones, as the places to cut and to damage.
        std::vector<uint32_t> records = at.designs;
        for (const auto* list : {&at.screenInfos, &at.overlays, &at.parameters, &at.colourways})
            records.insert(records.end(), list->begin(), list->end());
        for (uint32_t one : {at.colour, at.screen, at.overview, at.moreDesign, at.rowTable}) {
            // An offset of 0 marks a record that this fixture does not have.
            if (one != 0)
                records.push_back(one);
        }
        const std::string name = std::string("C:\\IMPORT\\CUT") + f.extension;
        for (uint32_t record : records) {
            SCOPED_TRACE(record);
            // The first cut drops the record altogether; the second stops 5 bytes into its header,
            // just before the length field at offset 6.
            for (uint32_t cut : {record, record + 5}) {
                const Imported got = Import(scope, name, std::vector<uint8_t>(good.begin(), good.begin() + cut));
                EXPECT_EQ(got.failedStep, "ReadImportHeader");
                EXPECT_GT(got.record.error, 0);
                EXPECT_EQ(got.callsAtHeader, 0u);
            }
            std::vector<uint8_t> overlong = good;
            // The record claims to be as long as the whole file, so it must run past the end from
            // wherever it starts: in a file of 1000 bytes, one at offset 300 would reach beyond
            // 1300.
            f.PutS32(overlong, record + 6, static_cast<int32_t>(good.size()));
            // True colour lines need 4-byte pixels; the other two kinds use one byte per pixel.
            const Imported got = Import(scope, name, overlong, {1}, false, 0, f.extension == ".T32" ? 4 : 1);
            EXPECT_EQ(got.callsAtHeader, 0u);
            // Both outcomes are accepted, but a failure at any step must have left an error code
            // in the record.
            if (!got.failedStep.empty()) {
                EXPECT_GT(got.record.error, 0);
            }
        }
    }
    // Each fixture reuses a single name for all its damaged forms, so three files remain at the
    // end.
    EXPECT_EQ(FilesIn("C:\\IMPORT"), (std::set<std::string>{"CUT.D08", "CUT.G08", "CUT.T32"}));
}

}  // namespace importkit_8000_test
