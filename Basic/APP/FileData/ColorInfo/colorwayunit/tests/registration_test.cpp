// The module's registration: ProgIDs, class descriptions, threading model and type library of
// both classes, and the interfaces each class answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

using namespace colorwaytest;

std::optional<std::string> ReadText(const std::string& path, const char* value = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char data[512] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LONG result = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

TEST(ColorwayRegistration, BothClassesAreRegisteredWithTheirNames)
{
    ColorwayScope scope(false);
    struct Case {
        CLSID clsid;
        const char16_t* progId;
        const char16_t* independent;
        const char* description;
    };
    const Case cases[] = {
        {CLSID_BaseColor, u"ColorwayUnit.BaseColor.1", u"ColorwayUnit.BaseColor", "BaseColor Class"},
        {CLSID_ColorwayHeader, u"ColorwayUnit.ColorwayHeader.1", u"ColorwayUnit.ColorwayHeader",
         "ColorwayHeader Class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (const char16_t* progId : {c.progId, c.independent}) {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
        }
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        EXPECT_EQ(ReadText(key), c.description);
        EXPECT_EQ(ReadText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ReadText(key + "\\TypeLib"), com::GuidToString(LIBID_COLORWAYUNITLib));
        std::string independent;
        for (const char16_t* p = c.independent; *p; ++p)
            independent += static_cast<char>(*p);
        EXPECT_TRUE(ReadText(independent + "\\CurVer").has_value());
    }
}

TEST(ColorwayRegistration, EachClassAnswersItsOwnInterfaces)
{
    Design design;
    CComPtr<IBaseColor> color = MakeBaseColor();
    CComPtr<IUnknown> other;
    EXPECT_EQ(color->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&other)), S_OK);
    other.Release();
    EXPECT_EQ(color->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&other)), S_OK);
    other.Release();
    for (const IID& refused : {IID_IOmbraCreate, IID_IObserving, IID_IFinalDestroy}) {
        EXPECT_EQ(color->QueryInterface(refused, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    }
    CComPtr<IColorwayHeader> header = design.Make();
    for (const IID& iid : {IID_IColorwayHeader, IID_IColorwayColor, IID_IOmbraCreate, IID_ITagObject, IID_IObserving,
                           IID_IObserverSink, IID_ITDError, IID_IFinalDestroy}) {
        EXPECT_EQ(header->QueryInterface(iid, reinterpret_cast<void**>(&other)), S_OK);
        other.Release();
    }
}

}  // namespace
