// Registry-key helpers.
#include "Station/StationUIBase/RegistryKey.h"

#include <cstdlib>

#include "Station/StationUIBase/detail/ProfileApplication.h"

// Gives the application object a profile key or takes it away. InitRegistryKey switches to that
// object's module state, then drops the key for a null or empty text, or sets it if none is held;
// a different key needs a drop first.
int IsRegistryProfilePlatform() { return 1; }

void InitRegistryKey(LPCTSTR key)
{
    if (IsRegistryProfilePlatform() != 1)
        return;
    CWinApp* app = station_ui_base::ProfileApplication();
    if (app == nullptr)
        return;
    AFX_MANAGE_STATE(app->GetModuleState());
    if (key == nullptr || *key == '\0')
        DropRegistryKey(app);
    else
        SetRegistryKeyOnce(app, key);
}

void SetRegistryKeyOnce(CWinApp* app, LPCTSTR key)
{
    if (app == nullptr || app->m_pszRegistryKey != nullptr)
        return;
    app->SetRegistryKey(key);
}

void DropRegistryKey(CWinApp* app)
{
    if (app == nullptr || app->m_pszRegistryKey == nullptr)
        return;
    // The application object owns the text as a C-heap copy.
    std::free(const_cast<char*>(app->m_pszRegistryKey));
    // Left non-null, the freed pointer would make SetRegistryKeyOnce refuse a new key.
    app->m_pszRegistryKey = nullptr;
}
