// The start of detached programs.
#include "platform/win32/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The object behind both the process and the thread handle. It adds the process id and has no part
// in reaping the program.
class ProcessObject : public win32::KernelObject {
public:
    explicit ProcessObject(pid_t pid) : pid_(pid) {}
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_;
};

// The words of a command line; double quotes group words and are dropped.
std::vector<std::string> SplitCommandLine(const char* line)
{
    // A backslash is an ordinary character here, so a quote cannot be escaped. A quote starts a
    // word by itself: "My App\a.exe" -x "" gives three words, My App\a.exe, -x and an empty one.
    // Without a closing quote the rest of the line belongs to one word, and a null line gives no
    // words.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char* c = line; c != nullptr && *c != '\0'; ++c) {
        if (*c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The host path of the program; empty with the error set when there is none.
fs::path ProgramPath(const std::string& name, DWORD& error)
{
    if (name.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return {};
    }
    fs::path path;
    if (name.find_first_of("\\/:") == std::string::npos) {
        // A bare name: the installation folder only.
        path = win32::InstallRoot() / name;
    } else {
        const win32::HostPath host = win32::ToHostPath(name);
        if (!host) {
            error = host.error;
            return {};
        }
        path = host.path;
    }
    std::error_code status;
    // A directory can pass the X_OK test, hence the check for a regular file. A missing file, a
    // directory and a file without execute permission all give the same error.
    if (!fs::is_regular_file(path, status) || access(path.c_str(), X_OK) != 0) {
        error = ERROR_FILE_NOT_FOUND;
        return {};
    }
    return path;
}

}  // namespace

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                   BOOL inheritHandles, DWORD creationFlags, void* environment, LPCSTR currentDirectory,
                   LPSTARTUPINFO, LPPROCESS_INFORMATION processInformation)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    const std::string program = applicationName != nullptr ? std::string(applicationName)
                                                           : (words.empty() ? std::string() : words.front());
    // The words become argv, so argv[0] is the first word of the command line as the caller wrote
    // it, even when `applicationName` selects another program. Without any words the program name
    // takes that place.
    if (words.empty())
        words.push_back(program);
    DWORD error = 0;
    const fs::path path = ProgramPath(program, error);
    if (path.empty()) {
        SetLastError(error);
        return FALSE;
    }
    fs::path directory;
    if (currentDirectory != nullptr) {
        const win32::HostPath host = win32::ToHostPath(currentDirectory);
        if (!host) {
            SetLastError(host.error);
            return FALSE;
        }
        directory = host.path;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // With inheritance on, descriptors marked close-on-exec still do not reach the program.
    if (!inheritHandles)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    short flags = 0;
    if ((creationFlags & CREATE_NEW_PROCESS_GROUP) != 0) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 asks for a new group whose id is the child's own process id.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must stay unchanged until posix_spawn
    // returns.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A given environment is read as a null-terminated array of string pointers, like `environ`,
    // not as one Windows block of joined strings.
    char** env = environment != nullptr ? static_cast<char**>(environment) : environ;
    const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn hands back the error number as its result, so errno is not consulted.
    if (result != 0) {
        SetLastError(result == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Reaped when it ends: nobody waits for it, and no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        // Only an interrupted wait is repeated; any other failure ends the thread. The exit status
        // is dropped.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();

    if (processInformation != nullptr) {
        // Two handles share this one object, and the caller closes each of them.
        auto object = std::make_shared<ProcessObject>(pid);
        processInformation->hProcess = win32::MakeHandle(object);
        processInformation->hThread = win32::MakeHandle(object);
        processInformation->dwProcessId = static_cast<DWORD>(pid);
        processInformation->dwThreadId = static_cast<DWORD>(pid);
    }
    return TRUE;
}
