#include "DataRoot.h"

#include <cstdlib>
#include <system_error>

namespace win32 {

std::filesystem::path DataRoot()
{
    std::filesystem::path root;
    if (const char* home = std::getenv("TARVO_HOME"); home && *home)
        root = home;
    else if (const char* user = std::getenv("HOME"); user && *user)
        root = std::filesystem::path(user) / ".local/share/tarvo";
    else
        root = "/tmp/tarvo";
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    return root;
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
