#include "platform/win32/DataRoot.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace win32 {
namespace {

// Creates a folder once per path: the data root is asked for on every file and registry call,
// and stat-ing it each time would dominate short calls.
void EnsureFolder(const std::string& folder)
{
    // Never destroyed: libraries call in here from their own exit-time destructors.
    struct Created {
        std::mutex mutex;
        std::string last;
    };
    static Created* const created = new Created;
    std::lock_guard<std::mutex> lock(created->mutex);
    if (folder == created->last)
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec)
        created->last = folder;
}

}  // namespace

std::string DataRootText()
{
    std::string root;
    if (const char* home = std::getenv("TARVO_HOME"); home && *home) {
        root = home;
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        // As path(user) / ".local/share/tarvo" joins them.
        root = user;
        if (root.back() != '/')
            root += '/';
        root += ".local/share/tarvo";
    } else {
        root = "/tmp/tarvo";
    }
    EnsureFolder(root);
    return root;
}

std::filesystem::path DataRoot()
{
    return DataRootText();
}

std::filesystem::path DataFolder(const char* name)
{
    std::filesystem::path folder = DataRoot() / name;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path InstallRoot()
{
    if (const char* install = std::getenv("TARVO_INSTALL"); install && *install)
        return install;
    return DataRoot() / "install";
}

}  // namespace win32
