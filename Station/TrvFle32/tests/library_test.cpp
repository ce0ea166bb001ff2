// Loading and unloading TrvFle32: the library starts at its first export call and closes every
// file at unload.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/ports/LogLines.h"

namespace {

using testing_support::CountLines;

TEST(TrvFle32Library, StartsAtTheFirstCallAndClosesEverythingAtUnload)
{
    testing_support::SendLogToFile();
    void* library = dlopen(TRVFLE32_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(CountLines("TrvFle32.dll initialized"), 0u);
    // The exports keep C++ linkage: look the handle export up by its mangled name.
    using GetHandle = HTRV (*)(const char*);
    auto getHandle = reinterpret_cast<GetHandle>(dlsym(library, "_Z17TRVFILE_GetHandlePKc"));
    ASSERT_NE(getHandle, nullptr);
    using OpenTRV = int (*)(HTRV, int);
    auto openTRV = reinterpret_cast<OpenTRV>(dlsym(library, "_Z15TRVFILE_OpenTRVP6HTRV__i"));
    ASSERT_NE(openTRV, nullptr);
    testing_support::SendLogToFile();
    FILE* file = std::fopen(win32::ToHostPath("C:\\U.TIF").path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    HTRV h = getHandle("C:\\U.TIF");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CountLines("TrvFle32.dll initialized"), 1u);
    ASSERT_EQ(openTRV(h, 1), 1);
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_EQ(CountLines("File closed in CFileIO with destructor"), 1u);
    EXPECT_EQ(CountLines("TRVFILE.DLL leaved"), 1u);
    HDWSETUP_CleanUpDLL();
}

}  // namespace
