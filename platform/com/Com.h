// Everything of the component layer in one include, for code written against COM and ATL.
// Each area has its own header; this one only gathers them.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "platform/com/AtlCom.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Marshal.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Stream.h"
#include "platform/com/TaskMem.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
