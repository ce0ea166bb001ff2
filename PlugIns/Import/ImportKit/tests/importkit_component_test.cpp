// The ImportFilter component: the inner filter by extension, creation and its errors, the
// pattern hand-over, the file-type list, registration and the module's life.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <optional>
#include <string>

#include "Defines/TypeLibModules.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/PlugInRegistrarItf.h"
#include "PlugIns/Import/ImportKit/ModuleTexts.h"
#include "platform/mfc/StringTable.h"
#include "platform/win32/File.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/ClassesText.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/PictureWriters.h"

namespace {

using namespace import_testing;

using testing_support::ClassesText;

// A grey picture of 4 by 3, hence 12 pixels, all with the value 7. The function returns void
// because ASSERT needs that; a failure here ends only the helper, not the calling test.
void WriteGreyTiff(const std::string& windowsPath)
{
    TiffPicture picture;
    picture.width = 4;
    picture.height = 3;
    picture.pixels.assign(12, 7);
    ASSERT_TRUE(WriteTiff(HostOf(windowsPath), picture));
}

TEST(ImportFilterComponent, TheExtensionChoosesTheInnerFilter)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    struct Case {
        const char* name;
        bool answered;
    };
    // Creation succeeds for every name; only the inner filter may be absent. The extension is
    // compared whole and without regard to case, so .tif is answered and .tiff is not. A dot in a
    // folder name does not count as an extension, and the file need not exist for the choice to be
    // made.
    const Case cases[] = {
        {"C:\\P\\X.TIF", true}, {"C:\\P\\missing.png", true}, {"a.tiff", false}, {"a.jpeg", false},
        {"C:\\dir.v1\\file", false}, {"noext", false},
        {"a.grt", true}, {"a.SEP", true}, {"a.arv", true}, {"a.pub", true},
        {"a.d08", true}, {"a.T32", true}, {"a.g08", true}, {"a.d16", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as an error, so that S_OK can only come from the creation itself.
        HRESULT created = E_UNEXPECTED;
        CComPtr<IOmbraCreate> filter = MakeImportFilter(c.name, 0, 0, false, 0, &created);
        ASSERT_TRUE(filter);
        EXPECT_EQ(created, S_OK);
        CComPtr<IImportFilter> inner;
        const HRESULT hr = filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
        EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(inner != nullptr, c.answered);
        if (inner) {
            // One identity: the inner filter hands back the component's faces.
            CComPtr<IOmbraCreate> back;
            EXPECT_EQ(inner->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&back)), S_OK);
            EXPECT_EQ(static_cast<IUnknown*>(back), static_cast<IUnknown*>(filter));
        }
    }
}

TEST(ImportFilterComponent, CreateRefusesANullBlockAndASecondCall)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    // Created directly, because MakeImportFilter already calls Create, and this object must still
    // be waiting for its first call.
    CComPtr<IOmbraCreate> bare;
    ASSERT_EQ(CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&bare)),
              S_OK);
    EXPECT_EQ(bare->Create(nullptr, 0), E_FAIL);
    EXPECT_EQ(RecordOf(bare).error, 7);

    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\X.TIF");
    // The second block names a file without an extension. Had it been taken over, the inner filter
    // would be gone, so finding one below proves that the first creation still stands.
    ImportCreateInfo other{"noext", false, 0, 0, 0};
    EXPECT_EQ(filter->Create(reinterpret_cast<BYTE*>(&other), sizeof(other)), E_FAIL);
    EXPECT_EQ(RecordOf(filter).error, 6);
    EXPECT_TRUE(InnerOf(filter));
}

