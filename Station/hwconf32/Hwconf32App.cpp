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

// Makes the library's entry map and setup state before the application object starts, so
// that they outlive the lifetime object below: the store object deleted at unload still finds
// them. ExitInstance runs at unload whatever InitInstance answered.
bool StartLibrary()
{
    CINIManager::WriteAll();
    hwconf32::CurrentStore();
    theApp.InitInstance();
    return true;
}

void EndLibrary() { theApp.ExitInstance(); }

// Starts the library at load, once its application object exists, and ends it before that
// object goes.
struct LibraryLifetime {
    LibraryLifetime() { hwconf32::g_libraryStart.Start(); }
    ~LibraryLifetime() { hwconf32::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

namespace hwconf32 {

constinit station_ui_base::LibraryStart g_libraryStart("TarvoTrv", &StartLibrary, &EndLibrary);

}  // namespace hwconf32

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
