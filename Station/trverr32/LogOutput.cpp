// The log: settings from the profile, the level filter, the stamp, and the four targets.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/PathBase.h"
#include "Station/StationUIBase/detail/ProfileApplication.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trverr32/detail/Library.h"
#include "Station/trverr32/detail/MessageText.h"
#include "platform/mfc/Afx.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SerialPorts.h"
#include "platform/win32/WinError.h"
#include "platform/win32/crt.h"

namespace {

constexpr size_t kLineLimit = 1023;
constexpr DWORD kRollOverBytes = 100000;

// The trace-window switch (on at load).
bool g_traceWindowOn = true;

// Targets whose open or write failed: their box was shown once, and their lines go to stderr
// until a line reaches them again. One modal box per line would stop the thread that also runs
// the machine job. Threads log at once, so the set is only touched under its lock.
std::mutex g_failedTargetsLock;
std::set<std::string> g_failedTargets;

// An entry of the two settings that tells whether it came from the profile or is its default.
class LogEntry : public CINIData {
public:
    using CINIData::CINIData;
    using CINIData::IsDirty;
};

// The two settings, read from the calling application's profile when made and written back
// (when missing or changed) when they go.
struct LogSettings {
    LogEntry file{"TraceScope", "LOGData", "File", "C:\\TEMP\\TRVSERV.TSC", FALSE};
    LogEntry level{"TraceScope", "LOGData", "Level", "0", FALSE};
};

struct SettingValues {
    LONG level = 0;
    std::string file;
};

// The settings as a line last read them from the registry, with the registry's stamp taken
// before that read and the application whose profile they came from. While a later stamp is
// equal and the profile is the same application's under the same key, the registry still holds
// them (a write by any process, or a switch of the data root, changes the stamp), so a line
// takes them from here without making the two profile entries. Used under AdmitLine's lock (the
// application's key is only read under it: the profile entries switch it while they read).
class KnownSettings {
public:
    const SettingValues* Find(const win32::RegistryStamp& stamp) const
    {
        const CWinApp* app = station_ui_base::ProfileApplication();
        if (!valid_ || !(stamp == stamp_) || app != app_ || !SameKey(app))
            return nullptr;
        return &values_;
    }

    // Keeps `values`, read after `stamp` was taken; only values found stored in the registry
    // profile: a default in their place may be written back by a later line.
    void Store(const win32::RegistryStamp& stamp, const SettingValues& values)
    {
        const CWinApp* app = station_ui_base::ProfileApplication();
        valid_ = app != nullptr && app->m_pszRegistryKey != nullptr;
        if (!valid_)
            return;
        stamp_ = stamp;
        app_ = app;
        key_ = app->m_pszRegistryKey;
        values_ = values;
    }

private:
    bool SameKey(const CWinApp* app) const
    {
        return app != nullptr && app->m_pszRegistryKey != nullptr && key_ == app->m_pszRegistryKey;
    }

    bool valid_ = false;
    win32::RegistryStamp stamp_;
    const CWinApp* app_ = nullptr;
    std::string key_;
    SettingValues values_;
};

KnownSettings& Known()
{
    // Ends with the library (which may be unloaded before the process ends), as the module's
    // other state does.
    static KnownSettings known;
    return known;
}

// Decides whether a line of level `v` is written and, when it is, gives its target: by the kept
// settings while the registry's stamp is unchanged, else by the settings read from the profile
// (kept when they were found stored there). A line filtered out copies nothing.
bool AdmitLine(int v, std::string& file)
{
    // The profile entries switch the application's one profile name and key while they read and
    // write back, and the module's list of live entries is not shared safely, so lines of several
    // threads read their settings one at a time.
    static std::mutex profileLock;
    std::lock_guard<std::mutex> profile(profileLock);
    win32::RegistryStamp stamp;
    const bool stamped = win32::TakeRegistryStamp(stamp);
    if (const SettingValues* known = stamped ? Known().Find(stamp) : nullptr) {
        if (!trverr32::LineAdmitted(known->level, v))
            return false;
        file = known->file;
        return true;
    }
    SettingValues values;
    bool stored = false;
    {
        LogSettings settings;
        values.level = settings.level.GetLong();
        values.file = settings.file.GetString();
        stored = !settings.level.IsDirty() && !settings.file.IsDirty();
    }
    if (stamped && stored)
        Known().Store(stamp, values);
    if (!trverr32::LineAdmitted(values.level, v))
        return false;
    file = std::move(values.file);
    return true;
}

std::string UpperAscii(const char* text)
{
    std::string result(text != nullptr ? text : "");
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string StampedLine(const std::string& text)
{
    char date[16];
    char time[16];
    crt::_strdate(date);
    crt::_strtime(time);
    std::string line = std::string(date) + " - " + time + ": " + text;
    trverr32::CutText(line, kLineLimit);
    return line;
}

void ToStandardError(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', stderr);
}

void TargetFailed(const std::string& target, const std::string& boxText, const std::string& line)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(g_failedTargetsLock);
        first = g_failedTargets.insert(target).second;
    }
    if (first)
        AfxMessageBox(boxText.c_str(), MB_OK);
    ToStandardError(line);
}

