/*
 * Finds the module state that belongs to a piece of code and keeps track, per thread, of which one
 * is current. ModuleStateOf maps an address to its loaded object and creates one state for it on
 * first request; the main program shares the application's state. AFX_MAINTAIN_STATE switches the
 * thread's pointer, and the accessors at the end read or set fields of whatever AfxGetModuleState
 * then returns.
 */
#include "platform/mfc/ModuleState.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/mfc/StringTable.h"
#include "platform/mfc/WinApp.h"

namespace {

// Null means that nothing is switched in, and AfxGetModuleState then falls back to the
// application's state.
thread_local AFX_MODULE_STATE* t_currentModuleState = nullptr;

// The head of the dynamic linker's list of loaded objects is the main program.
const link_map* MainProgramMap()
{
    static const link_map* const map = [] {
        const link_map* result = nullptr;
        if (void* self = dlopen(nullptr, RTLD_LAZY)) {
            link_map* lm = nullptr;
            if (dlinfo(self, RTLD_DI_LINKMAP, &lm) == 0)
                result = lm;
            // Gives back only the reference taken by dlopen; the main program stays loaded, so the
            // link_map remains valid.
            dlclose(self);
        }
        return result;
    }();
    return map;
}

// "/usr/lib/libx.so" gives "libx.so"; a path without a slash is returned whole, and null stays
// null.
const char* BaseNameOf(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : path;
}

}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(LPCSTR lpszModuleName)
    : m_pCurrentWinApp(nullptr),
      m_hCurrentInstanceHandle(reinterpret_cast<HINSTANCE>(this)),
      m_hCurrentResourceHandle(reinterpret_cast<HINSTANCE>(this)),
      m_lpszCurrentAppName(nullptr),
      m_lpszModuleName(lpszModuleName ? strdup(lpszModuleName) : nullptr)
{
}

AFX_MODULE_STATE::~AFX_MODULE_STATE()
{
    // Must happen before the address can be reused, because it is the handle under which the
    // tables are registered.
    AfxUnregisterStringTables(reinterpret_cast<HINSTANCE>(this));
    std::free(const_cast<char*>(m_lpszModuleName));
}

AFX_MODULE_STATE* AfxGetAppModuleState()
{
    // Never destroyed: libraries may still reach it while the process exits.
    static AFX_MODULE_STATE* const state = new AFX_MODULE_STATE("application");
    return state;
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    return t_currentModuleState ? t_currentModuleState : AfxGetAppModuleState();
}

namespace mfc::detail {

AFX_MODULE_STATE* ModuleStateOf(const void* addressInModule)
{
    Dl_info info{};
    link_map* lm = nullptr;
    // A failed lookup is treated like the main program, so the result is not null.
    if (!dladdr1(addressInModule, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm ||
        lm == MainProgramMap())
        return AfxGetAppModuleState();
    static std::mutex mutex;
    static auto* states = new std::map<const link_map*, AFX_MODULE_STATE*>;  // kept for the process
    std::lock_guard<std::mutex> lock(mutex);
    // A reference into the map, so the assignment below stores the new state; the lock covers both
    // lookup and creation.
    AFX_MODULE_STATE*& state = (*states)[lm];
    if (!state)
        state = new AFX_MODULE_STATE(BaseNameOf(lm->l_name));
    return state;
}

}  // namespace mfc::detail

// Saves the raw pointer, null included, so that the outermost scope restores "none switched in".
AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pModuleState) : m_pPrevModuleState(t_currentModuleState)
{
    t_currentModuleState = pModuleState;
}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE()
{
    t_currentModuleState = m_pPrevModuleState;
}

CWinApp* AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

LPCSTR AfxGetAppName()
{
    return AfxGetModuleState()->m_lpszCurrentAppName;
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}
