// The one way the screen's code raises its own errors.
#pragma once

#include "Includes/OmbraException.h"

namespace screeninfo_detail {

[[noreturn]] inline void Raise(int error, int line)
{
    throw new COmbraException(error, "ScreenInfo", line);
}

}  // namespace screeninfo_detail
