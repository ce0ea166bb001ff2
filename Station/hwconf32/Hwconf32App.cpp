// The library's application object, its start at the first export call and its end at unload,
// and the exports of the library's life.
#include "Station/hwconf32/Hwconf32App.h"

#include "Station/hwconf32/Hwconf32.h"
#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/RegistryKey.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"

namespace {

CHwconf32App theApp;

// ExitInstance runs at unload whatever InitInstance answered.
bool StartLibrary()
{
    theApp.InitInstance();
    return true;
}

void EndLibrary() { theApp.ExitInstance(); }

// Makes the library's entry map and setup state at load (in memory only: no entry is live yet,
// so WriteAll writes nothing), so that they outlive this object: the store object that the end
// work deletes at unload still finds them, whenever the start ran. Ends the library when it
// unloads, before its application object goes (nothing when no export started it).
struct LibraryLifetime {
    LibraryLifetime()
    {
        CINIManager::WriteAll();
        hwconf32::CurrentStore();
    }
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
    hwconf32::RegisterLibraryStrings();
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
    // Does not start the library: a store object exists only after an export that started it,
    // and a clean-up before any other call has nothing to end. The key is given as by every
    // export, so that the store writes its entries back through the program's profile.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    hwconf32::g_libraryStart.KeyApplication();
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
