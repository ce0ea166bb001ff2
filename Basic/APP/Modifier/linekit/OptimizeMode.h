// How far an edit of a compressed line re-encodes the segments it touched. The values are the
// shared type library's; this declaration is its copy for the codec until the type library's
// own header exists, and the two stay identical.
#pragma once

#include <cstdint>

#ifndef TARVO_EOPTIMIZEMODE_DEFINED
#define TARVO_EOPTIMIZEMODE_DEFINED
enum _EOptimizeMode : int32_t {
    OptimizeMode_None = 0,
    OptimizeMode_Joinings = 1,
    OptimizeMode_Complete = 2,
    OptimizeMode_UniColored = 3,
};
#endif
