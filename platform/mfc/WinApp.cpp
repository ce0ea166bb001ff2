#include "platform/mfc/WinApp.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mfc/Exception.h"
#include "platform/mfc/StringTable.h"
#include "platform/mfc/detail/FileNames.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {

LPCSTR Duplicate(LPCSTR text)
{
    if (!text)
        return nullptr;
    char* copy = strdup(text);
    if (!copy)
        AfxThrowMemoryException();
    return copy;
}

void FreeText(LPCSTR& text)
{
    std::free(const_cast<char*>(text));
    text = nullptr;
}

// The running program's file title (the name without folder and extension).
CString ExecutableTitle()
{
    char path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileName(nullptr, path, sizeof(path));
    if (length == 0 || length >= sizeof(path))
        return CString("application");
    return mfc::detail::TitleOf(mfc::detail::FileNameOf(CString(path)));
}

// Software\<registry key>\<profile name> under HKEY_CURRENT_USER, the application's key.
std::string AppKeyPath(const CWinApp& app)
{
    const char* profile = app.m_pszProfileName && *app.m_pszProfileName ? app.m_pszProfileName
                                                                          : (app.m_pszAppName ? app.m_pszAppName : "");
    return std::string("Software\\") + app.m_pszRegistryKey + "\\" + profile;
}

// The section's key path, one path from HKEY_CURRENT_USER so that it opens in one call. A section
// that starts with a separator names no subkey: it stays refused as a relative path would be.
std::string SectionKeyPath(const CWinApp& app, LPCSTR section)
{
    if (*section == '\\')
        return std::string();
    return AppKeyPath(app) + "\\" + section;
}

// A key of the profile with read and write access. The profile calls create it when missing (a
// read too, so that reading a section leaves it in the registry); an existing key is opened
// first, which costs no write.
HKEY OpenProfileKey(LPCSTR path)
{
    if (!*path)
        return nullptr;
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        DWORD disposition = 0;
        status = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                nullptr, &key, &disposition);
    }
    return status == ERROR_SUCCESS ? key : nullptr;
}

// The section key that a CProfileSectionScope keeps open on this thread.
struct HeldSection {
    std::string path;
    HKEY key = nullptr;
};
thread_local HeldSection* t_heldSection = nullptr;

// The key of the section at `path`: the held one (`held` true, not to be closed) or a newly
// opened one.
HKEY SectionKeyAt(const std::string& path, bool& held)
{
    held = t_heldSection && t_heldSection->key && t_heldSection->path == path;
    return held ? t_heldSection->key : OpenProfileKey(path.c_str());
}

// Runs `call` on the section's key; with the held key failing (deleted meanwhile), once more on
// a newly opened one. False when no key opens.
template <class Call>
bool OnSectionKey(const std::string& path, Call&& call)
{
    bool held = false;
    HKEY key = SectionKeyAt(path, held);
    if (!key)
        return false;
    bool done = call(key);
    if (held && !done) {
        key = OpenProfileKey(path.c_str());
        if (!key)
            return false;
        held = false;
        done = call(key);
    }
    if (!held)
        RegCloseKey(key);
    return done;
}

// What a profile read found under a section key: the value's type and bytes, or no value.
struct StoredValue {
    bool found = false;
    DWORD type = REG_NONE;
    std::string data;
};

// Reads a value of an open key whole, whatever its size.
bool QueryWhole(HKEY key, LPCSTR entry, StoredValue& value)
{
    // Most values fit the first buffer, so a read is one query; a longer one is read again with
    // the size the query reported (which may change: another process may write it).
    std::string& data = value.data;
    data.resize(255);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = REG_NONE, got = static_cast<DWORD>(data.size());
        LSTATUS status = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        if (status == ERROR_MORE_DATA) {
            data.resize(got);
            continue;
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            value = StoredValue();
            return true;
        }
        if (status != ERROR_SUCCESS)
            return false;
        data.resize(got);
        value.found = true;
        value.type = type;
        return true;
    }
    return false;
}

