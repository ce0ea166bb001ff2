// The simulation factory: one shared simple simulation for every name, creation through the
// service locator, a failing simulation class, and a destroyed simulation that stays usable.
#include <gtest/gtest.h>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/mfc/StringTable.h"
#include "testing/ClassesText.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FailingSimulationClass.h"

// Checks how the module registers its classes and how its factory creates, shares and drops the
// simulation. The address of this exported int leads to the module's instance, from which the
// string table is read. Each test starts its own PxmHost, because the classes must be registered
// before anything can be created. The factory tests then go through NewFactory and Ask, and end by
// destroying the name "simple" so that no simulation stays filed in the factory.
extern "C" int inBCDummyForPXM;

namespace {

using pxmtest::PxmHost;
using testing_support::ClassesText;

TEST(PXMModule, ClassesAreRegisteredForBothModelsWithTheirNames)
{
    PxmHost pxm;
    struct Case {
        CLSID clsid;
        const char16_t* progId;
        const char16_t* independent;
        const char* description;
    };
    const Case cases[] = {
        {CLSID_COMPXMFactory, u"PXM.PXMFactory.1", u"PXM.PXMFactory", "PXMFactory Class"},
        {CLSID_OverlaySimple, u"PXM.OverlaySimple.1", u"PXM.OverlaySimple", "OverlaySimple Class"},
        {CLSID_HalftoneSimple, u"PXM.HalftoneSimple.1", u"PXM.HalftoneSimple", "HalftoneSimple Class"},
        {CLSID_Simulation, u"PXM.Simulation.1", u"PXM.Simulation", "Simulation Class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The versioned and the version-independent name must both lead to the same class.
        for (const char16_t* progId : {c.progId, c.independent}) {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
        }
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        EXPECT_EQ(ClassesText(key), c.description);
        EXPECT_EQ(ClassesText(key + "\\InprocServer32", "ThreadingModel"), "Both");
        EXPECT_EQ(ClassesText(key + "\\TypeLib"), com::GuidToString(LIBID_PXMLib));
    }
    // The module's string table and its exported int.
    HINSTANCE module = com::ModuleInstanceOf(&inBCDummyForPXM);
    const std::pair<UINT, const char*> strings[] = {
        {100, "PXM"}, {101, "PXMFactory Class"}, {102, "OverlaySimple Class"},
        {103, "HalftoneSimple Class"}, {104, "Simulation Class"}};
    // LoadString returns the number of characters copied, so 0 means the module has no string of
    // that number.
    for (auto [id, text] : strings) {
        char buffer[64] = {};
        EXPECT_GT(LoadString(module, id, buffer, sizeof(buffer)), 0) << id;
        EXPECT_STREQ(buffer, text);
    }
    EXPECT_EQ(inBCDummyForPXM, 0);
}

// The overlay is also asked for IMarshal, which the halftone and the simulation are not. One
// pointer serves all the queries and is released after each, since a query writes straight over it
// and would lose the reference it held.
TEST(PXMModule, OverlayIsAgileAndEachClassAnswersItsInterfaces)
{
    PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    CComPtr<ICOMOverlay> overlay;
    ASSERT_EQ(simulation->createOverlay(&overlay), S_OK);
    CComPtr<ICOMHalftone> halftone;
    ASSERT_EQ(simulation->createHalftone(&halftone), S_OK);
    CComPtr<IUnknown> face;
    for (const IID* iid : {&IID_IMarshal, &IID_IObserverSink, &IID_IObserving, &IID_ITDError}) {
        EXPECT_EQ(overlay->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
        face.Release();
    }
    for (const IID* iid : {&IID_IObserverSink, &IID_IObserving, &IID_ITDError}) {
        EXPECT_EQ(halftone->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
        face.Release();
    }
    EXPECT_EQ(simulation->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&face)), S_OK);
    face.Release();
    // The smart pointers still hold their references here, so both objects outlive the destroy
    // calls and go at the end of the test.
    simulation->destroyOverlay(overlay);
    simulation->destroyHalftone(halftone);
}

CComPtr<ICOMPXMFactory> NewFactory()
{
    CComPtr<ICOMPXMFactory> factory;
    EXPECT_EQ(CoCreateInstance(CLSID_COMPXMFactory, nullptr, CLSCTX_INPROC_SERVER, IID_ICOMPXMFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    return factory;
}

// Returns a borrowed pointer: the factory adds no reference for the caller, so it must not be
// released. It starts as null, so a failed call that writes nothing gives null.
ICOMSimulation* Ask(ICOMPXMFactory* factory, const char16_t* name, HRESULT expected = S_OK)
{
    CComBSTR text(name);
    ICOMSimulation* simulation = nullptr;
    EXPECT_EQ(factory->createSimulation(text, &simulation), expected);
    return simulation;
}

// Creation ignores the name, even an empty one, but destruction does not. Destroying "x" succeeds
// and leaves the shared object in place, as the same pointer coming back afterwards shows.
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
    // A null out pointer is accepted and still reports success.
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
    // The old object is still alive at this point, so the new one cannot reuse its address and
    // comparing the pointers is meaningful.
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

// Replaces the simulation class with one that fails, to see what the factory leaves behind. The
// class is registered after the host has registered the real one, and is revoked before the last
// request so that the real one is found again.
TEST(PXMFactory, FailingSimulationClassLeavesOutValueAndTable)
{
    PxmHost pxm;
    CComPtr<ICOMPXMFactory> factory = NewFactory();
    CComPtr<FailingSimulationClass> failing = FailingSimulationClass::Make();
    ASSERT_EQ(failing->Register(), S_OK);
    CComBSTR simple(u"simple");
    // A marker that is only compared, never dereferenced. Finding it unchanged proves that a
    // failed call does not write to the out pointer, not even null.
    ICOMSimulation* untouched = reinterpret_cast<ICOMSimulation*>(0x1234);
    EXPECT_EQ(factory->createSimulation(simple, &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<ICOMSimulation*>(0x1234));
    EXPECT_EQ(pxmtest::ErrorOf(factory), OMBRA_E_CHECKEDFAILURE);
    // One creation shows that the error came from the class itself and that the factory did not
    // try again.
    EXPECT_EQ(failing->Creations(), 1);
    ASSERT_EQ(failing->Revoke(), S_OK);
    // Nothing was filed: the next call creates the real object.
    EXPECT_NE(Ask(factory, u"simple"), nullptr);
    EXPECT_EQ(factory->destroySimulation(simple), S_OK);
}

// Both calculation methods give the same object, and a factory obtained separately hands it out
// too, so the locator and direct callers share one simulation. Destroying it through any factory
// pointer therefore affects them all.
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
