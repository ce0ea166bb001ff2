// The library's application object and its start.
#include "Station/splash32/Splash32App.h"

#include <iterator>

#include "platform/mfc/StringTable.h"
#include "platform/ui/qt/BitmapResources.h"

namespace {

// Holds the library's one application object and ties its life to g_libraryStart. The start
// callback runs InitInstance, which registers strings and bitmaps under the module handle, and the
// end callback runs ExitInstance, which removes them again. Resource lookups through that handle
// depend on the start having run.
CSplash32App theApp;

// String 1: the rights line's protection notice; string 2: the notice line, with the year.
const AFX_STRING_RESOURCE kStrings[] = {
    {1, "Programma tutelato dal diritto d'autore: vietata ogni copia."},
    {2, "Copyright \xC2\xA9 %04d. All rights reserved."},
};

bool StartLibrary()
{
    theApp.InitInstance();
    return true;
}

void EndLibrary() { theApp.ExitInstance(); }

struct LibraryLifetime {
    // g_lifetime is defined after theApp and so is destroyed before it; End() still finds a living
    // application object.
    ~LibraryLifetime() { splash32::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

namespace splash32 {

// constinit has this object ready before dynamic initialisers run.
constinit station_ui_base::LibraryStart g_libraryStart(nullptr, &StartLibrary, &EndLibrary);

CSplash32App& App() { return theApp; }

}  // namespace splash32

CSplash32App::CSplash32App() : CWinApp("SPLASH32.DLL") {}

BOOL CSplash32App::InitInstance()
{
    const HINSTANCE module = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    AfxRegisterStringTable(module, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), kStrings, std::size(kStrings));
    ui::RegisterBitmapResources(module, QStringLiteral("splash32"));
    return CWinApp::InitInstance();
}

int CSplash32App::ExitInstance()
{
    const HINSTANCE module = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    ui::UnregisterBitmapResources(module);
    AfxUnregisterStringTables(module);
    return CWinApp::ExitInstance();
}