// Opening errors are held back: creation succeeds, and the failure appears only when the header is
// read.
TEST(ImportFilterComponent, AFileThatCannotBeOpenedFailsTheFirstRead)
{
    ImportScope scope;
    struct Case {
        const char* name;
        int error;
        int cause;
    };
    const Case cases[] = {
        {"C:\\P\\missing.tif", 0x1045, 2},
        {"C:\\P\\bad|name.tif", 0x1040, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT created = E_UNEXPECTED;
        CComPtr<IOmbraCreate> filter = MakeImportFilter(c.name, 0, 0, false, 0, &created);
        EXPECT_EQ(created, S_OK);
        CComPtr<IImportFilter> inner = InnerOf(filter);
        ASSERT_TRUE(inner);
        EXPECT_EQ(inner->ReadImportHeader(), E_FAIL);
        const Record record = RecordOf(filter);
        EXPECT_EQ(record.error, c.error);
        EXPECT_EQ(record.cause, c.cause);
        if (c.error == 0x1045) {
            EXPECT_NE(record.text.find("missing.tif"), std::string::npos) << record.text;
        }
        // Going on after the failed header does not help: the next step fails too, and the record
        // still shows the reason the file could not be opened.
        EXPECT_EQ(inner->PreImportLines(), E_FAIL);
        EXPECT_EQ(RecordOf(filter).error, c.error);
    }
    EXPECT_TRUE(scope.proxy->calls.empty());
}

TEST(ImportFilterComponent, GettersGiveZeroBeforeTheHeaderAndTheDropKindIsSide)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\X.TIF");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    ASSERT_TRUE(inner);
    // All results start with values the getters must not return, so each zero below was really
    // written.
    double resX = -1, resY = -1, drop = -1;
    unsigned int width = 9, height = 9;
    _EDropKind kind = DropKind_None;
    EXPECT_EQ(inner->GetResX(&resX), S_OK);
    EXPECT_EQ(inner->GetResY(&resY), S_OK);
    EXPECT_EQ(inner->GetWidthPixel(&width), S_OK);
    EXPECT_EQ(inner->GetHeightPixel(&height), S_OK);
    EXPECT_EQ(inner->GetDropMM(&drop), S_OK);
    EXPECT_EQ(inner->GetDropKind(&kind), S_OK);
    EXPECT_EQ(resX, 0.0);
    EXPECT_EQ(resY, 0.0);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(drop, 0.0);
    EXPECT_EQ(kind, DropKind_Side);
    unsigned int overviewWidth = 9, overviewHeight = 9;
    // A non-null pointer that is never followed. It only serves to show that the call succeeds and
    // sets the result to null when there is no overview yet.
    unsigned int* overview = reinterpret_cast<unsigned int*>(&overviewWidth);
    EXPECT_EQ(inner->GetTrcOverview(&overviewWidth, &overviewHeight, &overview), S_OK);
    EXPECT_EQ(overview, nullptr);
    EXPECT_EQ(overviewWidth, 0u);
}

TEST(ImportFilterComponent, SetPatternHandsANewProxyToTheInnerFilter)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\X.TIF");
    CComPtr<IImportFilterOmbra> ombra;
    ASSERT_EQ(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)), S_OK);
    CComPtr<IUnknown> pattern = scope.registrar->GetUnknown();  // any object stands for the pattern
    EXPECT_EQ(ombra->SetPattern(reinterpret_cast<IPattern*>(pattern.p)), S_OK);
    // The new proxy receives the pattern in a single SetData call; the inner filter sends nothing
    // at this point.
    EXPECT_EQ(scope.proxy->Names(), (std::vector<std::string>{"SetData(1)"}));
    // Starts non-null, so the null read below was written by GetPattern, which succeeds although
    // it has no pattern to give.
    IPattern* back = reinterpret_cast<IPattern*>(&ombra);
    EXPECT_EQ(ombra->GetPattern(&back), S_OK);
    EXPECT_EQ(back, nullptr);
    // Drops the reference to the registrar that the proxy double has held since SetData.
    scope.proxy->pattern.Release();

    // Null drops only the component's proxy: the inner filter still reaches its own.
    EXPECT_EQ(ombra->SetPattern(nullptr), S_OK);
    CComPtr<IImportFilter> inner = InnerOf(filter);
    ASSERT_EQ(inner->ReadImportHeader(), S_OK);
    EXPECT_EQ(inner->PreImportLines(), S_OK);
    // The list runs from the first SetPattern on: the null one added no call, and the rest come
    // from PreImportLines through the proxy the inner filter kept.
    EXPECT_EQ(scope.proxy->Names(), (std::vector<std::string>{"SetData(1)", "SetPatternOpacity(10, 0)",
                                                              "GetNrOfScreens()", "SetColor(0, 0)", "AddScreen(256, 0)"}));
}

// A file name that gets no inner filter is no reason for SetPattern to fail: the proxy is still
// made and given the pattern.
TEST(ImportFilterComponent, SetPatternWithoutAnInnerFilterKeepsTheProxy)
{
    ImportScope scope;
    CComPtr<IOmbraCreate> filter = MakeImportFilter("noext");
    CComPtr<IImportFilterOmbra> ombra;
    ASSERT_EQ(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)), S_OK);
    EXPECT_EQ(ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown())), S_OK);
    EXPECT_EQ(scope.proxy->calls.size(), 1u);
    scope.proxy->pattern.Release();
}

