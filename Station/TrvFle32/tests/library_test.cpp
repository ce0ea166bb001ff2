// Loading and unloading TrvFle32: the library starts at its first export call and closes every
// file at unload.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/ports/LogLines.h"

namespace {

using testing_support::CountLines;

TEST(TrvFle32Library, StartsAtTheFirstCallAndClosesEverythingAtUnload)
{
    testing_support::SendLogToFile();
    // The imaging kit and the picture libraries beneath it stay loaded after the design file
    // library unloads: what those outside libraries keep for the process is theirs, not a leak
    // of the library under test.
    ASSERT_NE(dlopen(IMAGINGKIT_PATH, RTLD_NOW | RTLD_NODELETE), nullptr) << dlerror();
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
    FILE* file = std::fopen(win32::ToHostPath("C:\\U.PUB").path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    HTRV h = getHandle("C:\\U.PUB");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CountLines("TrvFle32.dll initialized"), 1u);
    ASSERT_EQ(openTRV(h, 1), 1);
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_EQ(CountLines("File closed in CFileIO with destructor"), 1u);
    EXPECT_EQ(CountLines("TRVFILE.DLL leaved"), 1u);
    HDWSETUP_CleanUpDLL();
}

// A program that returns from main with a design file open: the library closes it from its
// end at exit, while the platform's handle table, which the close goes through, must still
// exist. The child gets a data root of its own without log settings, so that its first file
// handle is the design file's, made after the library's start. Its allocator fills freed memory
// and hands it back at once, so that a close through a table already destroyed crashes or
// reports in every build, not only under the sanitizers.
TEST(TrvFle32Library, ClosesAFileLeftOpenAtProcessExitCleanly)
{
    const std::string root = win32::ToHostPath("C:\\exit_child").path;
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    const std::string errors = root + "/stderr.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || chdir(root.c_str()) != 0)
            _exit(126);
        dup2(fd, STDERR_FILENO);
        setenv("TARVO_HOME", root.c_str(), 1);
        setenv("MALLOC_PERTURB_", "165", 1);
        setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
        execl(TRVFLE32_EXIT_CHILD, TRVFLE32_EXIT_CHILD, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    EXPECT_EQ(text.str(), "");
    // The create went through: the file is there with its header.
    struct stat info {};
    ASSERT_EQ(stat((root + "/drives/c/EXIT.PUB").c_str(), &info), 0);
    EXPECT_GE(info.st_size, 100);
}

}  // namespace
