#include "Station/TrvFle32/detail/Library.h"

#include <set>
#include <string>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/FileIO.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace trvfle {

constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

struct OpenFiles {
    win32::HandleTable<CFileIO> table;
    std::set<uint32_t> live;  // the ids in the table, for the shutdown
};

// Made at the first use and freed by DeleteAllFiles, so it serves the library's end at unload
// whatever the order in which the statics go.
OpenFiles* g_files = nullptr;

OpenFiles& Files()
{
    if (g_files == nullptr)
        g_files = new OpenFiles;
    return *g_files;
}

uint32_t IdOf(HTRV handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

HTRV RegisterFile(std::unique_ptr<CFileIO> file)
{
    OpenFiles& files = Files();
    const uint32_t id = files.table.Add(std::shared_ptr<CFileIO>(std::move(file)));
    if (id != 0)
        files.live.insert(id);
    return reinterpret_cast<HTRV>(static_cast<uintptr_t>(id));
}

CFileIO* FindFile(HTRV handle)
{
    const uint32_t id = IdOf(handle);
    if (id == 0 || reinterpret_cast<uintptr_t>(handle) > UINT32_MAX)
        return nullptr;
    return Files().table.Find(id).get();
}

std::shared_ptr<CFileIO> UnregisterFile(HTRV handle)
{
    const uint32_t id = IdOf(handle);
    if (id == 0 || reinterpret_cast<uintptr_t>(handle) > UINT32_MAX)
        return nullptr;
    OpenFiles& files = Files();
    std::shared_ptr<CFileIO> object = files.table.Remove(id);
    if (object)
        files.live.erase(id);
    return object;
}

void DeleteAllFiles()
{
    if (g_files == nullptr)
        return;
    const std::set<uint32_t> ids = g_files->live;
    for (uint32_t id : ids) {
        g_files->table.Remove(id).reset();
        g_files->live.erase(id);
    }
    delete g_files;
    g_files = nullptr;
}

size_t OpenHandleCount() { return g_files != nullptr ? g_files->table.Size() : 0; }

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

// The machine comes from the device facade: its object's record while one exists, else the
// device name of the setup store (group 7 and type 0 when the name is in neither table).
int MachineGroup() { return static_cast<int>(TRVDEVIC_GetMaschinenGruppe()); }

int MachineType() { return TRVDEVIC_GetMaschinenType(); }

bool MachineIsKOR93xxEL8000() { return TRVDEVIC_MaschineIstKOR93xx_EL8000() == 1; }

double MaxCutSpeed()
{
    std::string text = "7.0";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\TRVFILE.DLL\\Settings", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char value[256] = {};
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, "MaxCutSpeed_WarantyVoidIfChanged", nullptr, &type, reinterpret_cast<BYTE*>(value),
                            &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            text.assign(value);
        RegCloseKey(key);
    }
    return HELPER_atof(text.c_str());
}

}  // namespace trvfle
