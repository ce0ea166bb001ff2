// CWinApp: the application object of a program or library (one per module state). Constructing
// one makes it the application of the constructing module (AfxGetStaticModuleState() of the code
// that derives from it); destroying it clears that again.
// The profile: with a registry key set (SetRegistryKey), GetProfileInt/GetProfileString/
// WriteProfileInt/WriteProfileString keep each entry as a value named by the entry under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section> (integers REG_DWORD, texts
// REG_SZ); without one, in the INI file named by the profile name (a bare name lives in the
// Windows directory). m_pszAppName, m_pszRegistryKey and m_pszProfileName are C-heap strings
// (strdup) owned by the object and freed with free(); code that swaps one must free the old
// text and store a strdup'ed one. A null profile name means "<executable title>.INI".
// Registry reads of the profile are answered from a per-process cache while the registry's
// stamp (win32::TakeRegistryStamp) stays the same, so a value written by any process is still
// seen at the next read.
// Not thread-safe: use the profile from the thread that owns the application, as the class
// library's programs do.
#pragma once

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

struct MSG;

class CWinApp : public CObject {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Hidden, so that every shared object keeps its own copy and registers with its own state.
    __attribute__((visibility("hidden"))) explicit CWinApp(LPCSTR lpszAppName = nullptr)
        : CWinApp(lpszAppName, AfxGetStaticModuleState())
    {
    }
    // The application of an explicit module state.
    CWinApp(LPCSTR lpszAppName, AFX_MODULE_STATE* pModuleState);
    ~CWinApp() override;

    LPCSTR m_pszAppName;       // the name given, else the executable's title
    LPCSTR m_pszRegistryKey;   // null: profile in an INI file
    LPCSTR m_pszProfileName;   // INI file name, or the application's subkey under the registry key
    LPCSTR m_pszExeName;       // the executable's title
    HINSTANCE m_hInstance;     // the module's instance handle

    // Start-up and shut-down hooks for the code that runs the application.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Idle processing: TRUE while more idle time is wanted (the base wants it for count 0 only).
    virtual BOOL OnIdle(LONG lCount);
    // Message hook of the code that runs the message loop: TRUE when the message was handled
    // (the base handles none).
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The stored integer, or nDefault when the entry is missing or not an integer.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    // The stored text, or lpszDefault (null: empty) when the entry is missing.
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // Stores the text; a null value deletes the entry, a null entry deletes the whole section.
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    // Keeps the profile in the registry under Software\<key>; the profile name becomes the
    // application name. A null or empty key returns to the INI file.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    // The same with the key text taken from string nIDRegistryKey of the resources.
    void SetRegistryKey(UINT nIDRegistryKey);
    // HKEY_CURRENT_USER\Software\<key>\<profile name>, created when missing; the caller closes
    // it with RegCloseKey. Null without a registry key or when it cannot be opened.
    HKEY GetAppRegistryKey();
    // The section's key under GetAppRegistryKey(), created when missing; null on failure.
    HKEY GetSectionKey(LPCSTR lpszSection);

    AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }

private:
    CString ProfileFileName() const;

    AFX_MODULE_STATE* m_pModuleState;
};

// While one lives on a thread, that thread's profile calls of `app` on `section` share one open
// registry key of the section instead of opening and closing it per call, for code that reads
// or writes a whole section at once. The key is made when missing, as a profile read makes it.
// Nothing changes for an INI profile. A scope for another section, or one inside, replaces it
// until it ends. A key deleted meanwhile is opened anew by the next call.
class CProfileSectionScope {
public:
    CProfileSectionScope(CWinApp& app, LPCSTR section);
    ~CProfileSectionScope();
    CProfileSectionScope(const CProfileSectionScope&) = delete;
    CProfileSectionScope& operator=(const CProfileSectionScope&) = delete;

private:
    void* m_pHeld;      // this scope's open key and its path
    void* m_pPrevious;  // the scope it replaced, restored at its end
};
