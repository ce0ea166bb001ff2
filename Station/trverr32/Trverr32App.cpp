// The library's application object, its start-up at load and its exit at unload.
#include "Station/trverr32/Trverr32App.h"

#include "Station/StationUIBase/RegistryKey.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trverr32/detail/Library.h"

namespace {

CTrverr32App theApp;

// The program's application object is made after the library is loaded; the last one that
// was offered the key.
CWinApp* g_keyedApplication = nullptr;

// Starts the library once its application object exists, and ends it before that object goes.
struct LibraryLifetime {
    LibraryLifetime()
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        theApp.InitInstance();
    }
    ~LibraryLifetime()
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        theApp.ExitInstance();
    }
} g_lifetime;

}  // namespace

CTrverr32App::CTrverr32App() : CWinApp("TRVERR32.DLL") {}

BOOL CTrverr32App::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    if (!CWinApp::InitInstance())
        return FALSE;
    // The registered message "TRACEINFO" is taken at the first line to the trace window, so
    // that loading the library never touches the data root.
    InitRegistryKey("TarvoTrv");
    g_keyedApplication = AfxGetAppModuleState()->m_pCurrentWinApp;
    return TRUE;
}

int CTrverr32App::ExitInstance()
{
    TRVERROR_CleanUpDLL();
    return CWinApp::ExitInstance();
}

namespace trverr32 {

void EnsureStarted()
{
    CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp;
    if (app != g_keyedApplication) {
        g_keyedApplication = app;
        InitRegistryKey("TarvoTrv");
    }
}

}  // namespace trverr32

extern "C" {

void TRVERROR_OnIdle()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    for (LONG count = 0; theApp.OnIdle(count); ++count) {
    }
}

void TRVERROR_CleanUpDLL()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    TRVERROR_OnIdle();
}

}  // extern "C"
