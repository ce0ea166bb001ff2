// The eye dropper (every layer's value at a position, its colours and events) and the multiple
// protection or mark at a point, over a whole screen and under the paint cursor, on the layer
// fixture of OverlayFixture.h.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/Pattern/tests/OverlayFixture.h"
#include "DesignDocTestFakes.h"

namespace overlaytest {
namespace {

using Entry = std::tuple<int, int, int, int, unsigned, int, int>;  // package, model, type, control,
                                                                  // colour, state, selected
using Entries = std::vector<Entry>;
using Bytes = std::vector<uint8_t>;

// The repeater the pattern makes: blocks of the design double's models, nearest neighbour at
// zoom 1, every call recorded.
class OverlayRepeater : public CComObjectRootEx<CComSingleThreadModel>, public IRepeater, public IOmbraCreate {
public:
    BEGIN_COM_MAP(OverlayRepeater)
    COM_INTERFACE_ENTRY(IRepeater)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    END_COM_MAP()
    struct Call {
        // The position is kept as the caller passed it, before any wrapping, so a test can check
        // which corner was asked for. The defaulted comparison lets a whole call be checked at
        // once.
        int package, model, x, y, width, height;
        _EBufferMode mode;
        bool operator==(const Call&) const = default;
    };
    // The pattern creates the repeater itself through its class object, so a test has no instance
    // to hand the design to; this shared pointer takes its place. It takes no reference, must be
    // set before the first copy, and should go back to null before the design ends.
    static OverlayDesign*& Design()
    {
        static OverlayDesign* design = nullptr;
        return design;
    }
    // The list belongs to all instances and nothing here empties it, so a further test that uses
    // this repeater would find the earlier calls at the front.
    static std::vector<Call>& Calls()
    {
        static std::vector<Call> calls;
        return calls;
    }
    HRESULT STDMETHODCALLTYPE Create(BYTE*, unsigned int) override { return S_OK; }
    // Copies one byte per pixel into a buffer whose rows are bufWidth bytes apart, starting at
    // (bufX, bufY). The two scale arguments are ignored. Package and model are looked up with
    // range checks, so a wrong index throws instead of reading past the vectors.
    HRESULT STDMETHODCALLTYPE CopyBlockToBuffer(USHORT package, USHORT model, int x, int y, BYTE* buffer, int bufWidth,
                                                int, int bufX, int bufY, int width, int height, double, double,
                                                _EBufferMode mode) override
    {
        Calls().push_back({package, model, x, y, width, height, mode});
        OverlayModel* source = Design()->packages.at(package)->models.at(model);
        // The double remainder wraps negative positions too, because % keeps the sign in C++: x =
        // -1 gives -1, then kWidth - 1, the last column of the repeat. A block may therefore start
        // left of or above the design, or run over its far edge.
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                buffer[(bufY + j) * bufWidth + bufX + i] = static_cast<BYTE>(
                    source->At(((x + i) % kWidth + kWidth) % kWidth, ((y + j) % kHeight + kHeight) % kHeight));
        return S_OK;
    }
    // Only the buffer form is supplied. A caller that takes the line form gets an error rather
    // than lines that were never filled.
    HRESULT STDMETHODCALLTYPE CopyBlockToLines(USHORT, USHORT, int, int, ILineData**, int, int, int, int, int, int,
                                               char, double, double) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reserved05() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved06() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved07() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved08() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved09() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    virtual ~OverlayRepeater() = default;

private:
    FwLiveObject live_;
};

// The raw data of an empty design (no pixels); it ends as the pattern's sub-objects do.
class EmptyRawData : public CComObjectRootEx<CComSingleThreadModel>, public IRawDataNotImpl, public IFinalDestroy {
public:
    BEGIN_COM_MAP(EmptyRawData)
    COM_INTERFACE_ENTRY(IRawData)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* width) override
    {
        *width = 0;
        return S_OK;
    }
    // The height stays that of a normal design, so the zero width alone has to make the design
    // count as empty.
    HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* height) override
    {
        *height = kHeight;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDropPixel(int, int* drop) override
    {
        *drop = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDropmm(double* drop) override
    {
        *drop = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* kind) override
    {
        *kind = DropKind_Side;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    // Goes through the COM map, so the caller receives a counted reference and has to release it.
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override
    {
        return _InternalQueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(out));
    }
    HRESULT STDMETHODCALLTYPE FinalDestroy() override { return S_OK; }
    virtual ~EmptyRawData() = default;

private:
    FwLiveObject live_;
};

class DesignDocEyeDropper : public OverlayFixture {
protected:
    // Asks the pattern for its list and turns each record into a tuple, so that a failed
    // comparison shows whole entries. If the call fails and leaves its outputs alone, the length
    // of -1 skips the loop and freeing the null list does nothing. Otherwise the caller owns the
    // list and frees it here.
    Entries List(int x, int y)
    {
        int length = -1;
        _structEyeDropper* list = nullptr;
        EXPECT_EQ(pattern->GetEyeDropperStructureAtPosition(x, y, &length, &list), S_OK) << ErrorOf(pattern);
        Entries entries;
        for (int i = 0; i < length; ++i)
            entries.emplace_back(list[i].usPackageNr, list[i].usModelPos, list[i].eModelType, list[i].usControlNr,
                                 list[i].uiColor, list[i].boState, list[i].boSelected);
        ::CoTaskMemFree(list);
        return entries;
    }
    // The index is the model's place within its package, the same number that an entry reports as
    // its model position. It is not the screen number.
    OverlayModel* ModelOf(USHORT package, USHORT index) { return design->packages[package]->models[index]; }
    // Taking the events also empties the sink, so each call returns just what was sent since the
    // last one. Tests call Take() alone to drop the events of their preparation.
    std::vector<std::pair<_EObserverEvent, Bytes>> Events()
    {
        std::vector<std::pair<_EObserverEvent, Bytes>> events;
        for (const EventSink::Event& e : Take())
            events.emplace_back(e.reason, e.data);
        return events;
    }
};

// One package: the background first, then the screens in print order with their values at the
// position placed into the repeat; the blotch only when it is on.
TEST_F(DesignDocEyeDropper, OnePackageListsBackgroundThenScreens)
{
    // Each pass builds a new design, so nothing carries over from the pass without a blotch. Of
    // the four screens, 0 is the background, 1 and 2 have models, and 3 is left for the blotch.
    for (bool blotch : {false, true}) {
        design = OverlayDesign::Make();
        design->colorways.push_back(OverlayColorway::Make(4, blotch));
        design->screens.resize(4);
        design->AddPackage();
        // Add returns the new model's index in the package, which is what the screen stores to
        // find its layer: screen 1 gets model 0 and screen 2 gets model 1.
        for (USHORT s = 1; s <= 2; ++s)
            design->screens[s].models[0] =
                static_cast<short>(design->packages[0]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(0)));
        ModelOf(0, 0)->At(1, 2) = 11;
        ModelOf(0, 1)->At(1, 2) = 22;
        // The first number of the key is the screen. A screen that is toggled off stays in the
        // list with its value 22 and only its state becomes 0.
        design->Current()->toggles[{2, 0}] = SelectStatus_Off;
        design->Current()->selected[{1, 0}] = SelectStatus_On;
        Attach();
        // The background and the blotch have no model, so 0xFFFF and 0xFFFE stand in the model
        // position. A reader of the list must not use these as an index into the package.
        Entries expected = {{0, 0xFFFF, ModelType_Screen, 0, 0, 1, 0},
                            {0, 0, ModelType_Screen, 1, 11, 1, 1},
                            {0, 1, ModelType_Screen, 2, 22, 0, 0}};
        if (blotch)
            expected.push_back({0, 0xFFFE, ModelType_Screen, 3, 0, 1, 0});
        // One repeat to the right and one up from (1, 2): both coordinates must wrap back into the
        // repeat, the negative one included, to find 11 and 22.
        EXPECT_EQ(List(1 + kWidth, 2 - kHeight), expected) << blotch;
    }
}

// A picture blends with the background's TRC colour by its alpha; a screen's layer in another
// package is weighted by its package's alpha (full without an alpha mask, full for any alpha of
// a two-shade screen, nothing at alpha 0).
TEST_F(DesignDocEyeDropper, AlphaWeightsPicturesAndSecondaryScreens)
{
    BuildFixture();
    const USHORT p2 = design->AddPackage();
    design->screens[1].models[p2] =
        static_cast<short>(design->packages[p2]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(200)));
    design->screens[2].models[1] =
        static_cast<short>(design->packages[1]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(255)));
    // The design gained its third package after the fixture was built, so the pattern is told the
    // new count before it is asked for a list.
    ASSERT_EQ(pattern->SetNrOfPackages(3), S_OK);
    OverlayModel* picture = ModelOf(1, 0);
    OverlayModel* alpha = ModelOf(1, 2);
    // At alpha 100 and opacity 100 the picture's top colour byte goes from 16 towards 68: 16 + 52
    // * 100 / 255 is 36.4, expected as 37 (0x25), so fractions go up. Screen 1's layer drops its
    // fraction: 200 * 100 / 255 is 78. At alpha 128 and opacity 50 the picture's weight halves to
    // 64 of 255, but the screen still gives 100, since the opacity belongs to the picture alone.
    struct Case {
        unsigned alpha;
        unsigned short opacity;
        unsigned picture, screen1, screen2;
    };
    // Background TRC 0x00102030, picture 0x00445566, screen 1's layer 200.
    const Case cases[] = {
        {0, 100, 0x00102030, 0, 0},
        {255, 100, 0x00445566, 200, 255},
        {128, 50, 0x001E2E3E, 100, 255},
        {100, 100, 0x00253546, 78, 255},
    };
    for (const Case& c : cases) {
        alpha->At(3, 4) = c.alpha;
        picture->opacity = c.opacity;
        Entries list = List(3, 4);
        // The eight entries are the background, the picture, screen 1 in three packages, screen 2
        // in two and screen 3 in one. The entries of one screen stand together, in package order,
        // which the fixed indices below rely on.
        ASSERT_EQ(list.size(), 8u) << c.alpha;
        EXPECT_EQ(list[1], (Entry{1, 0, ModelType_Picture, 0, c.picture, 1, 0})) << c.alpha;
        EXPECT_EQ(list[2], (Entry{0, 0, ModelType_Screen, 1, 10, 1, 0}));
        EXPECT_EQ(list[3], (Entry{1, 1, ModelType_Screen, 1, c.screen1, 1, 0})) << c.alpha;
        EXPECT_EQ(list[4], (Entry{2, 0, ModelType_Screen, 1, 200, 1, 0}));  // no alpha mask: full
        EXPECT_EQ(list[6], (Entry{1, 3, ModelType_Screen, 2, c.screen2, 1, 0})) << c.alpha;
    }
}

