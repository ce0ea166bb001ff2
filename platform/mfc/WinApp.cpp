#include "mfc/WinApp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mfc/Exception.h"
#include "mfc/StringTable.h"
#include "mfc/detail/FileNames.h"
#include "win32/File.h"
#include "win32/Format.h"
#include "win32/Profile.h"
#include "win32/Registry.h"
#include "win32/WinError.h"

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
    std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" +
                       (m_pszProfileName && *m_pszProfileName ? m_pszProfileName : (m_pszAppName ? m_pszAppName : ""));
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                       nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    if (!lpszSection)
        return nullptr;
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY section = nullptr;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyEx(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                    nullptr, &section, &disposition);
    RegCloseKey(app);
    return status == ERROR_SUCCESS ? section : nullptr;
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
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueEx(key, lpszEntry, nullptr, &type, nullptr, &size);
        // The value may change size between the two calls (another process writes it).
        for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
             ++attempt) {
            std::vector<BYTE> data(size + 1, 0);
            DWORD got = size;
            status = RegQueryValueEx(key, lpszEntry, nullptr, &type, data.data(), &got);
            if (status == ERROR_MORE_DATA) {
                size = got;
                status = ERROR_SUCCESS;
                continue;
            }
            if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
                const char* text = reinterpret_cast<const char*>(data.data());
                result = CString(text, static_cast<int>(strnlen(text, got)));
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
