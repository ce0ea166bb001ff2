// POSITION: the opaque iterator of the class library's lists and maps. Null ends an iteration.
#pragma once

#include <cstdint>

struct POSITION__;
using POSITION = POSITION__*;

#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))
