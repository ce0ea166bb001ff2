// A shared library of the module-state tests: it has its own module state, application object
// ("TESTMODULE.DLL") and string table (id 100: "module text" in English).
#pragma once

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/mfc/WinApp.h"

extern "C" {
AFX_MODULE_STATE* TestModule_GetStaticModuleState();
// AfxGetApp() under the library's own module state.
CWinApp* TestModule_GetApp();
// CString::LoadString under the library's own module state.
BOOL TestModule_LoadString(UINT nID, CString* pText);
}
