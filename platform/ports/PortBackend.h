// The seam between the port routines of trvasm32 and the ports themselves.
//
// Every ASM_Hout, ASM_Hin and ASM_WriteBlock call goes to the installed backend together with
// the emulation switch in force. The default backend honours the switch: while it is on,
// writes are dropped and reads give 0; while it is off, the hardware backend is used when one
// is there (builds with TARVO_HARDWARE_PORTS, an installation that enables it by the file
// "hardware-ports.enable" in $TARVO_INSTALL, and port access granted), else the first call logs
// once and the routines act as emulated. A test installs its own backend (the port simulator
// of testing/ports), which sees every call in both modes, and a guard in the hardware slot, so
// that nothing in a test can reach a real port.
//
// Install backends before the threads that use them start and restore them after they ended;
// a backend must be safe for the threads that call the port routines.
#pragma once

#include "platform/win32/WinTypes.h"

namespace ports {

class PortBackend {
public:
    virtual ~PortBackend() = default;
    // `emulation` is the switch of ASM_SetEmulation at the time of the call.
    virtual void Out(WORD address, WORD value, bool emulation) = 0;
    virtual WORD In(WORD address, bool emulation) = 0;
    // count > 0 words to one port; the default writes them one by one through Out.
    virtual void OutBlock(WORD address, const WORD* words, int count, bool emulation);
};

// Installs `backend` for all port calls (null: the default) and returns the previous one
// (null when the default was installed).
PortBackend* InstallPortBackend(PortBackend* backend);

// Replaces what the default backend uses for real ports with the switch off (null: the
// built-in choice) and returns the previous replacement.
PortBackend* InstallHardwareBackend(PortBackend* backend);

// The emulation switch (ASM_SetEmulation).
bool IsEmulation();

// Installs a backend for the life of the object.
class ScopedPortBackend {
public:
    explicit ScopedPortBackend(PortBackend& backend) : previous_(InstallPortBackend(&backend)) {}
    ~ScopedPortBackend() { InstallPortBackend(previous_); }
    ScopedPortBackend(const ScopedPortBackend&) = delete;
    ScopedPortBackend& operator=(const ScopedPortBackend&) = delete;

private:
    PortBackend* previous_;
};

}  // namespace ports
