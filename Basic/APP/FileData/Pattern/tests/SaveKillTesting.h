// What the killed-save tests share: the saved four-screen design of SaveCrashDesign.h at
// kDesign, kept aside so that each run starts from the same files; the child program started by
// fork and exec (the test process has threads, the child begins with one); and the check after a
// run: the design opens read-write, its state is the one before or after the save, and no commit
// marker ("<tag file name>~") is left once it has opened. The state before the save is what the
// design holds once the child has made its edits (its companions take some of them in as they
// are made), found by killing a child just before its save. Header-only; used from the host
// apartment of a FilesHost.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/SaveCrashDesign.h"

namespace savecrash {

constexpr const char* kDesign = "C:\\k\\design.lyr";
constexpr const char* kMarker = "C:\\k\\design.lyr.tag~";

// Starts the child on the design with the kill step (0: none; kKilledEdited: after the edits,
// before the save) and the edits; -1 on failure.
constexpr int kKilledEdited = -1;
inline pid_t StartChild(int killStep, const std::vector<std::string>& edits)
{
    std::vector<std::string> args = {TARVO_SAVE_CHILD, kDesign,
                                     killStep == kKilledEdited ? std::string("edited") : std::to_string(killStep)};
    args.insert(args.end(), edits.begin(), edits.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The child's wait status.
inline int WaitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
inline bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

class KillRig {
public:
    // Makes and keeps the design, and records its state.
    KillRig()
    {
        folder_ = std::filesystem::path(filestest::HostPath(kDesign)).parent_path();
        kept_ = folder_.parent_path() / "kept";
        std::filesystem::create_directories(folder_);
        made = MakeDesign(kDesign);
        if (!made)
            return;
        // The first open takes in what the save left in the companions (and rewrites the main
        // file then), so that a child's save is the only save of its run.
        kept = Open(nullptr);
        made = CompanionsEmpty();
        std::filesystem::remove_all(kept_);
        std::filesystem::copy(folder_, kept_, std::filesystem::copy_options::recursive);
    }

    // Whether the temporary and tag files are empty or missing.
    static bool CompanionsEmpty()
    {
        for (const char* name : {"C:\\k\\design.lyr.tmp", "C:\\k\\design.lyr.tag"})
            if (filestest::Bytes(name).value_or(std::vector<uint8_t>{}).size() != 0)
                return false;
        return true;
    }

    // The kept files back in place, nothing else in the folder.
    void Restore()
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::copy(kept_, folder_, std::filesystem::copy_options::recursive);
    }

    // The state of the design as an open read-write finds it, and whether the commit marker
    // outlived the open (set into *markerLeft). A tag file torn while it was written in place
    // fails that open; then (with `readFallback`) the state is the one a read-only open finds,
    // the last saved one, and *readOnly says so.
    State Open(bool* markerLeft, bool readFallback = false, bool* readOnly = nullptr)
    {
        State state;
        if (readOnly)
            *readOnly = false;
        CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
        if (!pattern)
            return state;
        if (pattern->SetName(filestest::Bstr(kDesign)) == S_OK && pattern->OpenFile(PatternAccess_ReadWrite) == S_OK) {
            if (markerLeft)
                *markerLeft = filestest::Exists(kMarker);
            state = StateOf(pattern);
            pattern->CloseFile(FALSE);
            filestest::EndPattern(pattern);
            return state;
        }
        const int error = filestest::ErrorOf(pattern);
        filestest::EndPattern(pattern);
        if (!readFallback) {
            ADD_FAILURE() << "the design does not open: " << error;
            return state;
        }
        if (readOnly)
            *readOnly = true;
        if (markerLeft)
            *markerLeft = false;
        pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
        if (pattern && pattern->SetName(filestest::Bstr(kDesign)) == S_OK && pattern->OpenFile(PatternAccess_Read) == S_OK) {
            state = StateOf(pattern);
            pattern->CloseFile(FALSE);
        } else {
            ADD_FAILURE() << "the design opens neither read-write (" << error << ") nor read-only";
        }
        filestest::EndPattern(pattern);
        return state;
    }

    // Runs the child from the kept files killed after its edits and records the state before
    // its save; then runs it unkilled and records the state after the save. The time the
    // unkilled run took comes back.
    std::chrono::microseconds Record(const std::vector<std::string>& edits)
    {
        Restore();
        EXPECT_TRUE(KilledBySigkill(WaitChild(StartChild(kKilledEdited, edits))));
        before = Open(nullptr);
        Restore();
        const auto start = std::chrono::steady_clock::now();
        const int status = WaitChild(StartChild(0, edits));
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(ExitedWell(status)) << status;
        after = Open(nullptr);
        // (With only the colour info changed, the companions hold the change before the save.)
        EXPECT_NE(after, kept);
        return took;
    }

    bool made = false;
    State kept;    // the design as saved and kept
    State before;  // before the child's save: the kept design with the edits the companions hold
    State after;   // after the child's save

private:
    std::filesystem::path folder_;
    std::filesystem::path kept_;
};

}  // namespace savecrash
