/*
 * Hands two plain functions around one static application object to g_libraryStart; the start
 * function writes the log line and the end function deletes the board objects.
 */
#include "Station/card7000/Card7032App.h"

#include "Station/card7000/Card7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

namespace {

// Defined before g_lifetime, so it is built first and destroyed last and is still alive when
// g_lifetime ends the library.
CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { card7000::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { card7000::g_libraryStart.End(); }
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
