// Before Initialize every guarded function of CcmBridge throws 4600; the unguarded ones work.
// A process of its own, since Initialize's spaces stay for the process.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"

namespace {

using bridgetest::ErrorOf;

TEST(CcmBridgeUninitialised, EveryGuardedFunctionThrows4600)
{
    ASSERT_EQ(IsFactoryInitialized(), 0);
    float out[3];
    const float lab1[3] = {50, 10, 10};
    const float lab2[3] = {52, 11, 9};
    std::vector<bridgetest::GuardedCall> cases = bridgetest::TransformCalls();
    cases.push_back({"LabToXYZ", [&] { LabToXYZ(lab1, out); }});
    cases.push_back({"LchToXYZ", [&] { LchToXYZ(lab1, out); }});
    cases.push_back({"XYZToLab", [&] { XYZToLab(lab1, out); }});
    cases.push_back({"XYZToLch", [&] { XYZToLch(lab1, out); }});
    cases.push_back({"DeltaCMC (through its Lab steps)", [&] { DeltaCMC(lab1, lab2, 2, 1); }});
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.call), kCcmConversionError) << c.name;

    // The unguarded functions need no state.
    EXPECT_NEAR(DeltaE(lab1, lab2), std::sqrt(6.0), 1e-6);
    xyYToXYZ({0.25f, 0.5f, 10.f}, out);
    EXPECT_FLOAT_EQ(out[0], 5.f);
    RGBToHSV({255, 0, 0}, out);
    EXPECT_FLOAT_EQ(out[1], 1.f);
    HSVToRGB({0, 0, 1}, out);
    EXPECT_FLOAT_EQ(out[0], 255.f);
    EXPECT_EQ(IsFactoryInitialized(), 0);
}

}  // namespace
