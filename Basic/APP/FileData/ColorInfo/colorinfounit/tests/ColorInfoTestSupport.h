// What the colour info's tests share: one framework host per process with the colour-transform
// set-up of the colourway tests, a fixture that registers the coordinate, colour info, screen
// info, colourway and output parameter modules in the test's data root and creates a colour info
// over a FakePattern, a sink that records the colour info's own events with their bytes, and
// small helpers for records.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FakeTimeRegistration.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/win32/RegistryTransaction.h"

namespace colorinfotest {

using colorwaytest::Bytes;
using colorwaytest::ErrorOf;
using colorwaytest::Le;
using colorwaytest::MakeBaseColor;
using colorwaytest::MemoryArchive;
using colorwaytest::ReadAll;
using colorwaytest::Slice;
using colorwaytest::TextOf;

inline CComPtr<ITagObject> TagOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    EXPECT_EQ(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), S_OK);
    return tag;
}

// The error number of the object's record with its source file and line.
inline std::string WhereOf(IUnknown* object)
{
    CComPtr<ITDError> errors;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))))
        return "no record";
    _TDComError info{};
    errors->GetAllInfo(&info);
    SysFreeString(info.bstrLangIndependant);
    return std::to_string(info.inErrNumber) + " at " + info.szSourceFileName + ":" +
           std::to_string(info.inSourceLineNumber);
}

// Records every event sent to it: reason and data bytes.
class EventSink : public CComObjectRootEx<CComSingleThreadModel>, public IObserverSink {
public:
    struct Event {
        _EObserverEvent reason;
        Bytes data;
    };
    BEGIN_COM_MAP(EventSink)
    COM_INTERFACE_ENTRY(IObserverSink)
    END_COM_MAP()

    static CComPtr<EventSink> Make()
    {
        CComObject<EventSink>* made = nullptr;
        CComObject<EventSink>::CreateInstance(&made);
        return CComPtr<EventSink>(made);
    }
    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* id) override
    {
        *id = 0x7FFF0001;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent reason, void* data, int size) override
    {
        Event event{reason, {}};
        if (data && size > 0)
            event.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        events.push_back(event);
        return S_OK;
    }
    // The data of the last event of that reason; fails the test when there is none.
    Bytes Last(_EObserverEvent reason) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->reason == reason)
                return it->data;
        }
        ADD_FAILURE() << "no event " << reason;
        return {};
    }
    int Count(_EObserverEvent reason) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.reason == reason;
        return n;
    }
    std::vector<Event> events;
};

class ColorInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DllSetTimeReg(timeRegistration);
        // The host lives for the whole process, but each test has a data root of its own, so the
        // coordinate module the raw data needs is registered here too. One registry transaction
        // for all the registrations: one database commit in place of one per value.
        {
            win32::RegistryTransaction registrations;
            for (const char* module : {TARVO_COORDUNIT_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER,
                                       TARVO_OUTPUTPARAM_SERVER, TARVO_RAWDATA_SERVER}) {
                EXPECT_EQ(com::RegisterServerModule(module), S_OK) << module;
            }
        }
        liveBefore = FwLiveObjects();
        pattern = FakePattern::Make(1);
        pattern->rawData = rawdatatest::MakeRawData(64, 64, 1.0);
        colorInfo = Make(pattern);
        pattern->colorInfo = colorInfo;
        Serve(colorInfo);
        Watch(colorInfo);
    }
    void TearDown() override
    {
        if (pattern) {
            pattern->colorInfo.Release();
            pattern->maskInfoHeader.Release();
            pattern->screenInfoHeader = nullptr;
        }
        End(colorInfo);
        for (auto& other : others)
            End(other);
        others.clear();
        if (pattern)
            rawdatatest::End(pattern->rawData);
        pattern.Release();
        sink.Release();
        EXPECT_EQ(FwLiveObjects(), liveBefore) << "a test object is still alive";
        DllReleaseTimeReg();
    }

    // A colour info created by CLSID for the pattern.
    CComPtr<IColorInfo> Make(IPattern* on)
    {
        CComPtr<IColorInfo> made;
        ColorInfoCreateInfo info{on};
        try {
            CreateTemplateComponent(made, CLSID_ColorInfo, &info);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "creation fails with " << e->GetError();
            e->Delete();
        }
        return made;
    }
    // The pattern hands out this colour info's headers, as the real pattern does.
    void Serve(IColorInfo* which)
    {
        CComPtr<IScreenInfoHeader> screens;
        which->GetScreenInfoHeader(&screens);
        pattern->screenInfoHeader = screens;
        pattern->maskInfoHeader.Release();
        which->GetMaskInfoHeader(&pattern->maskInfoHeader);
    }
    void Watch(IColorInfo* which)
    {
        CComPtr<IObserving> observing;
        ASSERT_EQ(which->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), S_OK);
        ASSERT_EQ(observing->AddObserver(sink), S_OK);
    }
    static void End(CComPtr<IColorInfo>& which)
    {
        try {
            DestroyAndFinalRelease(which);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "ending fails with " << e->GetError();
            e->Delete();
        }
    }

    // Adds a screen of package 0 with a model and the given RGB colour.
    void AddScreen(IColorInfo* which, ULONG rgb = 0x102030)
    {
        CComPtr<IBaseColor> colour = MakeBaseColor();
        colour->SetRGBColor(rgb);
        ASSERT_EQ(which->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK) << WhereOf(which);
    }
    std::u16string NameOf(IColorInfo* which, USHORT colorway)
    {
        CComPtr<IColorwayHeader> header;
        EXPECT_EQ(which->GetColorwayHeader(colorway, &header), S_OK);
        BSTR name = nullptr;
        header->GetName(&name);
        return TextOf(name);
    }
    USHORT NumberOf(IColorInfo* which, USHORT colorway)
    {
        CComPtr<IColorwayHeader> header;
        EXPECT_EQ(which->GetColorwayHeader(colorway, &header), S_OK);
        USHORT nr = 0xFFFF;
        header->GetColorwayNr(&nr);
        return nr;
    }
    USHORT Current(IColorInfo* which)
    {
        USHORT c = 0xFFFF;
        which->GetCurrentColorway(&c);
        return c;
    }
    USHORT Colorways(IColorInfo* which)
    {
        USHORT n = 0;
        which->GetNumberOfColorways(&n);
        return n;
    }
    USHORT Screens(IColorInfo* which)
    {
        USHORT n = 0;
        which->GetNumberOfScreens(0, &n);
        return n;
    }
    USHORT Masks(IColorInfo* which)
    {
        USHORT n = 0;
        which->GetNumberOfMasks(&n);
        return n;
    }
    // Each colourway header carries its index as its number.
    void ExpectNumbersFollowIndexes(IColorInfo* which)
    {
        for (USHORT i = 0; i < Colorways(which); ++i)
            EXPECT_EQ(NumberOf(which, i), i) << "colourway " << i;
    }

    colorwaytest::ColorwayScope scope;
    CComPtr<FakeTimeRegistration> timeRegistration = FakeTimeRegistration::Make();
    CComPtr<FakePattern> pattern;
    CComPtr<IColorInfo> colorInfo;
    CComPtr<EventSink> sink = EventSink::Make();
    std::vector<CComPtr<IColorInfo>> others;  // further colour infos, ended at the end
    int liveBefore = 0;
};

inline uint64_t ReadU64(const Bytes& bytes, size_t at, bool intel = true)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(bytes[at + (intel ? i : 7 - i)]) << (8 * i);
    return v;
}

inline uint32_t ReadU16(const Bytes& bytes, size_t at, bool intel = true)
{
    return intel ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
}

inline void Patch(Bytes& bytes, size_t at, uint64_t value, int width, bool intel = true)
{
    const Bytes b = Le(value, width, intel);
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

inline void WriteAll(CBinFileArchiver& archive, const Bytes& bytes)
{
    archive.Seek(0, 0, false);
    archive.SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    archive.Seek(0, 0, false);
}

}  // namespace colorinfotest
