// The simulation factory: one shared simple simulation for every name, creation through the
// service locator, a failing simulation class, and a destroyed simulation that stays usable.
#include <gtest/gtest.h>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FailingSimulationClass.h"

namespace {

using pxmtest::PxmHost;

CComPtr<ICOMPXMFactory> NewFactory()
{
    CComPtr<ICOMPXMFactory> factory;
    EXPECT_EQ(CoCreateInstance(CLSID_COMPXMFactory, nullptr, CLSCTX_INPROC_SERVER, IID_ICOMPXMFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    return factory;
}

ICOMSimulation* Ask(ICOMPXMFactory* factory, const char16_t* name, HRESULT expected = S_OK)
{
    CComBSTR text(name);
    ICOMSimulation* simulation = nullptr;
    EXPECT_EQ(factory->createSimulation(text, &simulation), expected);
    return simulation;
}

TEST(PXMFactory, EveryNameGivesTheOneSimpleSimulation)
{
    PxmHost pxm;
    CComPtr<ICOMPXMFactory> factory = NewFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(NewFactory().p, factory.p);  // the singleton
    ICOMSimulation* first = Ask(factory, u"simple");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Ask(factory, u"simple"), first);
    EXPECT_EQ(Ask(factory, u"cms"), first);
    EXPECT_EQ(Ask(factory, u""), first);

    CComBSTR simple(u"simple");
    EXPECT_EQ(factory->createSimulation(simple, nullptr), S_OK);
    CComBSTR other(u"x");
    EXPECT_EQ(factory->destroySimulation(other), S_OK);
    EXPECT_EQ(Ask(factory, u"simple"), first);
    EXPECT_EQ(factory->destroySimulation(simple), S_OK);
}

TEST(PXMFactory, DestroyedSimulationStaysUsableAndTheNextIsNew)
{
    PxmHost pxm;
    CComPtr<ICOMPXMFactory> factory = NewFactory();
    ICOMSimulation* old = Ask(factory, u"simple");
    CComBSTR simple(u"simple");
    ASSERT_EQ(factory->destroySimulation(simple), S_OK);
    ICOMSimulation* fresh = Ask(factory, u"cms");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    // The old pointer was handed out without a reference; it still answers.
    CComPtr<ICOMHalftone> halftone;
    EXPECT_EQ(old->createHalftone(&halftone), S_OK);
    EXPECT_TRUE(halftone);
    EXPECT_EQ(old->destroyHalftone(halftone), S_OK);
    EXPECT_EQ(factory->destroySimulation(simple), S_OK);
}

TEST(PXMFactory, FailingSimulationClassLeavesOutValueAndTable)
{
    PxmHost pxm;
    CComPtr<ICOMPXMFactory> factory = NewFactory();
    CComPtr<FailingSimulationClass> failing = FailingSimulationClass::Make();
    ASSERT_EQ(failing->Register(), S_OK);
    CComBSTR simple(u"simple");
    ICOMSimulation* untouched = reinterpret_cast<ICOMSimulation*>(0x1234);
    EXPECT_EQ(factory->createSimulation(simple, &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<ICOMSimulation*>(0x1234));
    EXPECT_EQ(pxmtest::ErrorOf(factory), OMBRA_E_CHECKEDFAILURE);
    EXPECT_EQ(failing->Creations(), 1);
    ASSERT_EQ(failing->Revoke(), S_OK);
    // Nothing was filed: the next call creates the real object.
    EXPECT_NE(Ask(factory, u"simple"), nullptr);
    EXPECT_EQ(factory->destroySimulation(simple), S_OK);
}

TEST(PXMFactory, ServiceLocatorHandsOutTheFactorysSimulation)
{
    PxmHost pxm;
    ICOMSimulation* complex = DllGetSimulation(OverlayCalcMethod_Complex);
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(DllGetSimulation(OverlayCalcMethod_Simple), complex);
    EXPECT_EQ(Ask(NewFactory(), u"simple"), complex);
    CComBSTR simple(u"simple");
    EXPECT_EQ(NewFactory()->destroySimulation(simple), S_OK);
}

}  // namespace
