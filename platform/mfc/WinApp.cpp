#include "platform/mfc/WinApp.h"

#include <cstdlib>
#include <cstring>
#include <string>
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
        HKEY key = GetSectionKey(lpszSection);
        if (!key)
            return static_cast<UINT>(nDefault);
        DWORD type = 0, value = 0, size = sizeof(value);
        LSTATUS status = RegQueryValueEx(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value))
            return value;
        return static_cast<UINT>(nDefault);
    }
    return GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, ProfileFileName());
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (!lpszSection || !lpszEntry)
        return FALSE;
    if (m_pszRegistryKey) {
        HKEY key = GetSectionKey(lpszSection);
        if (!key)
            return FALSE;
        DWORD value = static_cast<DWORD>(nValue);
        LSTATUS status = RegSetValueEx(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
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
        HKEY key = GetSectionKey(lpszSection);
        if (!key)
            return CString(lpszDefault);
        CString result(lpszDefault);
        // Most texts fit the first buffer, so a read is one query; a longer one is read again
        // with the size the query reported (which may change: another process may write it).
        BYTE first[256];
        std::vector<BYTE> larger;
        BYTE* data = first;
        DWORD room = sizeof(first) - 1;  // one byte more for a terminator the data may lack
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0, got = room;
            LSTATUS status = RegQueryValueEx(key, lpszEntry, nullptr, &type, data, &got);
            bool text = type == REG_SZ || type == REG_EXPAND_SZ;
            if (status == ERROR_MORE_DATA && text) {
                larger.assign(static_cast<size_t>(got) + 1, 0);
                data = larger.data();
                room = got;
                continue;
            }
            if (status == ERROR_SUCCESS && text) {
                const char* chars = reinterpret_cast<const char*>(data);
                result = CString(chars, static_cast<int>(strnlen(chars, got)));
            }
            break;
        }
        RegCloseKey(key);
        return result;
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
        HKEY key = GetSectionKey(lpszSection);
        if (!key)
            return FALSE;
        LSTATUS status;
        if (!lpszValue)
            status = RegDeleteValue(key, lpszEntry);
        else
            status = RegSetValueEx(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                   static_cast<DWORD>(std::strlen(lpszValue) + 1));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    return WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, ProfileFileName());
}
