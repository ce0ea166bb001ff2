// MathKit: the framework's shared library of free functions without state: repeat and drop
// arithmetic (MathKitRepeat.h) and the pixel kernels (MathKitKernels.h). Include this header
// for all of it, or one of the two for a part.
#pragma once

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/MathKitKernels.h"
