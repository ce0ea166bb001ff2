// The library's application object, its start at load and its end at unload, and the exports
// of the library's life.
#include "Station/hwconf32/Hwconf32App.h"

#include "Station/hwconf32/Hwconf32.h"
#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/RegistryKey.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"

namespace {

CHwconf32App theApp;

// The process's application object that was last offered the key.
CWinApp* g_keyedApplication = nullptr;

// Starts the library once its application object exists, and ends it before that object goes.
struct LibraryLifetime {
    LibraryLifetime()
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        // Makes the library's entry map and setup state now, so that they outlive this object:
        // the store object deleted at unload still finds them.
        CINIManager::WriteAll();
        hwconf32::CurrentStore();
        theApp.InitInstance();
    }
    ~LibraryLifetime()
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        theApp.ExitInstance();
    }
} g_lifetime;

}  // namespace

CHwconf32App::CHwconf32App() : CWinApp("HWCONF32.DLL") {}

BOOL CHwconf32App::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    return CWinApp::InitInstance();
}

int CHwconf32App::ExitInstance()
{
    TRVERROR_CleanUpDLL();
    HDWSETUP_CleanUpDLL();
    return CWinApp::ExitInstance();
}

namespace hwconf32 {

void EnsureStarted()
{
    CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp;
    if (app != g_keyedApplication) {
        g_keyedApplication = app;
        InitRegistryKey("TarvoTrv");
    }
}

}  // namespace hwconf32

extern "C" {

BOOL HDWSETUP_InitDLL()
{
    HWCONF32_ENTER();
    return TRUE;
}

void HDWSETUP_CleanUpDLL()
{
    HWCONF32_ENTER();
    hwconf32::DeleteStore();
}

BOOL HDWSETUP_PreTranslateMessage(MSG* msg)
{
    HWCONF32_ENTER();
    return theApp.PreTranslateMessage(msg);
}

void HDWSETUP_OnIdle()
{
    HWCONF32_ENTER();
    for (LONG count = 0; theApp.OnIdle(count); ++count) {
    }
}

WORD HDWSETUP_GetCurrVersion()
{
    HWCONF32_ENTER();
    return 500;
}

}  // extern "C"
