// The real ports of an x86-64 machine, for the default backend only.
#pragma once

#include <string>

#include "platform/ports/PortBackend.h"

namespace ports::detail {

// The hardware backend when this build has one, the installation enables it and the process
// may reach the ports; else null, with the reason in `whyNot`.
PortBackend* OpenHardwarePorts(std::string& whyNot);

}  // namespace ports::detail
