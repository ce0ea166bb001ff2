// The class library string's BSTR copy, which lives here rather than in the class library
// because the BSTR belongs to this layer.
#pragma once

#include "platform/com/BStr.h"
#include "platform/mfc/String.h"

// A new BSTR with the string's text (UTF-8 converted to UTF-16; malformed bytes become U+FFFD),
// owned by the caller; null only when memory is out.
BSTR AllocSysString(const CString& text);
