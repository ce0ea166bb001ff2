// The module's registration: ProgIDs, class descriptions, threading model and type library of
// both classes, and the interfaces each class answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/ClassesText.h"

namespace {

using namespace colorwaytest;

using testing_support::ClassesText;

// Resolves the versioned and the version-independent ProgID of both classes to a CLSID, then reads
// the keys below that CLSID. Both ProgIDs of a class must lead to the same CLSID.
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
            // A failed lookup ends the test here, since the comparison below would then look at a
            // CLSID that was never filled in.
            ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
        }
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        // ClassesText gives an optional, so a missing key or value shows up as a failed comparison
        // instead of a crash.
        EXPECT_EQ(ClassesText(key), c.description);
        EXPECT_EQ(ClassesText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ClassesText(key + "\\TypeLib"), com::GuidToString(LIBID_COLORWAYUNITLib));
        std::string independent;
        // Narrowing character by character is enough because the ProgIDs in the table are plain
        // ASCII.
        for (const char16_t* p = c.independent; *p; ++p)
            independent += static_cast<char>(*p);
        EXPECT_TRUE(ClassesText(independent + "\\CurVer").has_value());
    }
}

// Design is declared first and so destroyed last, after the color and header pointers taken in
// this test have been released.
TEST(ColorwayRegistration, EachClassAnswersItsOwnInterfaces)
{
    Design design;
    CComPtr<IBaseColor> color = MakeBaseColor();
    CComPtr<IUnknown> other;
    EXPECT_EQ(color->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&other)), S_OK);
    // A successful query hands over a reference, and writing through &other does not release what
    // it already holds. It must therefore be emptied before the next query.
    other.Release();
    EXPECT_EQ(color->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&other)), S_OK);
    other.Release();
    for (const IID& refused : {IID_IOmbraCreate, IID_IObserving, IID_IFinalDestroy}) {
        // A refused query leaves no reference behind, so this loop needs no Release, unlike the
        // one below.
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
