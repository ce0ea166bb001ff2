// The framework host as a new user meets it: the store, the memory manager and the text
// manager, made on the host thread and used from a second apartment.
#include <gtest/gtest.h>

#include <mutex>

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "Basic/TEXT/TextHub/tests/TextHubFixture.h"
#include "Defines/TypeLibModules.h"
#include "Includes/PlugInRegistrarItf.h"
#include "testing/ClassesText.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Thread.h"
#include "testing/com/StaThread.h"
#include "testing/fwhost/FakeMemObject.h"

namespace {

using Names = std::vector<std::string>;

std::vector<std::string> Growth(FakeMemObject* consumer)
{
    std::vector<std::string> names;
    for (const std::string& name : consumer->CallNames())
        if (name.rfind("UpdateMemoryDemand", 0) == 0)
            names.push_back(name);
    return names;
}

TEST(FrameworkHost, StoreMemoryManagerAndTextManagerServeEveryApartment)
{
    ScriptedMemoryStatus status;
    status.Set(4000, 1000);
    FwFrameworkHost host{FwHostServers{TARVO_REGISTRYUNIT_SERVER, TARVO_MEMORYHUB_SERVER, TARVO_TEXTHUB_SERVER}};
    ASSERT_EQ(host.memMgrCreated, S_OK);
    ASSERT_EQ(host.textManagerCreated, S_OK);
    // The text manager came after the store: its creation wrote the dialog font there.
    {
        CComBSTR font;
        ASSERT_EQ(host.settings->GetFontName(&font), S_OK);
        EXPECT_EQ(com::BstrToUtf8(font), "Arial");
    }
    CComPtr<IMemorySettings> memory;
    ASSERT_EQ(host.settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
    float usage = 0;
    UINT minVirtual = 0, threshold = 0;
    ASSERT_EQ(memory->GetMaxMemoryUsage(&usage), S_OK);
    ASSERT_EQ(memory->GetMinVirtualSpace(&minVirtual), S_OK);
    ASSERT_EQ(memory->GetThresholdValueForReorgMem(&threshold), S_OK);
    const UINT budget = static_cast<UINT>(1000.0f * usage * 0.01);
    ASSERT_GT(budget, 0u);

    // A consumer of a second apartment registers through the locator.
    testing_support::StaThread other;
    CComPtr<FakeMemObject> first;
    other.Run([&] {
        CComPtr<IMemMgr> manager;
        DllGetMemMgr(&manager);
        ASSERT_TRUE(manager);
        first = FakeMemObject::Make(PriorityLevel_Medium, 400, 100, 400, &status);
        EXPECT_EQ(manager->AddMemObject(first->Record(1)), S_OK);
    });
    ASSERT_TRUE(first);

    // A second consumer of priority 30 asks, with unload, for 100 more than the budget: the
    // first gives exactly that back, on its own thread.
    UINT avail = 0, overload = 0;
    EXPECT_EQ(host.memMgr->QueryMemObject(2, budget + 100, PriorityLevel_Low, 1, &avail, &overload), S_OK);
    EXPECT_EQ(Growth(first), Names{"UpdateMemoryDemand(300)"});
    EXPECT_EQ(first->Amount(), 300u);
    for (const FakeMemObject::Call& call : first->Calls())
        EXPECT_EQ(call.thread, other.ThreadId()) << call.method;

    // Memory is freed; the host's reorganisation grows the first back.
    status.Set(4000 + 2 * threshold + 100000, 2 * threshold + 100000);
    Sleep(20);  // past the manager's reading interval
    first->ClearCalls();
    EXPECT_EQ(host.ReorganizeMemory(), S_OK);
    EXPECT_EQ(Growth(first), Names{"UpdateMemoryDemand(400)"});
    for (const FakeMemObject::Call& call : first->Calls())
        EXPECT_EQ(call.thread, other.ThreadId()) << call.method;

    // From the second apartment: German, then a warning, shown on the host thread.
    struct Shown {
        std::string caption, text;
        DWORD thread = 0;
    } shown;
    std::mutex lock;
    ui::MessageBoxHandler previous = ui::SetMessageBoxHandler([&](HWND, const char* text, const char* caption, UINT) {
        std::lock_guard<std::mutex> guard(lock);
        shown = Shown{caption, text, GetCurrentThreadId()};
        return IDOK;
    });
    const DWORD hostThread = GetCurrentThreadId();
    host.RunInOtherApartment([&] {
        CComPtr<ITextManager> texts;
        DllGetTextHub(&texts);
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->SetLanguage(7, 1), S_OK);
        EXPECT_EQ(texts->SetWarningDialog(3), S_OK);
        int result = 0;
        EXPECT_EQ(texts->GetResult(&result), S_OK);
        EXPECT_EQ(result, IDOK);
    });
    ui::SetMessageBoxHandler(std::move(previous));
    EXPECT_EQ(shown.thread, hostThread);
    EXPECT_EQ(shown.caption, "Warnung");
    EXPECT_EQ(shown.text, Utf8(GetWarningString(3)));  // the host thread's locale is German now
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    SetThreadLocale(0x0409);
    EXPECT_NE(shown.text, Utf8(GetWarningString(3)));

    EXPECT_EQ(host.memMgr->RemoveMemObject(1), S_OK);
    other.Run([&] { first.Release(); });
}

TEST(FrameworkHost, BothModulesRegisterTheirClasses)
{
    FwFrameworkHost host{FwHostServers{TARVO_REGISTRYUNIT_SERVER, TARVO_MEMORYHUB_SERVER, TARVO_TEXTHUB_SERVER,
                                       TARVO_PLUGINREGISTRAR_SERVER}};
    // The host's plug-in registrar is there for the plug-ins' own registration.
    EXPECT_TRUE(testing_support::ClassesText("CLSID\\" + com::GuidToString(CLSID_PlugInRegistrar) + "\\InprocServer32")
                    .has_value());
    struct Case {
        CLSID clsid;
        const char16_t* progId;
        const char16_t* independent;
        const char* description;
        const char* threading;
        GUID libid;
    } cases[] = {
        {CLSID_MemMgr, u"MemoryHub.MemMgr.1", u"MemoryHub.MemMgr", "MemMgr Class", "Both", LIBID_MEMORYHUBLib},
        {CLSID_TextManager, u"TextHub.TextManager.1", u"TextHub.TextManager", "TextManager Class", "Apartment",
         LIBID_TEXTHUBLib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (const char16_t* progId : {c.progId, c.independent}) {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
        }
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        EXPECT_EQ(testing_support::ClassesText(key), c.description);
        EXPECT_EQ(testing_support::ClassesText(key + "\\InprocServer32", "ThreadingModel"), c.threading);
        EXPECT_EQ(testing_support::ClassesText(key + "\\TypeLib"), com::GuidToString(c.libid));
        EXPECT_EQ(testing_support::ClassesText(com::BstrToUtf8(CComBSTR(c.independent)) + "\\CurVer"),
                  com::BstrToUtf8(CComBSTR(c.progId)));
    }
}

}  // namespace
