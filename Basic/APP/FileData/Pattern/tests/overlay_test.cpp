// The pattern's layer lists (built, stored, handed out, filtered), their mark tables, the
// simulation objects it owns and the views' rendering objects, on the layer fixture of
// OverlayFixture.h.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/FileData/Pattern/tests/OverlayFixture.h"

namespace overlaytest {
namespace {

using Rows_ = std::vector<LayerRow>;

class DesignDocOverlay : public OverlayFixture {
protected:
    void SetUp() override
    {
        OverlayFixture::SetUp();
        ASSERT_EQ(pattern->SetBlendOpacity(5, FALSE), S_OK);
    }
    FakeSimulation* Simulation()
    {
        return static_cast<FakeSimulation*>(host.host.simulationFactory->Factory()->Simple());
    }
    OverlayColorway* Colorway() { return design->Current(); }
};

// The whole fixture: background, picture, screen 1 with its layer in package 1, screens 2 and 3
// (the blotch is off), the quick mask and package 1's alpha mask; the layers of package 1 point
// at the alpha mask's layer, a model at 40 % becomes 102.
TEST_F(DesignDocOverlay, BuildsTheLayersInPrintOrder)
{
    BuildFixture();
    design->packages[0]->properties[2].usOpacity = 40;
    LayerCopy copy;
    Rebuild(copy);
    EXPECT_EQ(Rows(copy), (Rows_{
                              {0, 0xFFFF, 0, 2, 255, 1, -1, PixmapType_None},
                              {1, 0, 0, 0, 255, 1, 7, PixmapType_TrCCompressed},
                              {0, 0, 1, 256, 255, 2, -1, PixmapType_L08Compressed},
                              {1, 1, 1, 256, 255, 0, 7, PixmapType_L08Compressed},
                              {0, 1, 2, 2, 255, 1, -1, PixmapType_L08Compressed},
                              {0, 2, 3, 256, 102, 1, -1, PixmapType_L08Compressed},
                              {0, 3, 0, 256, 255, 1, -1, PixmapType_L08Expanded},
                              {1, 2, 1, 0, 255, 1, -1, PixmapType_L08Expanded},
                          }));
    EXPECT_EQ(std::make_tuple(copy.entire, copy.screens, copy.pictures, copy.masks), std::make_tuple(8, 5, 1, 1));
    std::vector<IBaseColor*> colours;
    for (int i = 0; i < copy.entire; ++i)
        colours.push_back(copy[i].pIBaseColor);
    auto colour = [&](int s) -> IBaseColor* { return Colorway()->colours[s]; };
    EXPECT_EQ(colours, (std::vector<IBaseColor*>{colour(0), nullptr, colour(1), colour(1), colour(2), colour(3),
                                                 nullptr, nullptr}));
    int lengths[4] = {};
    ASSERT_EQ(pattern->GetLengthsOfStructForOverlay(&lengths[0], &lengths[1], &lengths[2], &lengths[3]), S_OK);
    EXPECT_EQ(std::vector<int>(lengths, lengths + 4), (std::vector<int>{8, 5, 1, 1}));
}

// Which layers the walk takes: the blend opacity's two ends, a hidden screen's layers in other
// packages, the blotch when it is on, a picture toggled off.
TEST_F(DesignDocOverlay, TheWalkFollowsBlendOpacityTogglesAndBlotch)
{
    BuildFixture(true);
    LayerCopy copy;
    Rebuild(copy);
    EXPECT_EQ(Row(copy[6]), (LayerRow{0, 0xFFFE, 4, 2, 255, 1, -1, PixmapType_None}));
    EXPECT_EQ(copy[6].pIBaseColor, static_cast<IBaseColor*>(Colorway()->colours[4]));

    ASSERT_EQ(pattern->SetBlendOpacity(10, FALSE), S_OK);
    Rebuild(copy);
    EXPECT_EQ(copy.pictures, 0);
    EXPECT_EQ(std::get<1>(Row(copy[1])), 0);  // screen 1's own layer follows the background
    EXPECT_EQ(std::get<2>(Row(copy[1])), 1);

    ASSERT_EQ(pattern->SetBlendOpacity(0, FALSE), S_OK);
    Rebuild(copy);
    EXPECT_EQ(Rows(copy), (Rows_{
                              {0, 0xFFFF, 0, 2, 255, 1, -1, PixmapType_None},
                              {1, 0, 0, 0, 255, 1, 3, PixmapType_TrCCompressed},
                              {0, 3, 0, 256, 255, 1, -1, PixmapType_L08Expanded},
                              {1, 2, 1, 0, 255, 1, -1, PixmapType_L08Expanded},
                          }));
    EXPECT_EQ(std::make_tuple(copy.screens, copy.pictures, copy.masks), std::make_tuple(1, 1, 1));

    // Screen 1 hidden in package 0 with layers in packages 1 and 2: they lead with repeat 2,
    // and without protection display there is no layer of its own.
    ASSERT_EQ(pattern->SetBlendOpacity(5, FALSE), S_OK);
    const USHORT p2 = design->AddPackage();
    design->screens[1].models[p2] = static_cast<short>(
        design->packages[p2]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(1), 60));
    ASSERT_EQ(pattern->SetNrOfPackages(3), S_OK);
    Colorway()->toggles[{1, 0}] = SelectStatus_Off;
    design->pictures[1].toggle = SelectStatus_Off;
    Rebuild(copy);
    ASSERT_GE(copy.entire, 4);
    EXPECT_EQ(copy.pictures, 0);
    EXPECT_EQ(Row(copy[1]), (LayerRow{1, 1, 1, 256, 255, 2, 7, PixmapType_L08Compressed}));
    EXPECT_EQ(Row(copy[2]), (LayerRow{2, 0, 1, 256, 153, 0, -1, PixmapType_L08Compressed}));
    EXPECT_EQ(std::get<2>(Row(copy[3])), 2);
}

TEST_F(DesignDocOverlay, AWrongPrintSequenceIsLoggedOnceAndKeepsItsFirstScreen)
{
    BuildFixture();
    Colorway()->sequence = {2, 1, 0, 3, 4};
    LayerCopy copy;
    host.host.logger->Clear();
    Rebuild(copy);
    EXPECT_EQ(host.host.logger->CountOf("Warning: Wrong print sequence, the backgroung isn't the first screen !"), 1);
    EXPECT_EQ(Row(copy[0]), (LayerRow{0, 0xFFFF, 2, 2, 255, 1, -1, PixmapType_None}));
    EXPECT_EQ(copy[0].pIBaseColor, static_cast<IBaseColor*>(Colorway()->colours[0]));
}

// The mark table a marked screen gets by the size of its marks: 4096 all set, 2 its two ends
// with every other byte 0, 256 the table itself, any other size none.
TEST_F(DesignDocOverlay, MarkTablesBySize)
{
    BuildFixture();
    struct Case {
        std::vector<char> marks;
        std::vector<char> table;  // empty: no table
    };
    std::vector<char> ones(256, 1), ends(256, 0), own(256, 0);
    ends[0] = 1;
    ends[255] = 1;
    for (int i = 0; i < 256; ++i)
        own[i] = static_cast<char>(i % 7);
    std::vector<char> big(4096, 0), pair = {1, 1};
    const Case cases[] = {{big, ones}, {pair, ends}, {own, own}, {std::vector<char>(16, 1), {}}};
    for (const Case& c : cases) {
        design->screens[2].marked = true;
        design->screens[2].showMark = true;
        design->screens[2].transparencyMark = c.marks;
        LayerCopy copy;
        Rebuild(copy);
        const _structOverlayCalc& layer = copy[4];
        ASSERT_EQ(layer.usScreenNr, 2);
        if (c.table.empty()) {
            EXPECT_EQ(layer.pboMarked, nullptr) << c.marks.size();
            continue;
        }
        ASSERT_NE(layer.pboMarked, nullptr) << c.marks.size();
        EXPECT_EQ(std::vector<char>(layer.pboMarked, layer.pboMarked + 256), c.table) << c.marks.size();
        for (int i = 0; i < copy.entire; ++i) {
            if (i != 4) {
                EXPECT_EQ(copy[i].pboMarked, nullptr) << i;
            }
        }
    }
    // Marks not shown, or blend opacity 0 for the current colourway: no tables.
    design->screens[2].showMark = false;
    LayerCopy copy;
    Rebuild(copy);
    EXPECT_EQ(copy[4].pboMarked, nullptr);
}

// Another colourway is built on request, with tables whatever the blend opacity, placed by its
// own picture count, not by the stored list's.
TEST_F(DesignDocOverlay, AnotherColorwayIsBuiltWithItsOwnMarks)
{
    BuildFixture();
    design->colorways.push_back(OverlayColorway::Make(5, false));
    design->screens[0].marked = design->screens[0].showMark = true;
    design->screens[0].transparencyMark.assign(4096, 0);
    design->screens[1].marked = design->screens[1].showMark = true;
    design->screens[1].transparencyMark.assign(4096, 0);
    ASSERT_EQ(pattern->SetBlendOpacity(0, FALSE), S_OK);
    // A stored list that claims three pictures.
    _structOverlayCalc stored[4] = {};
    ASSERT_EQ(pattern->SetStructForOverlayCalc(4, 1, 3, 0, stored), S_OK);
    LayerCopy other;
    ASSERT_EQ(ForColorway(1, other), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(other.entire, 4);  // blend opacity 0: background, picture, quick mask, alpha mask
    EXPECT_NE(other[0].pboMarked, nullptr);
    EXPECT_EQ(other[1].pboMarked, nullptr);
    EXPECT_EQ(other[0].pIBaseColor, static_cast<IBaseColor*>(design->colorways[1]->colours[0]));

    ASSERT_EQ(pattern->SetBlendOpacity(5, FALSE), S_OK);
    ASSERT_EQ(ForColorway(1, other), S_OK);
    EXPECT_EQ(other.pictures, 1);
    EXPECT_NE(other[2].pboMarked, nullptr);  // screen 1's own layer, right after the picture
    EXPECT_EQ(other[3].pboMarked, nullptr);  // its layer in package 1 carries repeat 0
    // Nothing of the other colourway was stored.
    int entire = 0;
    ASSERT_EQ(pattern->GetLengthOfStructForOverlay(&entire), S_OK);
    EXPECT_EQ(entire, 4);

    // The current colourway's number gives the stored list.
    LayerCopy current, same;
    Rebuild(current);
    ASSERT_EQ(ForColorway(0, same), S_OK);
    EXPECT_EQ(Rows(same), Rows(current));
}

// Every copy gives the caller a reference on each base colour; the stored list keeps its own,
// so the colours outlive the caller's release. Background flags come from the header, and a
// stored package 0xFFFF is handed out as 0.
TEST_F(DesignDocOverlay, CopiesCarryTheirOwnReferencesAndBackgroundFlags)
{
    BuildFixture();
    design->backgroundFlags = {0, 1};
    FakeBaseColor* colour1 = Colorway()->colours[1];
    const ULONG before = colour1->Refs();
    ASSERT_EQ(pattern->UpdateStructForOverlayCalc(FALSE), S_OK);
    const ULONG stored = colour1->Refs();
    EXPECT_GT(stored, before);
    {
        LayerCopy copy;
        ASSERT_EQ(Current(copy), S_OK);
        EXPECT_EQ(colour1->Refs(), stored + 2);  // screen 1's two layers
        EXPECT_EQ(copy[3].boBkgFlag, 1);
        EXPECT_EQ(copy[2].boBkgFlag, 0);
    }
    EXPECT_EQ(colour1->Refs(), stored);

    // Set records: copied, with a reference of their own, and no mark table kept.
    _structOverlayCalc records[2] = {};
    records[0].usPackageNr = 0xFFFF;
    records[0].pIBaseColor = colour1;
    records[0].pboMarked = reinterpret_cast<char*>(records);  // not the pattern's to keep
    records[1].usPackageNr = 1;
    ASSERT_EQ(pattern->SetStructForOverlayCalc(2, 2, 0, 0, records), S_OK);
    EXPECT_EQ(colour1->Refs(), before + 1);
    LayerCopy copy;
    ASSERT_EQ(Current(copy), S_OK);
    EXPECT_EQ(copy[0].usPackageNr, 0);
    EXPECT_EQ(copy[0].pboMarked, nullptr);
    EXPECT_EQ(copy[1].boBkgFlag, 1);
    copy.Free();
    ASSERT_EQ(pattern->SetStructForOverlayCalc(0, 0, 0, 0, nullptr), S_OK);
    EXPECT_EQ(colour1->Refs(), before);
    EXPECT_EQ(Current(copy), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
}

TEST_F(DesignDocOverlay, SetStructRefusesBadLengthsAndKeepsTheStoredList)
{
    BuildFixture();
    ASSERT_EQ(pattern->UpdateStructForOverlayCalc(FALSE), S_OK);
    _structOverlayCalc records[2] = {};
    struct Case {
        int entire, screens, pictures, masks;
        _structOverlayCalc* list;
        int error;
    };
    const Case cases[] = {{-1, 0, 0, 0, records, 6}, {2, -1, 0, 0, records, 6}, {2, 2, 1, 0, records, 6},
                          {2, 1, 0, 0, nullptr, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(pattern->SetStructForOverlayCalc(c.entire, c.screens, c.pictures, c.masks, c.list), E_FAIL);
        EXPECT_EQ(ErrorOf(pattern), c.error) << c.entire << " " << c.screens << " " << c.pictures;
    }
    int entire = 0;
    ASSERT_EQ(pattern->GetLengthOfStructForOverlay(&entire), S_OK);
    EXPECT_EQ(entire, 8);
}

// The filtered list of all layers: only the background, the blotch, the alpha masks and the
// listed models stay, whatever is toggled off, and the first listed model counts too.
TEST_F(DesignDocOverlay, TheAlternativeListKeepsTheListedModels)
{
    BuildFixture(true);
    Colorway()->toggles[{3, 0}] = SelectStatus_Off;
    design->pictures[1].toggle = SelectStatus_Off;
    ASSERT_EQ(pattern->SetBlendOpacity(10, FALSE), S_OK);  // ignored by this list
    LayerCopy copy;
    _ModelPosition listed[2] = {{0, 2}, {1, 0}};  // screen 3 (toggled off) and the picture
    ASSERT_EQ(pattern->GetAlternativeOverlayStructForColorway(0xFFFF, 2, listed, &copy.entire, &copy.screens,
                                                              &copy.pictures, &copy.masks, &copy.records, nullptr),
              S_OK)
        << ErrorOf(pattern);
    EXPECT_EQ(Rows(copy), (Rows_{
                              {0, 0xFFFF, 0, 2, 255, 1, -1, PixmapType_None},
                              {1, 0, 0, 0, 255, 1, 4, PixmapType_TrCCompressed},
                              {0, 2, 3, 256, 255, 1, -1, PixmapType_L08Compressed},
                              {0, 0xFFFE, 4, 2, 255, 1, -1, PixmapType_None},
                              {1, 2, 1, 0, 255, 1, -1, PixmapType_L08Expanded},
                          }));
    EXPECT_EQ(std::make_tuple(copy.entire, copy.screens, copy.pictures, copy.masks), std::make_tuple(5, 3, 1, 0));
    EXPECT_NE(copy[2].pIBaseColor, nullptr);
    EXPECT_EQ(copy[2].pboMarked, nullptr);

    // One listed model: only it and the kept kinds.
    copy.Free();
    _ModelPosition one[1] = {{1, 1}};  // screen 1's layer in package 1
    ASSERT_EQ(pattern->GetAlternativeOverlayStructForColorway(0, 1, one, &copy.entire, &copy.screens, &copy.pictures,
                                                              &copy.masks, &copy.records, nullptr),
              S_OK);
    EXPECT_EQ(Rows(copy), (Rows_{
                              {0, 0xFFFF, 0, 2, 255, 1, -1, PixmapType_None},
                              {1, 1, 1, 256, 255, 1, 3, PixmapType_L08Compressed},
                              {0, 0xFFFE, 4, 2, 255, 1, -1, PixmapType_None},
                              {1, 2, 1, 0, 255, 1, -1, PixmapType_L08Expanded},
                          }));
    copy.Free();
    EXPECT_EQ(pattern->GetAlternativeOverlayStructForColorway(0, 1, nullptr, &copy.entire, &copy.screens,
                                                              &copy.pictures, &copy.masks, &copy.records, nullptr),
              E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
}

// The simulation objects: no overlay before a create; a create makes one calculator per screen
// of the colourway (the blotch's included when it is off), fed in order, then rebuilds and
// announces the list; the destroy gives every calculator back, then the overlay.
TEST_F(DesignDocOverlay, OverlayAndHalftonesFollowTheColorway)
{
    design->colorways.push_back(OverlayColorway::Make(3, false));
    design->screens.resize(3);
    design->AddPackage();
    Attach();
    EXPECT_EQ(pattern->OverlayInitialize(FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4601);
    EXPECT_EQ(pattern->HalftoneInitialize(), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4601);
    EXPECT_TRUE(Take().empty());

    ClearSimulationCalls();
    ASSERT_EQ(pattern->OverlayInitialize(TRUE), S_OK) << ErrorOf(pattern);
    EXPECT_EQ(SimulationCalls(),
              (std::vector<std::string>{"setXYZ", "setProperty 0", "setHalftoneCalculator 0", "setXYZ",
                                        "setProperty 1", "setHalftoneCalculator 1", "setXYZ", "setProperty 2",
                                        "setHalftoneCalculator 2"}));
    std::vector<_EObserverEvent> reasons;
    for (const EventSink::Event& e : Take())
        reasons.push_back(e.reason);
    EXPECT_EQ(reasons, (std::vector<_EObserverEvent>{ObserverEvent_AddItemsToOverlayStruct,
                                                     ObserverEvent_OverlayStructChanged}));
    EXPECT_EQ(Simulation()->HalftonesHeld(), 3u);

    CComPtr<ICOMHalftone> second;
    ASSERT_EQ(pattern->GetHalftoneCalc(1, &second), S_OK);
    LayerCopy copy;
    ASSERT_EQ(Current(copy, true), S_OK);
    ASSERT_TRUE(copy.overlay);
    EXPECT_EQ(static_cast<FakeOverlay*>(copy.overlay.p)->Calculator(1), second.p);
    CComPtr<FakeHalftone> fed(static_cast<FakeHalftone*>(second.p));
    EXPECT_EQ(fed->XYZs(), (std::vector<std::vector<float>>{{10, 20, 30}}));
    fed.Release();
    second.Release();
    CComPtr<ICOMHalftone> none;
    EXPECT_EQ(pattern->GetHalftoneCalc(3, &none), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 5);
    EXPECT_EQ(pattern->GetHalftoneCalc(0, nullptr), E_POINTER);

    // Without a create the calculators are remade on the same overlay.
    ClearSimulationCalls();
    ASSERT_EQ(pattern->OverlayInitialize(FALSE), S_OK);
    EXPECT_EQ(SimulationCalls().front(), "destroyHalftone");
    EXPECT_EQ(Simulation()->HalftonesHeld(), 3u);
    EXPECT_EQ(Simulation()->OverlaysHeld(), 1u);

    copy.Free();
    ClearSimulationCalls();
    ASSERT_EQ(pattern->OverlayDestroy(), S_OK);
    EXPECT_EQ(SimulationCalls(), (std::vector<std::string>{"destroyHalftone", "destroyHalftone", "destroyHalftone",
                                                           "destroyOverlay"}));
    EXPECT_EQ(Simulation()->HalftonesHeld(), 0u);
    EXPECT_EQ(Simulation()->OverlaysHeld(), 0u);
    EXPECT_EQ(pattern->OverlayInitialize(FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4601);
}

TEST_F(DesignDocOverlay, WithoutASimulationNothingIsCreated)
{
    BuildFixture();
    host.host.simulationFactory->FailCreations(100);
    Take();
    EXPECT_EQ(pattern->OverlayInitialize(TRUE), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
    EXPECT_TRUE(Take().empty());
    int entire = -1;
    ASSERT_EQ(pattern->GetLengthOfStructForOverlay(&entire), S_OK);
    EXPECT_EQ(entire, 0);
}

// Slots are reused after a removal and kept; the list shows an empty slot as null; the
// pattern's end releases what it still holds (the host finds nothing alive).
TEST_F(DesignDocOverlay, RenderingObjectsReuseEmptySlots)
{
    std::vector<CComPtr<FakeRenderingObj>> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(MakeDouble<FakeRenderingObj>());
    UINT index = 99;
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_EQ(pattern->AddRenderingObj(objects[i], &index), S_OK);
        EXPECT_EQ(index, i);
    }
    ASSERT_EQ(pattern->RemoveRenderingObj(1), S_OK);
    ASSERT_EQ(pattern->RemoveRenderingObj(1), S_OK);
    ASSERT_EQ(pattern->RemoveRenderingObj(7), S_OK);
    ASSERT_EQ(pattern->AddRenderingObj(objects[3], &index), S_OK);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(pattern->RemoveRenderingObj(2), S_OK);

    UINT count = 0;
    IRenderingObj** list = nullptr;
    ASSERT_EQ(pattern->GetRenderingObjList(&count, &list), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(list[0], static_cast<IRenderingObj*>(objects[0]));
    EXPECT_EQ(list[1], static_cast<IRenderingObj*>(objects[3]));
    EXPECT_EQ(list[2], nullptr);
    for (UINT i = 0; i < count; ++i)
        if (list[i])
            list[i]->Release();
    ::CoTaskMemFree(list);
    EXPECT_EQ(pattern->AddRenderingObj(nullptr, &index), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
}

}  // namespace
}  // namespace overlaytest