TEST(ImportFilterComponent, AProxyThatCannotBeMadeFailsSetPattern)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    // The class answers with an object that is no pattern proxy.
    scope.proxyClass->Revoke();
    // The class now answers with the registrar, so an object is found but cannot serve as a proxy.
    // The replacement is stored in the scope's member, where the original was.
    scope.proxyClass = InstanceClass::Register(CLSID_PatternProxy, scope.registrar->GetUnknown());
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\X.TIF");
    CComPtr<IImportFilterOmbra> ombra;
    ASSERT_EQ(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)), S_OK);
    EXPECT_EQ(ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown())), E_FAIL);
    EXPECT_EQ(RecordOf(filter).error, 17);
}

TEST(ImportFilterComponent, TheModuleDescriptionFollowsTheThreadLanguage)
{
    ImportScope scope;
    CComPtr<IOmbraCreate> filter = MakeImportFilter("noext");
    CComPtr<IImportFilterDesc> desc;
    ASSERT_EQ(filter->QueryInterface(IID_IImportFilterDesc, reinterpret_cast<void**>(&desc)), S_OK);
    // The locale belongs to the thread, so it is put back at the end; later tests on this thread
    // would otherwise get the last language of the list.
    const LCID before = GetThreadLocale();
    for (LANGID language : {1033, 1031, 1034, 1040, 1036, 1041, 1055, 1046, 2052}) {
        SCOPED_TRACE(language);
        SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
        unsigned int groups = 0;
        BSTR text = nullptr;
        ASSERT_EQ(desc->GetModuleDesc(&groups, &text), S_OK);
        // The caller owns the returned string: it is converted first and then freed.
        const std::string utf8 = com::BstrToUtf8(text);
        SysFreeString(text);
        // The number of groups must not depend on the language; only the texts differ.
        EXPECT_EQ(groups, 11u);
        if (language == 1033) {
            // A search with rfind from position 0 can match only at the start, so this tests the
            // prefix.
            EXPECT_EQ(utf8.rfind("Image8000 Formats (*.t32,*.x24,*.g08,*.d08,*.d16)\n*.t32;", 0), 0u);
            EXPECT_EQ(utf8, importkit::ModuleDescText(1033));
        }
        if (language == 1031) {
            EXPECT_EQ(utf8.rfind("Image8000 Formate (", 0), 0u);
        }
        if (language == 1046) {
            EXPECT_NE(utf8.find("Formato JPEG (*.jpg)"), std::string::npos);
        }
    }
    SetThreadLocale(before);
}

