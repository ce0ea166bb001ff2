// What tests and hosts may ask the colour-transform module beside its entry points. Safe from
// any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define COLORTRANSFORM_API __attribute__((visibility("default")))

// The number of ColorTransform objects alive in the module (each also holds the module lock
// that DllCanUnloadNow reads).
COLORTRANSFORM_API LONG ColorTransformLiveObjects();
