// The port routines of trvasm32 over the installed backend, and the emulation switch.
#include <atomic>
#include <string>

#include "platform/ports/detail/HardwarePorts.h"
#include "platform/ports/PortBackend.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/DebugOutput.h"

namespace {

std::atomic<bool> g_emulation{false};
std::atomic<ports::PortBackend*> g_backend{nullptr};
std::atomic<ports::PortBackend*> g_hardwareReplacement{nullptr};

// The real ports, opened on the first call with the switch off; null when there are none, which
// is logged once.
ports::PortBackend* Hardware()
{
    // Looked up on every call and ahead of the static below, so a replacement installed in time
    // keeps the real ports from being opened at all.
    if (ports::PortBackend* replacement = g_hardwareReplacement.load(std::memory_order_acquire))
        return replacement;
    // The static runs this once, even with several threads calling. A failed open is kept as null
    // too, so access granted later is not noticed until the process restarts.
    static ports::PortBackend* const real = [] {
        std::string whyNot;
        ports::PortBackend* opened = ports::detail::OpenHardwarePorts(whyNot);
        if (opened == nullptr)
            OutputDebugString(("trvasm32: no port access, the port routines act as emulated: " + whyNot + "\n").c_str());
        return opened;
    }();
    return real;
}

// Settles the switch itself, then passes false on, so a hardware backend is reached only by calls
// that are meant for real ports.
class DefaultBackend : public ports::PortBackend {
public:
    void Out(WORD address, WORD value, bool emulation) override
    {
        if (emulation)
            return;
        if (PortBackend* hardware = Hardware())
            hardware->Out(address, value, false);
    }

    WORD In(WORD address, bool emulation) override
    {
        if (emulation)
            return 0;
        PortBackend* hardware = Hardware();
        return hardware != nullptr ? hardware->In(address, false) : 0;
    }

    void OutBlock(WORD address, const WORD* words, int count, bool emulation) override
    {
        if (emulation)
            return;
        // Handed on as one block, so that a hardware backend with its own OutBlock can use it
        // instead of taking single words.
        if (PortBackend* hardware = Hardware())
            hardware->OutBlock(address, words, count, false);
    }
};

// The installed backend is borrowed, not owned: it has to outlive every call that may still hold
// this reference.
ports::PortBackend& Backend()
{
    static DefaultBackend fallback;
    ports::PortBackend* installed = g_backend.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : fallback;
}

bool Emulation()
{
    // Relaxed is enough because the flag publishes no other data; each port call reads it once, so
    // a block runs under one setting throughout.
    return g_emulation.load(std::memory_order_relaxed);
}

}  // namespace

namespace ports {

void PortBackend::OutBlock(WORD address, const WORD* words, int count, bool emulation)
{
    for (int i = 0; i < count; ++i)
        Out(address, words[i], emulation);
}

PortBackend* InstallPortBackend(PortBackend* backend)
{
    // The swap and the return of the old pointer are one atomic step; its release half pairs with
    // the acquire load in Backend(), so a caller sees the backend fully constructed.
    return g_backend.exchange(backend, std::memory_order_acq_rel);
}

PortBackend* InstallHardwareBackend(PortBackend* backend)
{
    return g_hardwareReplacement.exchange(backend, std::memory_order_acq_rel);
}

bool IsEmulation()
{
    return Emulation();
}

}  // namespace ports

extern "C" {

void ASM_Hout(WORD address, WORD data)
{
    Backend().Out(address, data, Emulation());
}

WORD ASM_Hin(WORD address)
{
    return Backend().In(address, Emulation());
}

int ASM_Bit(WORD data, int n)
{
    if (n < 0 || n > 15)
        return 0;
    return (data >> n) & 1;
}

void ASM_SetBit(WORD* value, int n)
{
    if (value != nullptr && n >= 0 && n <= 15)
        *value = static_cast<WORD>(*value | (1u << n));
}

void ASM_ResetBit(WORD* value, int n)
{
    if (value != nullptr && n >= 0 && n <= 15)
        *value = static_cast<WORD>(*value & ~(1u << n));
}

// Pulses bit n low and back with two writes, using a copy so that *value stays as it was. With
// *value = 0x0005 and n = 2 the port gets 0x0001, then 0x0005. If the bit is already clear or n is
// outside 0 to 15, the same word is written twice.
void ASM_LowPuls(WORD address, WORD* value, int n)
{
    if (value == nullptr)
        return;
    WORD pulsed = *value;
    ASM_ResetBit(&pulsed, n);
    ASM_Hout(address, pulsed);
    ASM_Hout(address, *value);
}

// The counterpart of ASM_LowPuls: 0x0001 with n = 2 sends 0x0005, then 0x0001, so the bit must
// rest at 0 for a pulse to appear.
void ASM_HighPuls(WORD address, WORD* value, int n)
{
    if (value == nullptr)
        return;
    WORD pulsed = *value;
    ASM_SetBit(&pulsed, n);
    ASM_Hout(address, pulsed);
    ASM_Hout(address, *value);
}

void ASM_WriteBlock(WORD address, const WORD* data, int count)
{
    if (data == nullptr || count <= 0)
        return;
    Backend().OutBlock(address, data, count, Emulation());
}

void ASM_SetEmulation(int on)
{
    g_emulation.store(on != 0, std::memory_order_relaxed);
}

}  // extern "C"