// The module is not registered in the test itself: the keys and the registrar's call examined here
// come from the scope's set-up.
TEST(ImportFilterRegistration, BothFacesOfTheModuleAreRegistered)
{
    ImportScope scope;
    const std::string key = "CLSID\\" + com::GuidToString(CLSID_ImportFilter);
    EXPECT_EQ(com::GuidToString(CLSID_ImportFilter), "{584E24E1-9377-471B-8941-CE95D5E8B51F}");
    EXPECT_EQ(ClassesText(key), "ImportFilter Class");
    EXPECT_EQ(ClassesText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ClassesText(key + "\\TypeLib"), "{C54CB8DC-3424-48C1-8BE7-61E7F2D7587A}");
    EXPECT_EQ(ClassesText("ImportKit.ImportFilter\\CurVer"), "ImportKit.ImportFilter.1");
    EXPECT_EQ(ClassesText("TypeLib\\{C54CB8DC-3424-48C1-8BE7-61E7F2D7587A}\\1.0"), "ImportKit 1.0 Type Library");
    CLSID byProgId{};
    EXPECT_EQ(CLSIDFromProgID(u"ImportKit.ImportFilter", &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_ImportFilter);

    const std::string proxyKey = "CLSID\\" + com::GuidToString(CLSID_PatternProxy);
    EXPECT_EQ(ClassesText(proxyKey), "PatternProxy Class");
    EXPECT_EQ(ClassesText(proxyKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ClassesText(proxyKey + "\\TypeLib"), "{C54CB8DC-3424-48C1-8BE7-61E7F2D7587A}");
    EXPECT_EQ(ClassesText("ImportKit.PatternProxy\\CurVer"), "ImportKit.PatternProxy.1");
    // The variable still holds the import filter's id, so the comparison below also shows that the
    // lookup replaced it.
    EXPECT_EQ(CLSIDFromProgID(u"ImportKit.PatternProxy", &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_PatternProxy);

    // The module has two classes, but the registrar hears only of the import filter; the proxy
    // gets its registry keys and no call.
    ASSERT_EQ(scope.registrar->calls.size(), 1u);
    EXPECT_TRUE(scope.registrar->calls[0].doRegister);
    EXPECT_EQ(scope.registrar->calls[0].clsid, CLSID_ImportFilter);
    EXPECT_EQ(scope.registrar->calls[0].kind, 3);
}

TEST(ImportFilterRegistration, TheRegistrarStepReportsItsFailures)
{
    ImportScope scope;
    scope.registrar->failure = E_ACCESSDENIED;
    EXPECT_EQ(com::RegisterServerModule(TARVO_IMPORTKIT_SERVER), E_ACCESSDENIED);
    // The failure is taken back before the class is revoked, so the second error can only come
    // from the missing registrar.
    scope.registrar->failure = S_OK;
    scope.registrarClass->Revoke();
    EXPECT_EQ(com::RegisterServerModule(TARVO_IMPORTKIT_SERVER), REGDB_E_CLASSNOTREG);
}

TEST(ImportFilterRegistration, UnregisteringTellsTheRegistrarAndRemovesTheKeys)
{
    ImportScope scope;
    // The scope's own registration has already left a call in the list, which would upset the
    // count below.
    scope.registrar->calls.clear();
    EXPECT_EQ(com::UnregisterServerModule(TARVO_IMPORTKIT_SERVER), S_OK);
    ASSERT_EQ(scope.registrar->calls.size(), 1u);
    EXPECT_FALSE(scope.registrar->calls[0].doRegister);
    EXPECT_EQ(scope.registrar->calls[0].kind, 3);
    // An absent value means that the key itself is gone, which an empty text would not show.
    EXPECT_FALSE(ClassesText("CLSID\\" + com::GuidToString(CLSID_ImportFilter)).has_value());
    EXPECT_FALSE(ClassesText("ImportKit.ImportFilter").has_value());
    EXPECT_FALSE(ClassesText("CLSID\\" + com::GuidToString(CLSID_PatternProxy)).has_value());
    EXPECT_FALSE(ClassesText("ImportKit.PatternProxy").has_value());
    EXPECT_FALSE(ClassesText("TypeLib\\{C54CB8DC-3424-48C1-8BE7-61E7F2D7587A}\\1.0").has_value());
}

TEST(ImportFilterRegistration, UnregisteringReportsTheRegistrarsFailure)
{
    ImportScope scope;
    scope.registrar->calls.clear();
    scope.registrar->failure = E_ACCESSDENIED;
    // The registrar's code becomes the result of the whole operation, but it does not stop the
    // clean-up: the checks below find the call made and the class key removed.
    EXPECT_EQ(com::UnregisterServerModule(TARVO_IMPORTKIT_SERVER), E_ACCESSDENIED);
    EXPECT_EQ(scope.registrar->calls.size(), 1u);
    // The module's own keys are gone all the same.
    EXPECT_FALSE(ClassesText("CLSID\\" + com::GuidToString(CLSID_ImportFilter)).has_value());
}

TEST(ImportFilterLifecycle, TheModuleUnloadsAndTheFileIsFreedAfterTheLastRelease)
{
    ImportScope scope;
    WriteGreyTiff("C:\\P\\X.TIF");
    {
        CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\X.TIF");
        CComPtr<IImportFilter> inner = InnerOf(filter);
        EXPECT_EQ(inner->ReadImportHeader(), S_OK);
        EXPECT_EQ(ImportKitCanUnloadNow(), S_FALSE);
        // Only one of two references goes here. The inner filter shares the component's identity,
        // so its pointer keeps both the component and the module in use.
        filter.Release();
        EXPECT_EQ(ImportKitCanUnloadNow(), S_FALSE);  // the inner face still holds the component
    }
    // Leaving the block released the inner face, the last reference, so the module may now be
    // unloaded.
    EXPECT_EQ(ImportKitCanUnloadNow(), S_OK);
    // Opened for appending, which leaves the picture's bytes as they are.
    std::ofstream again(HostOf("C:\\P\\X.TIF"), std::ios::binary | std::ios::app);
    EXPECT_TRUE(again.is_open());
    // A share mode of 0 asks for sole access, which a handle still held by the filter would
    // prevent.
    HANDLE handle = CreateFile("C:\\P\\X.TIF", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

}  // namespace
