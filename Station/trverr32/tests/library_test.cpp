// Loading and unloading the shared library in a program with an application object of its own
// and no registry key: the library starts at its first export call that enters it, not while
// it is loaded.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "Station/trverr32/tests/Trverr32Fixture.h"
#include "platform/mfc/WinApp.h"

namespace {

class CLibraryTestApp : public CWinApp {
public:
    CLibraryTestApp() : CWinApp("LIBRARYTEST") {}
};

CLibraryTestApp theApp;

template <class Function>
Function Find(void* library, const char* name)
{
    auto function = reinterpret_cast<Function>(dlsym(library, name));
    EXPECT_NE(nullptr, function) << name;
    return function;
}

void* Load()
{
    void* library = dlopen(TRVERR32_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, library) << dlerror();
    return library;
}

void Unload(void* library)
{
    ASSERT_EQ(0, dlclose(library));
    EXPECT_EQ(nullptr, dlopen(TRVERR32_PATH, RTLD_NOW | RTLD_NOLOAD));
}

TEST(Trverr32Library, LoadingAndTheCallsThatDoNotEnterStartNothing)
{
    void* library = Load();
    ASSERT_NE(nullptr, library);
    // A start would give the program the key "TarvoTrv".
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);

    // The last-error record, the trace switch, idle time and the clean-up need no start.
    Find<void (*)(int)>(library, "TRVERROR_EnableWriteToTraceScope")(1);
    Find<void (*)()>(library, "TRVERROR_ClearError")();
    EXPECT_EQ(0, Find<int (*)()>(library, "TRVERROR_IsError")());
    EXPECT_EQ(0u, Find<DWORD (*)()>(library, "TRVERROR_GetLastError")());
    Find<void (*)()>(library, "TRVERROR_OnIdle")();
    Find<void (*)()>(library, "TRVERROR_CleanUpDLL")();
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);

    Unload(library);
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);
}

TEST(Trverr32Library, TheFirstCallThatEntersStartsIt)
{
    trverr32_test::SetLogSettings("C:\\LOGS\\LIBRARY.TSC", "33");
    void* library = Load();
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);

    // The start gives the program the key, under which the line finds its log settings.
    Find<void (*)(const char*, ...)>(library, "TRVERROR_WriteToLOGFile")("first call\n");
    EXPECT_STREQ("TarvoTrv", theApp.m_pszRegistryKey);
    EXPECT_STREQ("LIBRARYTEST", theApp.m_pszProfileName);
    EXPECT_EQ("first call\n|", trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/LIBRARY.TSC")));

    Unload(library);
}

}  // namespace
