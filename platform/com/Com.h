// Everything of the component layer in one include, for code written against COM and ATL.
// Each area has its own header; this one only gathers them.
#pragma once

#include "Activation.h"
#include "Apartment.h"
#include "AtlBase.h"
#include "AtlCom.h"
#include "BStr.h"
#include "Guid.h"
#include "HResult.h"
#include "Marshal.h"
#include "SafeArray.h"
#include "Stream.h"
#include "TaskMem.h"
#include "Unknown.h"
#include "Variant.h"
