/*
 * Checks that module states stay apart and that string look-ups follow the user's language. The
 * first tests switch the current state with AFX_MANAGE_STATE and watch which application object,
 * name and handles the global functions then report. The later ones change the locale variables,
 * call GetUserDefaultLangID to have them read, and compare language codes or strings found on
 * fresh threads. The variables belong to the whole process, so a scope object puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mfc/tests/module/TestModule.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"
#include "platform/mfc/WinApp.h"

namespace {

TEST(ModuleState, EachSharedLibraryHasItsOwn)
{
    AFX_MODULE_STATE* library = TestModule_GetStaticModuleState();
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, AfxGetAppModuleState());
    // A second call must give the same object: the library has one state, not a new one for each
    // call.
    EXPECT_EQ(library, TestModule_GetStaticModuleState());
    // The main program's own static state is the application's.
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetAppModuleState());
    EXPECT_NE(library->m_hCurrentInstanceHandle, AfxGetAppModuleState()->m_hCurrentInstanceHandle);

    // The library's application object belongs to its state, not to the program's.
    CWinApp* libraryApp = TestModule_GetApp();
    ASSERT_NE(libraryApp, nullptr);
    EXPECT_STREQ(libraryApp->m_pszAppName, "TESTMODULE.DLL");
    EXPECT_EQ(library->m_pCurrentWinApp, libraryApp);
    // The program has no application object of its own here, and the library's must not show
    // through.
    EXPECT_EQ(AfxGetApp(), nullptr);

    // Its resources are its own.
    CString text;
    EXPECT_TRUE(TestModule_LoadString(100, &text));
    EXPECT_STREQ(text, "module text");
    // The same number looked up through the program's own state finds nothing, so the two modules'
    // tables are separate.
    EXPECT_FALSE(text.LoadString(100));
}

TEST(ModuleState, ManageStateNestsAndRestores)
{
    AFX_MODULE_STATE outer("outer"), inner("inner");
    CWinApp outerApp("OUTER", &outer);
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    {
        // The switch lasts to the end of the enclosing block, so each use needs a block of its own
        // for the old state to come back.
        AFX_MANAGE_STATE(&outer);
        EXPECT_EQ(AfxGetModuleState(), &outer);
        EXPECT_EQ(AfxGetApp(), &outerApp);
        EXPECT_STREQ(AfxGetAppName(), "OUTER");
        {
            AFX_MANAGE_STATE(&inner);
            // The inner state has no application object, and there is no falling back to that of
            // the outer one.
            EXPECT_EQ(AfxGetApp(), nullptr);
            // Changes the resource handle of the current state only: resources now come from
            // outer, while the instance handle stays that of inner.
            AfxSetResourceHandle(outer.m_hCurrentInstanceHandle);
            EXPECT_EQ(AfxGetResourceHandle(), outer.m_hCurrentInstanceHandle);
            EXPECT_EQ(AfxGetInstanceHandle(), inner.m_hCurrentInstanceHandle);
        }
        EXPECT_EQ(AfxGetModuleState(), &outer);
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
}

TEST(ModuleState, TheSwitchIsPerThread)
{
    AFX_MODULE_STATE mine("mine");
    AFX_MANAGE_STATE(&mine);
    AFX_MODULE_STATE* seenByOther = nullptr;
    std::thread other([&] { seenByOther = AfxGetModuleState(); });
    // The join makes the other thread's write visible here, so the plain pointer needs no lock.
    other.join();
    EXPECT_EQ(seenByOther, AfxGetAppModuleState());
    EXPECT_EQ(AfxGetModuleState(), &mine);
}

TEST(ModuleState, ApplicationObjectsRegisterAndLeave)
{
    AFX_MODULE_STATE module("app");
    {
        // The block ends the application object before the state it is registered in, so that the
        // clearing of m_pCurrentWinApp can be seen below.
        CWinApp app("NAME", &module);
        EXPECT_EQ(module.m_pCurrentWinApp, &app);
        EXPECT_EQ(app.m_hInstance, module.m_hCurrentInstanceHandle);
        EXPECT_TRUE(app.InitInstance());
        // The argument counts the idle calls so far: 0 asks for one more call, 1 reports that the
        // idle work is done.
        EXPECT_TRUE(app.OnIdle(0));
        EXPECT_FALSE(app.OnIdle(1));
        EXPECT_FALSE(app.PreTranslateMessage(nullptr));
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    EXPECT_EQ(module.m_pCurrentWinApp, nullptr);

    // A program's application object without a name takes the executable's title.
    CWinApp unnamed;
    // Made without a state, the object registers in the application's state. The names expected
    // next are that of the test executable, so renaming it means changing them.
    EXPECT_EQ(AfxGetApp(), &unnamed);
    EXPECT_STREQ(unnamed.m_pszAppName, "mfc_module_state_test");
    EXPECT_STREQ(unnamed.m_pszExeName, "mfc_module_state_test");
}

}  // namespace

namespace {

// Sets the POSIX locale variables for the scope and puts the old values back.
class ScopedLocaleEnvironment {
public:
    // A null argument unsets the variable instead of leaving it alone, so a case does not depend
    // on the environment the tests were started in.
    ScopedLocaleEnvironment(const char* all, const char* messages, const char* lang)
    {
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
    }
    ~ScopedLocaleEnvironment()
    {
        // A variable that was unset is removed again, not set to an empty text. Nested scopes work
        // because the inner one is destroyed first and puts back what the outer one had set.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old text is copied before setenv runs, since the pointer from getenv may not survive
        // the change.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(UserDefaultLanguage, ComesFromTheLocaleVariables)
{
    // LC_ALL wins over LC_MESSAGES, and that over LANG. A code holds the sublanguage above the low
    // ten bits: de_CH is 2 * 0x400 + 0x07 = 0x0807. No variable, "C" and the unknown "deu" all
    // give 0x0409.
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
        {nullptr, nullptr, "de_CH.UTF-8", 0x0807},
        {nullptr, "fr_FR", "de_DE.UTF-8", 0x040C},
        {"ja_JP.UTF-8", "fr_FR", "de_DE", 0x0411},
        {nullptr, nullptr, "tr", 0x041F},
        {nullptr, nullptr, "deu", 0x0409},
    };
    for (const Case& c : cases) {
        ScopedLocaleEnvironment environment(c.all, c.messages, c.lang);
        EXPECT_EQ(GetUserDefaultLangID(), c.expected) << (c.lang ? c.lang : "(unset)");
    }
}

// The look-ups use the user language as last read: a change of the locale variables counts once
// GetUserDefaultLangID has read them again, not before. A thread that never set its locale looks
// up in the user language.
TEST(UserDefaultLanguage, LookUpsFollowTheLastReadingOfTheVariables)
{
    AFX_MODULE_STATE module("languages");
    HINSTANCE h = module.m_hCurrentInstanceHandle;
    const AFX_STRING_RESOURCE english[] = {{1, "File"}};
    const AFX_STRING_RESOURCE german[] = {{1, "Datei"}};
    const AFX_STRING_RESOURCE french[] = {{1, "Fichier"}};
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), english, 1));
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), german, 1));
    ASSERT_TRUE(AfxRegisterStringTable(h, MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT), french, 1));
    // A new thread for each look-up is sure to have no locale of its own. It is joined at once, so
    // it may write to the local text by reference.
    auto onFreshThread = [h] {
        std::string text;
        std::thread([&] {
            LPCSTR found = AfxFindString(h, 1);
            text = found ? found : "(none)";
        }).join();
        return text;
    };

    {
        ScopedLocaleEnvironment german_(nullptr, nullptr, "de_DE.UTF-8");
        EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
        EXPECT_EQ(onFreshThread(), "Datei");
        {
            ScopedLocaleEnvironment french_(nullptr, nullptr, "fr_FR.UTF-8");
            EXPECT_EQ(onFreshThread(), "Datei");  // not read again yet
            EXPECT_EQ(GetUserDefaultLangID(), 0x040C);
            EXPECT_EQ(onFreshThread(), "Fichier");
        }
        // The inner block has put the German variables back, but the look-ups stay French until
        // this call reads them.
        EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
        EXPECT_EQ(onFreshThread(), "Datei");
    }
    GetUserDefaultLangID();  // the later tests look up in the language of the variables as they were
}
