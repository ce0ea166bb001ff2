/*
 * At load a static object only hands the two functions below to g_libraryStart. The first export
 * call then runs InitInstance through them, and both host hooks enter that start before they use
 * theApp.
 */
#include "Station/TrvDevice/TrvDev32App.h"

#include "Station/StationUIBase/IdleLoop.h"
#include "Station/StationUIBase/RegistryKey.h"
#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvDevice/detail/FacadeState.h"
#include "Station/trverr32/Trverr32.h"

namespace {

// Declared before g_lifetime and so destroyed after it: End() in that destructor can still call
// ExitInstance on a living object.
CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { trvdev32::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { trvdev32::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVDEV32.DLL") {}

CDLLApp::~CDLLApp() = default;

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    TRVERROR_WriteToLOGFile("TRVDEV32.DLL InitInstance \n");
    InitRegistryKey("TarvoTrv");
    return TRUE;
}

int CDLLApp::ExitInstance() { return CWinApp::ExitInstance(); }

extern "C" {

TRVDEVIC_API BOOL TRVDEVIC_PreTranslateMessage(MSG* message)
{
    TRVDEVIC_ENTER();
    return theApp.PreTranslateMessage(message);
}

TRVDEVIC_API BOOL TRVDEVIC_OnIdle()
{
    TRVDEVIC_ENTER();
    return station_ui_base::RunIdleLoop(theApp);
}

}  // extern "C"
