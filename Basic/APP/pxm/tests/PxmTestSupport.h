// What the PXM tests share: a framework host with the real settings store, the database
// stand-in, ColorTransform, ColorwayUnit and PXM registered in the test's data root, a monitor
// profile (lcms2's sRGB unless another is asked for) and CcmBridge started; the reference model
// on CcmBridge's white; and a design with a real colourway whose base colours are set through
// their interfaces. One host per process, so the programs run each case in a process of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/pxm/OverlayFactors.h"
#include "Basic/APP/pxm/WhiteFactors.h"
#include "Basic/APP/pxm/tests/reference/ReferenceModel.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/ColorwayItf.h"
#include "Includes/SimulationItf.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwFrameworkHost.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"

namespace pxmtest {

// The monitor profile of a test: lcms2's sRGB, or a Debian profile.
enum class Monitor { LcmsSrgb, ColordSrgb, ColordAdobeRgb };

inline std::string InstallMonitor(Monitor monitor)
{
    const std::filesystem::path file = colour_testing::SystemColourFolder() / "Monitor.icm";
    if (monitor == Monitor::LcmsSrgb) {
        EXPECT_TRUE(colour_testing::WriteProfile(file, colour_testing::SrgbProfile()));
        return file.string();
    }
    std::string why;
    const std::string path = colour_testing::FindDebianProfile(
        monitor == Monitor::ColordSrgb ? colour_testing::DebianProfile::ColordSrgb
                                       : colour_testing::DebianProfile::ColordAdobeRgb,
        why);
    if (path.empty()) {
        ADD_FAILURE() << why;
        return {};
    }
    std::filesystem::copy_file(path, file, std::filesystem::copy_options::overwrite_existing);
    return file.string();
}

class PxmHost {
public:
    explicit PxmHost(Monitor monitor = Monitor::LcmsSrgb) : host(TARVO_REGISTRYUNIT_SERVER)
    {
        for (const char* server : {TARVO_COLORTRANSFORM_SERVER, TARVO_COLORWAY_SERVER, TARVO_PXM_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
        profile = InstallMonitor(monitor);
        CComBSTR name(u"Monitor.icm");
        EXPECT_EQ(host.settings->SetMonitorProfileString(name), S_OK);
        EXPECT_EQ(CCcmBridgeApp::Initialize(), 1);
        const double* white = DllGetCIEFactory().getWhitePoint()->getXYZ();
        model = std::make_unique<pxmref::Model>(cmsCIEXYZ{white[0], white[1], white[2]});
    }
    ~PxmHost()
    {
        CCcmBridgeApp::ReleaseAll();
        pxm::FreeOverlayFactorTable();
        pxm::ResetMattWhiteFactors();
    }
    PxmHost(const PxmHost&) = delete;
    PxmHost& operator=(const PxmHost&) = delete;

    // A new simulation object by CLSID (not through the factory).
    CComPtr<ICOMSimulation> NewSimulation()
    {
        CComPtr<ICOMSimulation> simulation;
        EXPECT_EQ(CoCreateInstance(CLSID_Simulation, nullptr, CLSCTX_INPROC_SERVER, IID_ICOMSimulation,
                                   reinterpret_cast<void**>(&simulation)),
                  S_OK);
        return simulation;
    }

    FwFrameworkHost host;
    std::string profile;
    std::unique_ptr<pxmref::Model> model;
};

// The error number an object's ITDError holds (-1 for none).
inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        return -1;
    int number = -1;
    return SUCCEEDED(error->GetError(&number)) ? number : -1;
}

// A pattern whose colour info hands out one real colourway (number 0) of `colours` colours,
// with the blotch flag as asked. SetColour sets a colour's XYZ and property through its base
// colour.
class Design {
public:
    explicit Design(int colours, bool blotch = true)
    {
        colorInfo->screenInfoHeader = static_cast<IScreenInfoHeader*>(pattern->screenInfo.p);
        pattern->colorInfo = colorInfo;
        ColorwayHeaderCreateInfo info{pattern, colorInfo, 0};
        CreateTemplateComponent(header, CLSID_ColorwayHeader, &info);
        for (int i = 1; i < colours; ++i) {
            CComPtr<IBaseColor> color;
            EXPECT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                       reinterpret_cast<void**>(&color)),
                      S_OK);
            EXPECT_EQ(header->AddScreen(color), S_OK);
        }
        EXPECT_EQ(header->SetBlotch(blotch ? 1 : 0, 0), S_OK);
        header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colors));
        colorInfo->heldColorways[0] = header;
    }
    ~Design()
    {
        colors.Release();
        colorInfo->heldColorways.clear();
        try {
            DestroyAndFinalRelease(header);
        } catch (COmbraException* e) {
            e->Delete();
        }
        pattern->colorInfo.Release();
        colorInfo.Release();
        pattern.Release();
    }
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    void SetColour(int i, const pxmref::Vec3& xyz, _EBaseColorProperties property = BCP_None)
    {
        CComPtr<IBaseColor> color;
        ASSERT_EQ(colors->GetColor(static_cast<USHORT>(i), &color), S_OK);
        ASSERT_EQ(color->SetXYZ(float(xyz[0]), float(xyz[1]), float(xyz[2])), S_OK);
        ASSERT_EQ(color->SetProperty(property), S_OK);
    }

    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    CComPtr<IColorwayHeader> header;
    CComPtr<IColorwayColor> colors;
};

// XYZ of a Lab colour through CcmBridge.
inline pxmref::Vec3 XyzOfLab(float L, float a, float b)
{
    float xyz[3];
    LabToXYZ({L, a, b}, xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

}  // namespace pxmtest
