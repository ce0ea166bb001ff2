// Warning and error lines of CoreIO: through the framework log at level 0x1000 with the full
// source path, as all framework code logs.
#pragma once

#include <string>

#include "Includes/OmbraGlobals.h"

namespace coreio::detail {

constexpr int kLogLevel = 0x1000;

inline void Log(const char* file, int line, const char* text)
{
    DllLogMsg(kLogLevel, file, line, text);
}

inline void Log(const char* file, int line, const std::string& text)
{
    DllLogMsg(kLogLevel, file, line, text.c_str());
}

}  // namespace coreio::detail

#define COREIO_LOG(text) ::coreio::detail::Log(__FILE__, __LINE__, (text))