// Moves the pointer of an open log file to its end; false when the file has grown past the
// roll-over size. The end comes from the handle that writes the line, so it is also the length
// that decides the roll-over: one open and one look per line.
bool ToEndBelowRollOver(HANDLE file)
{
    LONG high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD end = SetFilePointer(file, 0, &high, FILE_END);
    if (end == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return true;  // no length to go by: the line is written where the handle stands
    return high == 0 && end <= kRollOverBytes;
}

// Opens the file or device of a target for one line; a file stands at its end.
HANDLE OpenTarget(const std::string& target)
{
    if (target.compare(0, 3, "COM") == 0) {
        // A serial port opens the device the data root's map names for it; a name that only
        // begins with COM opens as it is. Existing only, not shared.
        std::string device = target;
        if (win32::IsSerialPortName(target)) {
            const auto mapped = win32::SerialDevicePath(target);
            if (!mapped)
                return INVALID_HANDLE_VALUE;
            device = *mapped;
        }
        return CreateFile(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Shared for reading and writing, so that a second writer (another thread or program)
    // appends too instead of failing. Append-only: a line lands at the end as it is when the
    // line is written, so two writers that found the same end never overwrite each other.
    auto open = [&target] {
        return CreateFile(target.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = open();
    if (file != INVALID_HANDLE_VALUE && ToEndBelowRollOver(file))
        return file;
    // Rare from here: a file past the roll-over size, or one that does not open.
    CPathBase path(target.c_str(), TRUE);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        path.Backup();
        file = open();
    }
    if (file == INVALID_HANDLE_VALUE) {
        // A missing folder is made and the file opened again first: making the file anew would
        // move aside a file that another writer has just created in the new folder.
        // A folder that another writer made meanwhile counts as made.
        CString folder = path.GetDirectory();
        const auto endsInSeparator = [&folder] {
            const char last = folder.GetLength() > 1 ? folder[folder.GetLength() - 1] : '\0';
            return last == '\\' || last == '/';
        };
        while (endsInSeparator())
            folder = folder.Left(folder.GetLength() - 1);
        if (!folder.IsEmpty() && (CreateDirectory(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS))
            file = open();
    }
    if (file == INVALID_HANDLE_VALUE) {
        path.CreateNewFile();
        file = open();
    }
    if (file != INVALID_HANDLE_VALUE)
        SetFilePointer(file, 0, nullptr, FILE_END);
    return file;
}

void Emit(const char* configured, std::string line)
{
    const std::string target = UpperAscii(configured);
    if (target == "TRACEWINDOW" && g_traceWindowOn) {
        trverr32::SendToTraceWindow(line);
        return;
    }
    if (target == "TRACE") {
        OutputDebugString(line.c_str());
        return;
    }
    const HANDLE file = OpenTarget(target);
    line += "\r\n";
    if (file == INVALID_HANDLE_VALUE) {
        TargetFailed(target, win32::Format("File: %s konnte nicht geöffnet werden.", configured), line);
        return;
    }
    DWORD written = 0;
    // One write call per line, so lines of several writers never interleave.
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != line.size()) {
        TargetFailed(target, win32::Format("Buffer: %s konnte nicht geschrieben", line.c_str()), line);
        return;
    }
    std::lock_guard<std::mutex> lock(g_failedTargetsLock);
    g_failedTargets.erase(target);
}

// The end of the log's own state. A line reads and writes through objects of this and other
// modules that are made at the first line and end at process exit before the objects the modules
// made when they loaded (an application object, say), whose exit code may still write lines. The
// marks below are made after them, so they end first: from then on a line is dropped instead of
// reaching ended objects. A plain flag, readable to the end.
std::atomic<bool> g_logEnded{false};

struct LogEndMark {
    ~LogEndMark() { g_logEnded.store(true, std::memory_order_release); }
};

}  // namespace

namespace trverr32 {

void WriteLogV(int level, const char* format, va_list args)
{
    if (g_logEnded.load(std::memory_order_acquire))
        return;
    std::string file;
    const bool admitted = AdmitLine(level, file);
    // Made after the first settings read, so it ends before what that read made.
    static const LogEndMark afterSettings;
    if (!admitted)
        return;
    std::string text = win32::FormatV(EscapeUnknownConversions(format).c_str(), args);
    CutText(text, kLineLimit);
    Emit(file.c_str(), StampedLine(text));
    // Made after the first written line, so it ends before what the writing made.
    static const LogEndMark afterWriting;
}

void WriteLog(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLogV(level, format, args);
    va_end(args);
}

}  // namespace trverr32

extern "C" {

void TRVERROR_WriteToLOGFile(const char* format, ...)
{
    TRVERR32_ENTER();
    va_list args;
    va_start(args, format);
    trverr32::WriteLogV(1, format, args);
    va_end(args);
}

void TRVERROR_WriteToLOGFileEx(int level, const char* format, ...)
{
    TRVERR32_ENTER();
    va_list args;
    va_start(args, format);
    trverr32::WriteLogV(level, format, args);
    va_end(args);
}

void TRVERROR_EnableWriteToTraceScope(int flag)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_traceWindowOn = (flag & 0xFF) != 0;
}

}  // extern "C"
