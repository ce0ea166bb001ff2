// The data root: $TARVO_HOME (default ~/.local/share/tarvo) holds everything the system writes:
//   registry.sqlite   the registry
//   windows/          the "Windows directory" with its INI files
//   system/           the "system directory"
//   drives/<letter>/  the drive letters of Windows paths ("C:\x" is drives/c/x)
//   data/             the framework's data folder
//   logs/             log and trace output
//   run/              shared sections, locks and sockets
// The installation folder (read-only) is $TARVO_INSTALL. Both are read from the environment on
// every call, so a test that points them elsewhere is seen at once; folders are created on
// first use. Safe from any thread.
#pragma once

#include <filesystem>
#include <string>

namespace win32 {

std::filesystem::path DataRoot();
// The data root as text (DataRoot().native()), for callers that join names to it as text: it
// costs no split of the path into its parts.
std::string DataRootText();
// A folder of the data root ("windows", "logs", ...), created when missing.
std::filesystem::path DataFolder(const char* name);
std::filesystem::path InstallRoot();

}  // namespace win32
