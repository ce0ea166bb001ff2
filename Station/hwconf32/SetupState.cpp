// The library's process-wide setup state: the store object, the device buffer, the last shown
// device and the write-back switch.
#include "Station/hwconf32/detail/SetupState.h"

#include "Station/StationUIBase/INIData.h"
#include "Station/hwconf32/Setup.h"

namespace hwconf32 {

namespace {

// Keeps one process-wide state object through which the library reaches its setup store. Store()
// creates an owned CSetup on first need, CurrentStore() only looks and may give null, and
// ReplaceStore() installs another object, deleting the previous one only when it was owned.
struct SetupState {
    CSetup* store = nullptr;
    bool owned = false;
    char device[kDeviceNameLength + 1] = {};
    CString lastShownDevice = "Nothing";
};

SetupState& State()
{
    static SetupState state;
    return state;
}

}  // namespace

CSetup& Store()
{
    SetupState& state = State();
    if (state.store == nullptr) {
        state.store = new CSetup;
        state.owned = true;
    }
    return *state.store;
}

CSetup* CurrentStore() { return State().store; }

void ReplaceStore(CSetup* store, bool owned)
{
    SetupState& state = State();
    CSetup* previous = state.owned ? state.store : nullptr;
    // The state is emptied before the delete, so CurrentStore() gives null while the old object's
    // destructor runs. Passing the owned object in again keeps it alive.
    state.store = nullptr;
    state.owned = false;
    if (previous != store)
        delete previous;
    state.store = store;
    state.owned = store != nullptr && owned;
}

void DeleteStore() { ReplaceStore(nullptr, false); }

BOOL GetWriteBackSwitch() { return CINIData::GetWriteBackSwitch(); }

BOOL SetWriteBackSwitch(BOOL on) { return CINIData::SetWriteBackSwitch(on); }

char* DeviceBuffer() { return State().device; }

CString GetLastShownDevice() { return State().lastShownDevice; }

void SetLastShownDevice(LPCTSTR device) { State().lastShownDevice = device; }

}  // namespace hwconf32
