// What the screen tests share: a framework host with RawDataUnit and OutputParamUnit registered,
// a FakeCalibrator registered as the data bank, a FakePattern holding a real RawData, screens
// made and ended as their header does, and small readers of the screen's values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/ColorInfo/outputparamunit/tests/OutputParamTestSupport.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakeCalibrator.h"
#include "testing/fwhost/ScreenDoubles.h"

namespace screeninfotest {

using namespace rawdatatest;
using outputparamtest::GraphOf;

// The error number of the COmbraException that `body` throws (freed here); 0 when none.
template <class Body>
int Thrown(Body&& body)
{
    return tagfile_test::ErrorOf(std::forward<Body>(body));
}

class ScreenHost {
public:
    // With `bank` the FakeCalibrator is registered as the calibration data bank.
    explicit ScreenHost(bool bank = true)
    {
        pattern->rawData = MakeRawData(1000, 2000, 10);
        EXPECT_EQ(pattern->rawData->SetPattern(pattern), S_OK);
        if (bank)
            DllSetCalibrator(calibrator);
    }
    ~ScreenHost()
    {
        DllReleaseCalibrator();
        End(pattern->rawData);
        pattern->screenInfo->liveShades = nullptr;
    }
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    // A screen as the header adds one; a failure fails the test and gives null.
    std::unique_ptr<CScreenInfo> Make(unsigned short screenNr, unsigned short shades, unsigned short model = 0,
                                      bool withPattern = true)
    {
        try {
            return std::make_unique<CScreenInfo>(withPattern ? static_cast<IPattern*>(pattern) : nullptr, screenNr,
                                                 shades, model);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "constructing the screen fails with " << e->GetError();
            e->Delete();
            return nullptr;
        }
    }
    // A screen as the header's loader makes one (256 shades, model 0), whose sets learn its
    // number of shades from the screen itself.
    std::unique_ptr<CScreenInfo> MakeForLoad(unsigned short screenNr)
    {
        std::unique_ptr<CScreenInfo> screen = Make(screenNr, 256, 0);
        CScreenInfo* raw = screen.get();
        pattern->screenInfo->liveShades = [raw](USHORT) { return raw->GetNrOfShades(); };
        return screen;
    }
    // Ends a screen as its header does: the sets are destroyed, then the screen deleted.
    void End(std::unique_ptr<CScreenInfo>& screen)
    {
        if (!screen)
            return;
        if (int error = Thrown([&] { screen->DestroySets(); }))
            ADD_FAILURE() << "destroying the sets fails with " << error;
        pattern->screenInfo->liveShades = nullptr;
        screen.reset();
    }
    template <class Itf>
    void End(CComPtr<Itf>& object)
    {
        rawdatatest::End(object);
    }

    DesignHost design;
    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    CComPtr<FakeCalibrator> calibrator = FakeCalibrator::Make();
};

inline std::string Text(BSTR text)
{
    std::string utf8 = com::BstrToUtf8(text);
    SysFreeString(text);
    return utf8;
}

inline std::string NameOf(const CScreenInfo& screen)
{
    BSTR name = nullptr;
    screen.GetName(&name);
    return Text(name);
}

inline std::string ProductionOf(const CScreenInfo& screen)
{
    BSTR name = nullptr;
    screen.GetProductionName(&name);
    return Text(name);
}

inline std::string WrongPPOf(const CScreenInfo& screen)
{
    BSTR name = nullptr;
    screen.GetWrongPPName(&name);
    return Text(name);
}

// The protect or mark flags of the screen, as GetProtect and GetMark hand them out.
inline std::vector<char> FlagsOf(const CScreenInfo& screen, bool transparency,
                                 void (CScreenInfo::*get)(bool, int*, char**) const)
{
    int size = -1;
    char* flags = nullptr;
    (screen.*get)(transparency, &size, &flags);
    std::vector<char> out(flags, flags + size);
    CoTaskMemFree(flags);
    return out;
}

inline std::vector<char> ProtectOf(const CScreenInfo& screen, bool transparency = true)
{
    return FlagsOf(screen, transparency, &CScreenInfo::GetProtect);
}

inline std::vector<char> MarkOf(const CScreenInfo& screen, bool transparency = true)
{
    return FlagsOf(screen, transparency, &CScreenInfo::GetMark);
}

// The set of one device (0 plot, 1 engrave, 2 expose), with a reference.
inline CComPtr<IOutputParam> SetOf(const CScreenInfo& screen, int device)
{
    CComPtr<IOutputParam> set;
    if (device == DevicePlotter)
        screen.GetPlotter(&set);
    else if (device == DeviceEngraver)
        screen.GetEngraver(&set);
    else
        screen.GetExposer(&set);
    return set;
}

inline std::vector<uint16_t> CurrentGraphOf(CScreenInfo& screen)
{
    int size = 0;
    unsigned short* values = nullptr;
    screen.GetRasterGraph(&size, &values);
    std::vector<uint16_t> graph(values, values + size);
    CoTaskMemFree(values);
    return graph;
}

}  // namespace screeninfotest
