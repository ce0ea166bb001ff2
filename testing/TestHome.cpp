/*
 * Moves the process to a temporary data root and back. The constructor saves the old state before
 * changing it, and the destructor restores it. Environment and current directory are process-wide,
 * so nested objects must end in reverse order.
 */
#include "testing/TestHome.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {
namespace {

std::optional<std::string> ReadEnv(const char* name)
{
    // Copied at once, since a later setenv can invalidate the pointer; nullopt keeps unset apart
    // from empty.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

TestHome::TestHome()
    : previousHome_(ReadEnv("TARVO_HOME")), previousInstall_(ReadEnv("TARVO_INSTALL"))
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so root_ is taken afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary data root");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "install");
    setenv("TARVO_HOME", root_.c_str(), 1);
    setenv("TARVO_INSTALL", (root_ / "install").c_str(), 1);
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
}

TestHome::~TestHome()
{
    std::error_code ec;
    // Leaves the folder before it is deleted; the error code keeps the destructor from throwing.
    std::filesystem::current_path(previousDirectory_, ec);
    RestoreEnv("TARVO_HOME", previousHome_);
    RestoreEnv("TARVO_INSTALL", previousInstall_);
    std::filesystem::remove_all(root_, ec);
}

}  // namespace testing_support
