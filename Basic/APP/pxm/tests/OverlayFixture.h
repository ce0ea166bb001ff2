// An overlay with its calculators for the overlay tests: slot 0 the ground, slots 1 … the inks,
// each set with setXYZ and a property, and the reference model's view of the same layers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"

namespace pxmtest {

struct Ink {
    pxmref::Vec3 lab;
    _EBaseColorProperties property = BCP_None;
};

inline const Ink kWhiteGround{{100, 0, 0}};
inline const Ink kColouredGround{{80, 10, 20}};
inline const Ink kCyan{{55, -37, -50}};
inline const Ink kMagenta{{48, 74, -3}};
inline const Ink kYellow{{89, -5, 93}};
inline const Ink kBlack{{20, 1, -2}};

class OverlayFixture {
public:
    explicit OverlayFixture(PxmHost& pxm) : pxm_(pxm), simulation(pxm.NewSimulation())
    {
        EXPECT_EQ(simulation->createOverlay(&overlay), S_OK);
    }
    ~OverlayFixture()
    {
        if (overlay)
            simulation->destroyOverlay(overlay);
        for (auto& calc : calcs)
            simulation->destroyHalftone(calc);
    }

    // Sets slot `slot` (making calculators up to it) to the ink.
    void SetSlot(int slot, const Ink& ink)
    {
        while (static_cast<int>(calcs.size()) <= slot) {
            CComPtr<ICOMHalftone> calc;
            EXPECT_EQ(simulation->createHalftone(&calc), S_OK);
            EXPECT_EQ(overlay->setHalftoneCalculator(static_cast<int>(calcs.size()), calc), S_OK);
            calcs.push_back(calc);
            layers.emplace_back();
        }
        const pxmref::Vec3 xyz = XyzOfLab(float(ink.lab[0]), float(ink.lab[1]), float(ink.lab[2]));
        float values[3] = {float(xyz[0]), float(xyz[1]), float(xyz[2])};
        ASSERT_EQ(calcs[slot]->setXYZ(values), S_OK);
        ASSERT_EQ(calcs[slot]->setProperty(ink.property), S_OK);
        layers[slot].energy = pxm_.model->EnergyRows({values[0], values[1], values[2]});
        layers[slot].property = ink.property;
    }

    // Ground and inks on slots 0 … n, print order 1 … n.
    void Setup(const Ink& ground, const std::vector<Ink>& inks)
    {
        SetSlot(0, ground);
        std::vector<int> order;
        for (size_t i = 0; i < inks.size(); ++i) {
            SetSlot(static_cast<int>(i + 1), inks[i]);
            order.push_back(static_cast<int>(i + 1));
        }
        ASSERT_EQ(overlay->prepareLayers(static_cast<int>(order.size()), order.data()), S_OK);
        order_ = order;
    }

    // The reference triple of densities by print position.
    pxmref::Triple Reference(const std::vector<int>& d, bool propertyAware)
    {
        std::vector<const pxmref::Layer*> printed;
        for (int slot : order_)
            printed.push_back(&layers[slot]);
        int white = 0;
        bool last = false;
        const pxmref::Vec3 sum = pxmref::Model::Sum(printed, d, layers[0].energy[255], Factors(), propertyAware,
                                                    &white, &last);
        pxmref::Triple triple = pxmref::Model::Encode(sum);
        if (white > 0)
            triple = pxm_.model->WhiteCorrect(triple, last ? pxmref::kUpper : pxmref::kLower, white);
        return triple;
    }

    std::vector<double> Factors()
    {
        double factors[100];
        int count = 0;
        EXPECT_EQ(pxm_.host.settings->GetOverlayFactors(100, &count, factors), S_OK);
        return std::vector<double>(factors, factors + count);
    }

    // One call of pxmL08ToTRC over 1 × 1 planes (null for a density of -1), colourway -100 (the
    // calculators keep what was set); the pixel's four bytes.
    std::array<int, 4> Pixel(const std::vector<int>& d, HRESULT expected = S_OK)
    {
        std::vector<uint8_t> bytes(d.size());
        std::vector<void*> planes(d.size());
        for (size_t i = 0; i < d.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(d[i]);
            planes[i] = d[i] < 0 ? nullptr : &bytes[i];
        }
        unsigned char out[4] = {7, 7, 7, 0xA5};
        EXPECT_EQ(overlay->pxmL08ToTRC(planes.data(), static_cast<int>(d.size()), 1, 1, 0, 0, out, 1, 1, 0, 0, 255,
                                       1, 1, nullptr, -100),
                  expected);
        return {out[0], out[1], out[2], out[3]};
    }

    PxmHost& pxm_;
    CComPtr<ICOMSimulation> simulation;
    CComPtr<ICOMOverlay> overlay;
    std::vector<CComPtr<ICOMHalftone>> calcs;
    std::vector<pxmref::Layer> layers;
    std::vector<int> order_;
};

}  // namespace pxmtest
