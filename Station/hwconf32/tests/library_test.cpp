// Loading and unloading the shared library in a program with an application object of its own
// and no registry key: the library starts at its first export call, not while it is loaded, and
// its end at unload (which deletes the store object) runs only after a start.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "platform/mfc/WinApp.h"

namespace {

class CLibraryTestApp : public CWinApp {
public:
    CLibraryTestApp() : CWinApp("LIBRARYTEST") {}
};

CLibraryTestApp theApp;

constexpr const char* kGlobalKey = "Software\\TarvoTrv\\Settings\\1GlobalSettings";

void* Load()
{
    void* library = dlopen(HWCONF32_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, library) << dlerror();
    return library;
}

void Unload(void* library)
{
    ASSERT_EQ(0, dlclose(library));
    EXPECT_EQ(nullptr, dlopen(HWCONF32_PATH, RTLD_NOW | RTLD_NOLOAD));
}

TEST(Hwconf32Library, LoadingAndUnloadingWithoutACallStartsNothing)
{
    void* library = Load();
    ASSERT_NE(nullptr, library);
    Unload(library);
    // The end work's clean-up would have given the program the key "TarvoTrv".
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);
    EXPECT_FALSE(station_test::UserKeyExists("Software\\TarvoTrv"));
}

TEST(Hwconf32Library, TheFirstCallStartsItAndTheUnloadDeletesTheStore)
{
    void* library = Load();
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(nullptr, theApp.m_pszRegistryKey);

    auto value = reinterpret_cast<double (*)(int)>(dlsym(library, "HDWSETUP_GetSetupValue"));
    ASSERT_NE(nullptr, value);
    EXPECT_DOUBLE_EQ(450, value(0));
    EXPECT_STREQ("TarvoTrv", theApp.m_pszRegistryKey);
    // The store's missing members are written back when it is deleted, not before.
    EXPECT_EQ(std::nullopt, station_test::UserValue(kGlobalKey, "Device"));

    Unload(library);
    EXPECT_EQ("Record Station", station_test::UserValue(kGlobalKey, "Device").value_or("<missing>"));
    EXPECT_EQ("1", station_test::UserValue(kGlobalKey, "OPMode").value_or("<missing>"));
}

}  // namespace