// The profile's registry values as last read, for the calls that read one value each time (the
// log reads its settings for every line). An answer is taken from here only while the registry's
// stamp is the one it was read under: any process's write to the registry, or a switch of the
// data root, changes the stamp and empties the cache, so a change made elsewhere is seen at the
// next read as before. Each answer is also read anew after a few uses, which bounds what a
// writer that could not keep the stamp would leave unseen.
class ProfileReadCache {
public:
    static ProfileReadCache& Instance()
    {
        static ProfileReadCache* cache = [] {
            auto* made = new ProfileReadCache;  // never destroyed: profiles are read from static destructors
            pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                           [] { Instance().mutex_.unlock(); });
            return made;
        }();
        return *cache;
    }

    bool Find(const win32::RegistryStamp& stamp, const std::string& name, StoredValue& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!(stamp == stamp_)) {
            entries_.clear();
            stamp_ = stamp;
            return false;
        }
        auto it = entries_.find(name);
        if (it == entries_.end())
            return false;
        if (++it->second.uses >= kUsesBeforeReread) {
            entries_.erase(it);
            return false;
        }
        value = it->second.value;
        return true;
    }

    void Store(const win32::RegistryStamp& stamp, const std::string& name, const StoredValue& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!(stamp == stamp_))
            return;
        if (entries_.size() >= kMaxEntries)
            entries_.clear();
        entries_[name] = Entry{value, 0};
    }

private:
    static constexpr size_t kMaxEntries = 1024;
    static constexpr unsigned kUsesBeforeReread = 64;

    struct Entry {
        StoredValue value;
        unsigned uses;
    };

    std::mutex mutex_;
    win32::RegistryStamp stamp_;
    std::unordered_map<std::string, Entry> entries_;
};

