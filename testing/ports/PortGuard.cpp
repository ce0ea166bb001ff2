// The guard in the hardware slot of the port layer, for every test executable that links the
// port test library: a port call that would reach real hardware (the emulation switch off and
// no simulator installed) fails the running test and touches nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ports/PortBackend.h"

namespace {

class HardwareGuard : public ports::PortBackend {
public:
    void Out(WORD address, WORD value, bool) override
    {
        ADD_FAILURE() << "a test wrote a real port: 0x" << std::hex << address << " = 0x" << value
                      << " (install a PortSimulator or switch emulation on)";
    }
    WORD In(WORD address, bool) override
    {
        ADD_FAILURE() << "a test read a real port: 0x" << std::hex << address
                      << " (install a PortSimulator or switch emulation on)";
        return 0;
    }
};

HardwareGuard g_guard;
const bool g_installed = (ports::InstallHardwareBackend(&g_guard), true);

}  // namespace