TEST_F(DesignDocEyeDropper, ModesColoursAndTheirEvents)
{
    BuildFixture();
    int length = 0;
    _structEyeDropper* list = nullptr;
    // No position has been set yet, so there is no list to hand out, and the call fails instead of
    // returning an empty one.
    EXPECT_EQ(pattern->GetEyeDropperStructure(&length, &list), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);

    // The event data is the mode as a 32-bit little-endian number. Filling only the lowest byte is
    // enough for the modes 0 to 2 used here.
    auto mode = [](int32_t m) { return Bytes{uint8_t(m), 0, 0, 0}; };
    ASSERT_EQ(pattern->SwitchEyeDropper(EyeDropperMode_SingleColor), S_OK);
    ASSERT_EQ(pattern->SetEyeDropperColor(0x112233, 0x000001, 0xFFFFFF), S_OK);
    using Events_ = std::vector<std::pair<_EObserverEvent, Bytes>>;
    // Picking a colour ends the mode. The colour event still carries the old mode 2, so an
    // observer can tell which tool the colour was for, and only then does the change to mode 0
    // follow.
    EXPECT_EQ(Events(), (Events_{{ObserverEvent_EyeDropperChanged, mode(2)},
                                 {ObserverEvent_EyeDropperColorChanged, mode(2)},
                                 {ObserverEvent_EyeDropperChanged, mode(0)}}));
    UINT colours[3] = {};
    // A null output is skipped, so a caller may ask for just some of the three colours.
    ASSERT_EQ(pattern->GetEyeDropperColor(&colours[0], nullptr, &colours[2]), S_OK);
    EXPECT_EQ(colours[0], 0x112233u);
    EXPECT_EQ(colours[2], 0xFFFFFFu);

    // A position with update: the list is kept, the colour event carries the mode, which falls
    // back to none.
    ASSERT_EQ(pattern->SwitchEyeDropper(EyeDropperMode_ColorInfo), S_OK);
    Take();
    ASSERT_EQ(pattern->SetEyeDropperPosition(2, 2, TRUE), S_OK);
    EXPECT_EQ(Events(), (Events_{{ObserverEvent_EyeDropperColorChanged, mode(1)},
                                 {ObserverEvent_EyeDropperChanged, mode(0)}}));
    ASSERT_EQ(pattern->GetEyeDropperStructure(&length, &list), S_OK);
    // The fixture's own layers: the background, the picture, screen 1 in two packages, and screens
    // 2 and 3 in one each.
    EXPECT_EQ(length, 6);
    ::CoTaskMemFree(list);

    // A list set by a view replaces the list and is announced; bad lengths change nothing.
    _structEyeDropper records[2] = {};
    // Only the second record is marked, so a copy that stops after the first one would show up
    // below.
    records[1].uiColor = 0xABCDEF;
    ASSERT_EQ(pattern->SetEyeDropperStructure(2, records), S_OK);
    EXPECT_EQ(Events(), (Events_{{ObserverEvent_EyeDropperSelectionChanged, mode(0)}}));
    EXPECT_EQ(pattern->SetEyeDropperStructure(-1, records), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 6);
    EXPECT_EQ(pattern->SetEyeDropperStructure(3, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
    // Read after both refused calls: the two records set before them must still be there.
    ASSERT_EQ(pattern->GetEyeDropperStructure(&length, &list), S_OK);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(list[1].uiColor, 0xABCDEFu);
    ::CoTaskMemFree(list);
}

// An empty design has no repeat: both tools refuse it, and the list is left empty, agreeing
// with its count.
TEST_F(DesignDocEyeDropper, AnEmptyDesignIsRefused)
{
    BuildFixture();
    // A list exists before the raw data is exchanged. The failing call must drop it, or the
    // request below would hand out values of the former design.
    ASSERT_EQ(pattern->SetEyeDropperPosition(1, 1, FALSE), S_OK);
    ASSERT_EQ(pattern->SetRawData(MakeDouble<EmptyRawData>()), S_OK);
    EXPECT_EQ(pattern->SetEyeDropperPosition(1, 1, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 6);
    int length = -1;
    _structEyeDropper* list = nullptr;
    EXPECT_EQ(pattern->GetEyeDropperStructure(&length, &list), E_FAIL);
    EXPECT_EQ(pattern->SetMultipleMark(1, 1, FALSE, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 6);
    // The refusal comes before any logged change to the screens.
    EXPECT_TRUE(design->log.empty());
}

class DesignDocMultipleMark : public DesignDocEyeDropper {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because BuildFixture and the tables below work on what
        // it prepares.
        DesignDocEyeDropper::SetUp();
        BuildFixture();
        for (USHORT s = 1; s <= 3; ++s) {
            design->screens[s].mark.assign(256, 0);
            design->screens[s].protect.assign(256, 0);
            design->screens[s].showMark = true;
        }
        // At (2, 3) screens 1 and 3 show shade 7, screen 2 nothing.
        ModelOf(0, 0)->At(2, 3) = 7;
        ModelOf(0, 1)->At(2, 3) = 0;
        ModelOf(0, 2)->At(2, 3) = 7;
        // Drops the events of the set-up, so that the tests compare only those of their own
        // clicks.
        Take();
    }
    // Table index i stands for shade i + 1, so a pixel value of 7 is found at index 6, and 256
    // entries cover the shades 1 to 256. Pixel value 0 means no shade and has no entry.
    std::vector<int> SetShades(const std::vector<char>& table)
    {
        std::vector<int> shades;
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i])
                shades.push_back(static_cast<int>(i + 1));
        return shades;
    }
};

TEST_F(DesignDocMultipleMark, AClickFlipsTheShadeInEveryToggledScreen)
{
    ASSERT_EQ(pattern->SetMultipleMark(2, 3, FALSE, FALSE), S_OK) << ErrorOf(pattern);
    EXPECT_EQ(SetShades(design->screens[1].mark), (std::vector<int>{7}));
    EXPECT_EQ(SetShades(design->screens[3].mark), (std::vector<int>{7}));
    EXPECT_TRUE(SetShades(design->screens[2].mark).empty());
    char modified = 0;
    ASSERT_EQ(pattern->GetModifiedFlag(&modified), S_OK);
    EXPECT_EQ(modified, 1);
    using Events_ = std::vector<std::pair<_EObserverEvent, Bytes>>;
    // The document events come once, ahead of the changes. Each changed screen then sends its pair
    // with its number as two little-endian bytes, and the overlay events close the whole click
    // once. Screen 2 sends nothing, as it has no shade at the point.
    EXPECT_EQ(Events(), (Events_{{ObserverEvent_BeforeDocChanged, {}},
                                 {ObserverEvent_PatternChanged, {1}},  // the modified flag
                                 {ObserverEvent_MarkAreaChanged, {1, 0}},
                                 {ObserverEvent_MarkChanged, {1, 0}},
                                 {ObserverEvent_MarkAreaChanged, {3, 0}},
                                 {ObserverEvent_MarkChanged, {3, 0}},
                                 {ObserverEvent_AddItemsToOverlayStruct, {}},
                                 {ObserverEvent_OverlayStructChanged, {}}}));
    // The second click clears it again, and with it the display switch.
    ASSERT_EQ(pattern->SetMultipleMark(2, 3, FALSE, FALSE), S_OK);
    EXPECT_TRUE(SetShades(design->screens[1].mark).empty());
    // The switch goes off because the table has become empty, not because of the click as such:
    // after the first click, shade 7 was still set.
    EXPECT_FALSE(design->screens[1].showMark);

    // A screen toggled off is left alone; protection works on the protection tables.
    design->Current()->toggles[{3, 0}] = SelectStatus_Off;
    // One repeat to the right of (2, 3), so the marking tools place the point into the repeat as
    // the eye dropper does.
    ASSERT_EQ(pattern->SetMultipleProtection(2 + kWidth, 3, FALSE, FALSE), S_OK);
    EXPECT_EQ(SetShades(design->screens[1].protect), (std::vector<int>{7}));
    EXPECT_TRUE(design->screens[1].showProtect);
    EXPECT_TRUE(SetShades(design->screens[3].protect).empty());
}

TEST_F(DesignDocMultipleMark, NothingUnderThePointFlipsTheBackgroundSwitch)
{
    for (USHORT m = 0; m < 3; ++m)
        std::fill(ModelOf(0, m)->values.begin(), ModelOf(0, m)->values.end(), 0);
    ASSERT_EQ(pattern->SetMultipleMark(5, 5, FALSE, FALSE), S_OK);
    EXPECT_TRUE(design->screens[0].showMark);
    // This is the only logged call on the design: screen 0 is switched on and no other screen is
    // touched.
    EXPECT_EQ(design->log, (std::vector<std::string>{"SetShowMark 0 1"}));
    std::vector<std::pair<_EObserverEvent, Bytes>> events = Events();
    ASSERT_GE(events.size(), 4u);
    // The first two events are the document's, as for a click on a shade. The third names screen
    // 0, the background.
    EXPECT_EQ(events[2], std::make_pair(ObserverEvent_MarkAreaChanged, Bytes{0, 0}));
    ASSERT_EQ(pattern->SetMultipleProtection(5, 5, FALSE, FALSE), S_OK);
    EXPECT_TRUE(design->screens[0].showProtect);
}

TEST_F(DesignDocMultipleMark, TheWholeScreenFormSetsOrClearsEveryShade)
{
    // The last argument selects the whole-screen form. The point still matters: it lies on shade 7
    // of screens 1 and 3, and these are the screens checked.
    ASSERT_EQ(pattern->SetMultipleMark(2, 3, FALSE, TRUE), S_OK);
    EXPECT_EQ(SetShades(design->screens[1].mark).size(), 256u);
    EXPECT_EQ(SetShades(design->screens[3].mark).size(), 256u);
    ASSERT_EQ(pattern->SetMultipleMark(2, 3, FALSE, TRUE), S_OK);
    EXPECT_TRUE(SetShades(design->screens[1].mark).empty());
    EXPECT_FALSE(design->screens[1].showMark);
}

// Under a 5 x 5 cursor every shade the shape covers flips once, however often it occurs; the
// blocks are copied from the unplaced corner, and the cursor's buffer is given back.
TEST_F(DesignDocMultipleMark, TheCursorFormFlipsEachCollectedShadeOnce)
{
    EXPECT_EQ(pattern->SetMultipleMark(4, 3, TRUE, FALSE), E_FAIL);  // no paint cursor manager
    EXPECT_EQ(ErrorOf(pattern), 7);

    // The pattern finds its repeater by class ID, so the fixture's class object has to go before
    // the recording one is registered under the same ID.
    ASSERT_EQ(host.repeaters->Revoke(), S_OK);
    CComObject<FakeClassObject<OverlayRepeater>>* repeaters = nullptr;
    ASSERT_EQ(CComObject<FakeClassObject<OverlayRepeater>>::CreateInstance(&repeaters), S_OK);
    CComPtr<FakeClassObject<OverlayRepeater>> held(repeaters);
    ASSERT_EQ(held->Register(CLSID_Repeater), S_OK);
    OverlayRepeater::Design() = design;
    CComPtr<FakePaintCursorMgr> cursor = MakeDouble<FakePaintCursorMgr>();
    // With the centre at (4, 3), a 5 x 5 area starts at (4 - 2, 3 - 2) = (2, 1) and ends at (6,
    // 5). The shape holds one byte per pixel, row by row, so index 0 is the corner (2, 1) and
    // index 24 is (6, 5).
    cursor->area->width = cursor->area->height = 5;
    cursor->area->shape.assign(25, 1);
    cursor->area->shape[0] = 0;  // the corner (2, 1) is not under the cursor
    DllSetPaintCursorMgr(cursor);

    OverlayModel* screen1 = ModelOf(0, 0);
    std::fill(screen1->values.begin(), screen1->values.end(), 0);
    screen1->At(2, 1) = 9;  // outside the shape
    // Shade 5 lies under the cursor twice. Flipping once per pixel would set it and clear it
    // again, so the result {5} below proves that the shades are collected first.
    screen1->At(3, 2) = 5;
    screen1->At(4, 3) = 5;
    screen1->At(6, 5) = 6;
    // Index 5 is shade 6, which the cursor's last corner covers.
    design->screens[1].mark[5] = 1;  // shade 6 is set: it flips off
    ASSERT_EQ(pattern->SetMultipleMark(4, 3, TRUE, FALSE), S_OK) << ErrorOf(pattern);
    EXPECT_EQ(SetShades(design->screens[1].mark), (std::vector<int>{5}));
    // The cursor is asked for its area once, in the form with one byte per pixel that the
    // repeater's copy fills.
    EXPECT_EQ(cursor->types, (std::vector<_EPixmapType>{PixmapType_L08Expanded}));
    EXPECT_EQ(cursor->area->releases, 1);
    ASSERT_FALSE(OverlayRepeater::Calls().empty());
    EXPECT_EQ(OverlayRepeater::Calls()[0],
              (OverlayRepeater::Call{0, 0, 2, 1, 5, 5, BufferMode_HorizLines_OrgLT}));

    // The manager, the design pointer and the class registration are all held outside the
    // fixture's members, so each is undone here. Otherwise a later test would meet this cursor, or
    // a repeater pointing at a design that has ended.
    DllReleasePaintCursorMgr();
    cursor.Release();
    OverlayRepeater::Design() = nullptr;
    held->Revoke();
}

}  // namespace
}  // namespace overlaytest
