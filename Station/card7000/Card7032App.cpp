#include "Station/card7000/Card7032App.h"

#include "Station/card7000/Card7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

namespace {

CDLLApp theApp;
bool g_started = false;

void StartLibrary()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_started = theApp.InitInstance() != FALSE;
}

// Hooks the start into the first export call and runs the exit when the library unloads.
struct LibraryLifetime {
    LibraryLifetime() { card7000::g_startLibrary = &StartLibrary; }
    ~LibraryLifetime()
    {
        if (!g_started)
            return;
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        theApp.ExitInstance();
    }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("CARD7032.DLL") {}

BOOL CDLLApp::InitInstance()
{
    TRVERROR_WriteToLOGFile("CARD7032.DLL InitInstance \n");
    return TRUE;
}

int CDLLApp::ExitInstance()
{
    CARD7000_DeleteCardObjects();
    return CWinApp::ExitInstance();
}
