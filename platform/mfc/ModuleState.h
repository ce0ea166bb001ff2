// Module state: every program and every shared library has its own application object, instance
// handle and resource handle, as each DLL of the class library does.
//   AfxGetStaticModuleState()  the module state of the program or library whose code calls it
//                              (one per shared object: the inline function has hidden visibility);
//                              in the main program it is the application's module state.
//   AfxGetAppModuleState()     the module state of the main program.
//   AfxGetModuleState()        the calling thread's current module state: the one switched in with
//                              AFX_MANAGE_STATE, or the application's when none is.
//   AFX_MANAGE_STATE(p)        switches the current module state for the rest of the scope; the
//                              previous one is back when the scope ends (switches nest).
// AfxGetApp, AfxGetResourceHandle, AfxGetInstanceHandle and LoadString read the current module
// state, so a library that switches to its own state sees its own application and resources.
// The switch is per thread. The fields are plain data for the thread that owns the module's
// start-up; change them from one thread only.
#pragma once

#include "platform/win32/WinTypes.h"

class CWinApp;

class AFX_MODULE_STATE {
public:
    // A module state of its own (name for diagnostics); its instance and resource handles are
    // a handle of its own, under which LoadString finds the string tables registered for it.
    explicit AFX_MODULE_STATE(LPCSTR lpszModuleName = nullptr);
    ~AFX_MODULE_STATE();
    AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
    AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

    CWinApp* m_pCurrentWinApp;          // the module's application object, null when none
    HINSTANCE m_hCurrentInstanceHandle; // the module's own handle
    HINSTANCE m_hCurrentResourceHandle; // where the module's resources are looked up
    LPCSTR m_lpszCurrentAppName;        // the application object's name (not owned)
    LPCSTR m_lpszModuleName;            // owned copy of the name given, or null
};

AFX_MODULE_STATE* AfxGetAppModuleState();
AFX_MODULE_STATE* AfxGetModuleState();

namespace mfc::detail {
// The module state of the shared object that contains the address (the application's for the
// main program); created on first use and kept for the life of the process.
AFX_MODULE_STATE* ModuleStateOf(const void* addressInModule);
}  // namespace mfc::detail

__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    static const char marker = 0;
    static AFX_MODULE_STATE* const state = mfc::detail::ModuleStateOf(&marker);
    return state;
}

// Keeps a module state current while it lives and restores the previous one after.
class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pModuleState);
    ~AFX_MAINTAIN_STATE();
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE _afxManagedModuleState(p)

// The current module's application object, or null.
CWinApp* AfxGetApp();
// The current module's application name, or null.
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Makes hInstResource the current module's resource handle (where LoadString looks).
void AfxSetResourceHandle(HINSTANCE hInstResource);
