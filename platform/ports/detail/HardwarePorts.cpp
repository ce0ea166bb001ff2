// Real port access (iopl, inw/outw). Compiled in only with TARVO_HARDWARE_PORTS; the default
// build answers that there is no hardware backend.
#include "platform/ports/detail/HardwarePorts.h"

#include <filesystem>
#include <system_error>

#include "platform/win32/DataRoot.h"

#if defined(TARVO_HARDWARE_PORTS) && defined(__x86_64__)
#include <sys/io.h>

#include <cerrno>
#include <cstring>
#endif

namespace ports::detail {

#if defined(TARVO_HARDWARE_PORTS) && defined(__x86_64__)

namespace {

class HardwarePorts : public PortBackend {
public:
    void Out(WORD address, WORD value, bool) override { outw(value, address); }
    WORD In(WORD address, bool) override { return inw(address); }
};

}  // namespace

PortBackend* OpenHardwarePorts(std::string& whyNot)
{
    std::error_code error;
    const std::filesystem::path enable = win32::InstallRoot() / "hardware-ports.enable";
    if (!std::filesystem::is_regular_file(enable, error)) {
        whyNot = "the installation does not enable port access (" + enable.string() + ")";
        return nullptr;
    }
    // The boards' ports lie above 0x3FF, out of reach of ioperm: the whole I/O privilege is needed.
    if (iopl(3) != 0) {
        whyNot = std::string("iopl refused: ") + std::strerror(errno);
        return nullptr;
    }
    static HardwarePorts ports;
    return &ports;
}

#else

PortBackend* OpenHardwarePorts(std::string& whyNot)
{
    whyNot = "this build has no hardware port backend";
    return nullptr;
}

#endif

}  // namespace ports::detail
