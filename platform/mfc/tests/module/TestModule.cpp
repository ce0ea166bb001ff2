/*
 * Gives a test library its own application object and string table, with functions that look them
 * up under the library's module state instead of the caller's.
 */
#include "platform/mfc/tests/module/TestModule.h"

#include "platform/mfc/StringTable.h"

namespace {

class CTestModuleApp : public CWinApp {
public:
    CTestModuleApp() : CWinApp("TESTMODULE.DLL") {}
};

CTestModuleApp theApp;

const AFX_STRING_RESOURCE kEnglish[] = {{100, "module text"}};
// Runs during static initialization; if it fails, TestModule_LoadString returns FALSE without
// looking up the string.
const BOOL kRegistered = AfxRegisterStringTable(AfxGetStaticModuleState()->m_hCurrentInstanceHandle,
                                                MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), kEnglish, 1);

}  // namespace

AFX_MODULE_STATE* TestModule_GetStaticModuleState()
{
    return AfxGetStaticModuleState();
}

CWinApp* TestModule_GetApp()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetApp();
}

BOOL TestModule_LoadString(UINT nID, CString* pText)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return kRegistered && pText->LoadString(nID);
}