// Reads (section key path, entry) of the profile into `value`; false when the key does not open
// or the value cannot be read (the caller's default applies). The key is made when missing, as
// every profile read does.
bool ReadProfileValue(const std::string& path, LPCSTR entry, StoredValue& value)
{
    if (path.empty())
        return false;
    win32::RegistryStamp stamp;
    const bool cacheable = win32::TakeRegistryStamp(stamp);
    std::string name;
    if (cacheable) {
        name.reserve(path.size() + 1 + std::strlen(entry));
        name.append(path).append(1, '\0').append(entry);
        if (ProfileReadCache::Instance().Find(stamp, name, value))
            return true;
    }
    const bool read = OnSectionKey(path, [&](HKEY key) { return QueryWhole(key, entry, value); });
    if (read && cacheable)
        ProfileReadCache::Instance().Store(stamp, name, value);
    return read;
}

}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName, AFX_MODULE_STATE* pModuleState)
    : m_pszAppName(nullptr),
      m_pszRegistryKey(nullptr),
      m_pszProfileName(nullptr),
      m_pszExeName(nullptr),
      m_hInstance(nullptr),
      m_pModuleState(pModuleState ? pModuleState : AfxGetAppModuleState())
{
    CString exeTitle = ExecutableTitle();
    m_pszExeName = Duplicate(exeTitle);
    m_pszAppName = Duplicate(lpszAppName ? lpszAppName : static_cast<LPCSTR>(exeTitle));
    m_hInstance = m_pModuleState->m_hCurrentInstanceHandle;
    m_pModuleState->m_pCurrentWinApp = this;
    m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp()
{
    if (m_pModuleState->m_pCurrentWinApp == this) {
        m_pModuleState->m_pCurrentWinApp = nullptr;
        m_pModuleState->m_lpszCurrentAppName = nullptr;
    }
    FreeText(m_pszAppName);
    FreeText(m_pszRegistryKey);
    FreeText(m_pszProfileName);
    FreeText(m_pszExeName);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG*)
{
    return FALSE;
}

CString CWinApp::ProfileFileName() const
{
    if (m_pszProfileName && *m_pszProfileName)
        return CString(m_pszProfileName);
    return CString(m_pszExeName ? m_pszExeName : "application") + ".INI";
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    if (!lpszRegistryKey || !*lpszRegistryKey) {
        FreeText(m_pszRegistryKey);
        return;
    }
    LPCSTR key = Duplicate(lpszRegistryKey);
    LPCSTR profile = nullptr;
    try {
        profile = Duplicate(m_pszAppName);
    } catch (...) {
        FreeText(key);
        throw;
    }
    FreeText(m_pszRegistryKey);
    FreeText(m_pszProfileName);
    m_pszRegistryKey = key;
    m_pszProfileName = profile;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    if (LPCSTR text = AfxFindString(m_pModuleState->m_hCurrentResourceHandle, nIDRegistryKey))
        SetRegistryKey(text);
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey)
        return nullptr;
    return OpenProfileKey(AppKeyPath(*this).c_str());
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    if (!lpszSection || !m_pszRegistryKey)
        return nullptr;
    return OpenProfileKey(SectionKeyPath(*this, lpszSection).c_str());
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (!lpszSection || !lpszEntry)
        return static_cast<UINT>(nDefault);
    if (m_pszRegistryKey) {
        StoredValue value;
        if (!ReadProfileValue(SectionKeyPath(*this, lpszSection), lpszEntry, value) || !value.found ||
            value.type != REG_DWORD || value.data.size() != sizeof(DWORD))
            return static_cast<UINT>(nDefault);
        DWORD number = 0;
        std::memcpy(&number, value.data.data(), sizeof number);
        return number;
    }
    return GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, ProfileFileName());
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (!lpszSection || !lpszEntry)
        return FALSE;
    if (m_pszRegistryKey) {
        const DWORD value = static_cast<DWORD>(nValue);
        return OnSectionKey(SectionKeyPath(*this, lpszSection), [&](HKEY key) {
            return RegSetValueEx(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                   ERROR_SUCCESS;
        });
    }
    std::string text = win32::Format("%d", nValue);
    return WritePrivateProfileString(lpszSection, lpszEntry, text.c_str(), ProfileFileName());
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (!lpszDefault)
        lpszDefault = "";
    if (!lpszSection || !lpszEntry)
        return CString(lpszDefault);
    if (m_pszRegistryKey) {
        StoredValue value;
        if (!ReadProfileValue(SectionKeyPath(*this, lpszSection), lpszEntry, value) || !value.found ||
            (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
            return CString(lpszDefault);
        // The text ends at its first NUL, or with the data when it lacks one.
        return CString(value.data.data(), static_cast<int>(strnlen(value.data.data(), value.data.size())));
    }
    CString file = ProfileFileName();
    std::vector<char> buffer(4096);
    for (;;) {
        DWORD length = GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), file);
        // A value that filled the buffer may have been cut: read again with more room.
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 26))
            return CString(buffer.data(), static_cast<int>(length));
        buffer.resize(buffer.size() * 4);
    }
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (!lpszSection)
        return FALSE;
    if (m_pszRegistryKey) {
        if (!lpszEntry) {
            HKEY app = GetAppRegistryKey();
            if (!app)
                return FALSE;
            LSTATUS status = RegDeleteTree(app, lpszSection);
            RegCloseKey(app);
            return status == ERROR_SUCCESS;
        }
        if (!lpszValue) {
            HKEY key = GetSectionKey(lpszSection);
            if (!key)
                return FALSE;
            LSTATUS status = RegDeleteValue(key, lpszEntry);
            RegCloseKey(key);
            return status == ERROR_SUCCESS;
        }
        return OnSectionKey(SectionKeyPath(*this, lpszSection), [&](HKEY key) {
            return RegSetValueEx(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                 static_cast<DWORD>(std::strlen(lpszValue) + 1)) == ERROR_SUCCESS;
        });
    }
    return WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, ProfileFileName());
}

CProfileSectionScope::CProfileSectionScope(CWinApp& app, LPCSTR section)
    : m_pHeld(nullptr), m_pPrevious(t_heldSection)
{
    if (!app.m_pszRegistryKey || !section)
        return;
    auto* held = new HeldSection;
    held->path = SectionKeyPath(app, section);
    held->key = OpenProfileKey(held->path.c_str());
    m_pHeld = held;
    t_heldSection = held;
}

CProfileSectionScope::~CProfileSectionScope()
{
    auto* held = static_cast<HeldSection*>(m_pHeld);
    if (!held)
        return;
    if (held->key)
        RegCloseKey(held->key);
    delete held;
    t_heldSection = static_cast<HeldSection*>(m_pPrevious);
}
