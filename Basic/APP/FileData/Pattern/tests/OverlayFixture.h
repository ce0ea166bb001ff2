// The design of the layer-list and eye-dropper tests: a PatternInAnySTA with its real raw data
// (8 x 6 pixels, no drop) whose colour info and package header are OverlayDesign. The layer
// fixture: the colourway's screens 0 (background), 1, 2, 3 and the blotch 4 in print order;
// package 0 with a model for each of screens 1 to 3 and a quick mask (ordinary mask 0);
// package 1 with a picture, a layer of screen 1 and the alpha mask 1.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/OverlayDoubles.h"
#include "testing/fwhost/PatternTesting.h"

namespace overlaytest {

using patterntest::EventSink;

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// The error number of the object's record.
inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        return -1;
    int number = 0;
    error->GetError(&number);
    return number;
}

// A caller's copy of a layer list, freed with its tables and references.
struct LayerCopy {
    int entire = 0, screens = 0, pictures = 0, masks = 0;
    _structOverlayCalc* records = nullptr;
    CComPtr<ICOMOverlay> overlay;
    LayerCopy() = default;
    LayerCopy(const LayerCopy&) = delete;
    LayerCopy& operator=(const LayerCopy&) = delete;
    ~LayerCopy() { Free(); }
    void Free()
    {
        for (int i = 0; records && i < entire; ++i) {
            if (records[i].pIBaseColor)
                records[i].pIBaseColor->Release();
            ::CoTaskMemFree(records[i].pboMarked);
        }
        ::CoTaskMemFree(records);
        records = nullptr;
        entire = 0;
    }
    const _structOverlayCalc& operator[](int i) const { return records[i]; }
};

// The fields of a layer that the build fills, for comparison.
using LayerRow = std::tuple<int, int, int, int, int, int, int, int>;  // package, model, screen, shades,
                                                                     // opacity, repeat, alpha index, pixmap
inline LayerRow Row(const _structOverlayCalc& r)
{
    return {r.usPackageNr, r.usModelPos, r.usScreenNr, static_cast<int>(r.eHalftoneMode), r.usModelOpacity,
            r.usRepeat, r.shAlphaMask, static_cast<int>(r.ePixmapType)};
}
inline std::vector<LayerRow> Rows(const LayerCopy& copy)
{
    std::vector<LayerRow> rows;
    for (int i = 0; i < copy.entire; ++i)
        rows.push_back(Row(copy[i]));
    return rows;
}

class OverlayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        pattern = patterntest::MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        CComPtr<IRawData> raw;
        ASSERT_EQ(pattern->GetRawData(&raw), S_OK);
        ASSERT_EQ(raw->SetWidthPixel(kWidth, FALSE), S_OK);
        ASSERT_EQ(raw->SetHeightPixel(kHeight, FALSE), S_OK);
        design = OverlayDesign::Make();
        sink = EventSink::Make();
        sink->Watch(pattern);
    }
    void TearDown() override
    {
        if (pattern) {
            pattern->OverlayDestroy();
            patterntest::EndPattern(pattern);
        }
        sink.Release();
        design.Release();
    }

    // The layer fixture (see the file comment), attached to the pattern.
    void BuildFixture(bool blotch = false)
    {
        design->colorways.push_back(OverlayColorway::Make(5, blotch));
        design->screens.resize(5);
        const USHORT p0 = design->AddPackage();
        const USHORT p1 = design->AddPackage();
        OverlayPackage* zero = design->packages[p0];
        OverlayPackage* one = design->packages[p1];
        for (USHORT s = 1; s <= 3; ++s)
            design->screens[s].models[0] =
                static_cast<short>(zero->Add(ModelType_Screen, PixmapType_L08Compressed, Model(10 * s)));
        design->screens[2].shades = 2;
        zero->quickMask = static_cast<short>(zero->Add(ModelType_QuickMask, PixmapType_L08Expanded, Model(0)));
        design->masks.push_back({-1, zero->quickMask, SelectStatus_On});
        one->picture = one->Add(ModelType_Picture, PixmapType_TrCCompressed, Model(0x00445566));
        design->pictures[p1] = {};
        design->screens[1].models[p1] =
            static_cast<short>(one->Add(ModelType_Screen, PixmapType_L08Compressed, Model(200)));
        const USHORT alpha = one->Add(ModelType_AlphaMask, PixmapType_L08Expanded, Model(255));
        design->masks.push_back({static_cast<short>(p1), static_cast<short>(alpha), SelectStatus_On});
        Attach();
    }
    CComPtr<OverlayModel> Model(unsigned value) { return OverlayModel::Make(kWidth, kHeight, value); }

    void Attach()
    {
        ASSERT_EQ(pattern->SetColorInfo(design), S_OK);
        ASSERT_EQ(pattern->SetImageModelContainerHeader(design), S_OK);
        ASSERT_EQ(pattern->SetNrOfPackages(static_cast<USHORT>(design->packages.size())), S_OK);
    }

    HRESULT Current(LayerCopy& copy, bool overlay = false)
    {
        copy.Free();
        return pattern->GetOverlayStructForCurrentColorway(&copy.entire, &copy.screens, &copy.pictures, &copy.masks,
                                                           &copy.records, overlay ? &copy.overlay : nullptr);
    }
    HRESULT ForColorway(USHORT colorway, LayerCopy& copy)
    {
        copy.Free();
        return pattern->GetOverlayStructForColorway(colorway, &copy.entire, &copy.screens, &copy.pictures,
                                                    &copy.masks, &copy.records, nullptr);
    }
    // Rebuilds the stored list and fetches a copy of it.
    void Rebuild(LayerCopy& copy)
    {
        ASSERT_EQ(pattern->UpdateStructForOverlayCalc(FALSE), S_OK) << ErrorOf(pattern);
        ASSERT_EQ(Current(copy), S_OK) << ErrorOf(pattern);
    }
    std::vector<EventSink::Event> Take() { return std::exchange(sink->events, {}); }

    patterntest::PatternHost host;
    CComPtr<IPattern> pattern;
    CComPtr<OverlayDesign> design;
    CComPtr<EventSink> sink;
};

}  // namespace overlaytest
