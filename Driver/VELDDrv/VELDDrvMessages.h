// The driver's message table, registered as its event-log message file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velddrv {

const std::map<uint32_t, std::string>& MessageTable();

}  // namespace velddrv
