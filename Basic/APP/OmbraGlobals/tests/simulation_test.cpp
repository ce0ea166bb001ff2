// DllGetSimulation: the factory is created once per process, asked for "cms" or "simple", and
// its simulation is handed out without a reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fwhost/FakeSimulation.h"
#include "Includes/OmbraGlobals.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"

namespace {

// The reference count of an object, probed without changing it.
ULONG ReferencesOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

class SimulationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(factoryClass_->Register(), S_OK); }
    void TearDown() override { EXPECT_EQ(factoryClass_->Revoke(), S_OK); }

    ombratest::Apartment apartment_;
    CComPtr<FakePXMFactoryClass> factoryClass_ = FakePXMFactoryClass::Make();
};

// One test: the factory is the process's, made by the first call that succeeds.
TEST_F(SimulationTest, FactoryIsMadeOnceAndAskedByMethod)
{
    factoryClass_->FailCreations(1);
    EXPECT_EQ(DllGetSimulation(OverlayCalcMethod_Simple), nullptr);  // creation failed: null
    EXPECT_EQ(factoryClass_->Creations(), 1);

    struct Case {
        int method;
        const char* name;
    };
    const Case cases[] = {{1, "cms"}, {0, "simple"}, {7, "simple"}, {-1, "simple"}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        ICOMSimulation* simulation = DllGetSimulation(static_cast<_EOverlayCalcMethod>(c.method));
        ASSERT_NE(simulation, nullptr) << c.method;
        ASSERT_NE(factoryClass_->Factory(), nullptr);
        EXPECT_EQ(simulation, factoryClass_->Factory()->Simple()) << c.method;
        expected.push_back(c.name);
    }
    EXPECT_EQ(factoryClass_->Factory()->Requests(), expected);
    EXPECT_EQ(factoryClass_->Creations(), 2);  // tried again after the failure, then kept

    ICOMSimulation* simulation = DllGetSimulation(OverlayCalcMethod_Simple);
    ULONG references = ReferencesOf(simulation);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(DllGetSimulation(OverlayCalcMethod_Complex), simulation);
    EXPECT_EQ(ReferencesOf(simulation), references);  // the pointer carries no reference
    EXPECT_EQ(factoryClass_->Creations(), 2);
    DllReleaseSimulation();
    EXPECT_EQ(DllGetSimulation(OverlayCalcMethod_Simple), simulation);  // the factory is kept
    EXPECT_EQ(factoryClass_->Creations(), 2);

    // The simulation is a working one: its halftones answer.
    CComPtr<ICOMHalftone> halftone;
    ASSERT_EQ(simulation->createHalftone(&halftone), S_OK);
    float xyz[3] = {41.2f, 21.3f, 1.9f};
    EXPECT_EQ(halftone->setXYZ(xyz), S_OK);
    float rgb[3] = {};
    float* place = rgb;
    EXPECT_EQ(halftone->toRGB(100, &place), S_OK);
    EXPECT_EQ(rgb[0], 100.0f);
    EXPECT_EQ(rgb[1], 155.0f);
    EXPECT_EQ(rgb[2], 50.0f);
    EXPECT_EQ(simulation->destroyHalftone(halftone), S_OK);
}

}  // namespace
