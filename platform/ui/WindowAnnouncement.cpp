// The announcements of top-level windows, their search and the raise of a window of another
// process.
#include "platform/ui/WindowAnnouncement.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "platform/ui/Window.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Messages.h"
#include "platform/win32/PeerBroadcast.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kMaxAnnouncementBytes = 4096;
constexpr DWORD kRaiseTimeoutMs = 2000;

// The start of a process in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when the
// process does not exist.
unsigned long long ProcessStartStamp(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold blanks and parentheses: count from the last ')'.
    const size_t close = text.rfind(')');
    // A missing process leaves the stream unopened and the text empty, so no parenthesis is found
    // and 0 comes back.
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The first word after the parenthesis is field 3. For "42 (a) b) S 1 ..." that is S, and 1 is
    // field 4; a line that ends early falls through to 0.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

unsigned long long OwnStartStamp()
{
    static const unsigned long long stamp = ProcessStartStamp(static_cast<long>(getpid()));
    return stamp;
}

// The folder of the announcements, made when missing.
fs::path Folder()
{
    const fs::path folder = win32::DataFolder("run") / "windows";
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

std::string FileName(long pid, HWND window)
{
    char name[64];
    // Handle 0x100000001 of process 1234 gives "1234-100000001". A window keeps its name, so a new
    // title replaces the old file.
    std::snprintf(name, sizeof name, "%ld-%lx", pid, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    return name;
}

// One announcement as parsed from its file. The pid alone can't identify a process, as the system
// reuses pids; together with the start stamp it can.
struct Announcement {
    long pid = 0;
    unsigned long long start = 0;
    uintptr_t handle = 0;
    std::string title;
};

// Reads one announcement; false when it is damaged or too large.
bool ReadAnnouncement(const fs::path& file, Announcement& out)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error || size > kMaxAnnouncementBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string pid, start, handle;
    // The three numbers take a line each, and the rest of the file is the title, so a title may
    // contain line breaks.
    if (!std::getline(in, pid) || !std::getline(in, start) || !std::getline(in, handle))
        return false;
    std::string title((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char* end = nullptr;
    out.pid = std::strtol(pid.c_str(), &end, 10);
    // The number must fill its line: "12x" leaves end at x and is refused, as is an empty line.
    if (end == pid.c_str() || *end != '\0' || out.pid <= 0)
        return false;
    out.start = std::strtoull(start.c_str(), &end, 10);
    if (end == start.c_str() || *end != '\0')
        return false;
    out.handle = std::strtoull(handle.c_str(), &end, 16);
    if (end == handle.c_str() || *end != '\0' || out.handle == 0)
        return false;
    out.title = title;
    return !title.empty();
}

// A window of another process: its title, and the raise request to its process.
class RemoteWindow : public Window {
public:
    RemoteWindow(long pid, uintptr_t handle, std::string title) : pid_(pid), handle_(handle), title_(std::move(title)) {}

    long Pid() const { return pid_; }
    uintptr_t RemoteHandle() const { return handle_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // From here on the overrides answer as a plain top-level dialog without controls: setters do
    // nothing, counts are 0 and lookups give an error value or an empty result, since only the
    // title is known.
    int Id() const override { return 0; }
    Window* Parent() override { return nullptr; }
    Window* Item(int) override { return nullptr; }
    CString ClassName() const override { return "#32770"; }
    CString Text() const override { return title_.c_str(); }
    void SetText(LPCTSTR) override {}
    int GetCheck() const override { return 0; }
    void SetCheck(int) override {}
    void ResetContent() override {}
    int AddString(LPCTSTR) override { return LB_ERR; }
    int InsertString(int, LPCTSTR) override { return LB_ERR; }
    int FindStringExact(int, LPCTSTR) const override { return LB_ERR; }
    int GetCount() const override { return 0; }
    int GetCurSel() const override { return LB_ERR; }
    int SetCurSel(int) override { return LB_ERR; }
    CString GetLBText(int) const override { return CString(); }
    int InsertColumn(int, LPCTSTR, int) override { return -1; }
    BOOL SetColumnWidth(int, int) override { return FALSE; }
    int InsertItem(int, LPCTSTR) override { return -1; }
    int GetItemCount() const override { return 0; }
    CString GetItemText(int, int) const override { return CString(); }
    BOOL SetItemText(int, int, LPCTSTR) override { return FALSE; }
    int ClientWidth() const override { return 0; }
    void Enable(BOOL) override {}
    BOOL IsEnabled() const override { return TRUE; }
    void Show(BOOL) override {}
    BOOL IsVisible() const override { return TRUE; }
    void EnableAllChildren(BOOL) override {}
    void Center() override {}
    void BringToTop() override;
    void SetFocus() override {}

    BOOL Raise();

private:
    long pid_;
    uintptr_t handle_;
    std::string title_;
};

UINT RaiseMessage()
{
    static const UINT message = RegisterWindowMessage("TarvoBringWindowToTop");
    return message;
}

struct State {
    std::mutex lock;
    // Keyed by pid and remote handle. Entries are not erased, so a handle given out by a search
    // keeps resolving through WindowOf.
    std::map<std::pair<long, uintptr_t>, std::unique_ptr<RemoteWindow>> remotes;
    RaiseWindowHandler raise;
    std::unique_ptr<win32::BroadcastListener> listener;
};

State& TheState()
{
    static auto* state = new State;
    return *state;
}

void OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != RaiseMessage() || static_cast<long>(wParam) != static_cast<long>(getpid()))
        return;
    RaiseWindowHandler handler;
    {
        // Copied out so that the handler runs without the lock and may call SetRaiseWindowHandler
        // itself.
        std::lock_guard<std::mutex> guard(TheState().lock);
        handler = TheState().raise;
    }
    if (handler)
        handler(reinterpret_cast<HWND>(static_cast<uintptr_t>(lParam)));
}

BOOL RemoteWindow::Raise()
{
    // wParam carries the target's pid and lParam the window's handle there, the two values
    // OnBroadcast unpacks.
    return win32::BroadcastToPeers(RaiseMessage(), static_cast<WPARAM>(pid_), static_cast<LPARAM>(handle_),
                                   kRaiseTimeoutMs) > 0;
}

void RemoteWindow::BringToTop() { Raise(); }

// The handle that stands for a window of another process.
HWND RemoteHandle(const Announcement& found)
{
    std::lock_guard<std::mutex> guard(TheState().lock);
    auto& slot = TheState().remotes[{found.pid, found.handle}];
    if (!slot)
        slot = std::make_unique<RemoteWindow>(found.pid, found.handle, found.title);
    else
        slot->SetTitle(found.title);
    return HandleOf(slot.get());
}

}  // namespace

BOOL AnnounceWindow(HWND window, LPCTSTR title)
{
    if (window == nullptr)
        return FALSE;
    if (title == nullptr || *title == '\0') {
        WithdrawWindow(window);
        return TRUE;
    }
    const long pid = static_cast<long>(getpid());
    // Field order and number bases must stay in step with ReadAnnouncement, or searches delete the
    // file as damaged.
    std::string content = std::to_string(pid) + "\n" + std::to_string(OwnStartStamp()) + "\n";
    char handle[32];
    std::snprintf(handle, sizeof handle, "%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    content += handle;
    content += title;
    // Cut, not refused: the search would delete a larger file, and the pid, stamp and handle at
    // the front survive the cut.
    if (content.size() > kMaxAnnouncementBytes)
        content.resize(kMaxAnnouncementBytes);
    win32::AtomicReplace replace(Folder() / FileName(pid, window), GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    if (replace.Error() != 0 || replace.Write(content.data(), content.size()) != 0)
        return FALSE;
    return replace.Commit() == 0;
}

void WithdrawWindow(HWND window)
{
    if (window == nullptr)
        return;
    std::error_code error;
    fs::remove(Folder() / FileName(static_cast<long>(getpid()), window), error);
}

HWND FindAnnouncedWindow(LPCTSTR title, bool contains)
{
    if (title == nullptr)
        return nullptr;
    const std::string wanted = title;
    const long self = static_cast<long>(getpid());
    std::error_code error;
    // Directory order is unspecified, so among several matching titles any of them may be
    // returned.
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] == '.')
            continue;  // a replace in progress
        Announcement found;
        const bool whole = ReadAnnouncement(entry.path(), found);
        // An ended process gives stamp 0 and a reused pid gives another stamp; either way the file
        // is left over and goes. Running this before the title test lets a search clear the
        // leftovers it passes.
        if (!whole || ProcessStartStamp(found.pid) != found.start) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
            continue;
        }
        // "Edit" finds "Editor" only with contains set; an empty title with contains matches the
        // first live announcement.
        const bool match = contains ? found.title.find(wanted) != std::string::npos : found.title == wanted;
        if (!match)
            continue;
        if (found.pid == self) {
            HWND own = reinterpret_cast<HWND>(found.handle);
            if (WindowOf(own) != nullptr)
                return own;
            std::error_code ignored;
            fs::remove(entry.path(), ignored);  // a window of ours that went without withdrawing
            continue;
        }
        return RemoteHandle(found);
    }
    return nullptr;
}

RaiseWindowHandler SetRaiseWindowHandler(RaiseWindowHandler handler)
{
    std::lock_guard<std::mutex> guard(TheState().lock);
    State& state = TheState();
    // The listener starts with the first real handler and stays when the handler is later emptied;
    // OnBroadcast then finds none to call. A broadcast that arrives now waits for the lock until
    // the new handler is stored.
    if (handler && !state.listener)
        state.listener = std::make_unique<win32::BroadcastListener>(&OnBroadcast);
    return std::exchange(state.raise, std::move(handler));
}

}  // namespace ui

BOOL BringWindowToTop(HWND window)
{
    ui::Window* target = ui::WindowOf(window);
    if (target == nullptr)
        return FALSE;
    if (auto* remote = dynamic_cast<ui::RemoteWindow*>(target))
        return remote->Raise();
    target->BringToTop();
    return TRUE;
}
