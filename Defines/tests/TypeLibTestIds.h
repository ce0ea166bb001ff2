// Ids of the type-library test server: a class and an interface of the tests only.
#pragma once

#include "platform/com/Unknown.h"

struct ITypeLibTestObject : public IUnknown {};
DEFINE_INTERFACE_IID(ITypeLibTestObject, "5B0E7C41-2A6D-4E93-8F1C-73D2B9A4E016")

DEFINE_GUID_TEXT(CLSID_TypeLibTestObject, "5B0E7C42-2A6D-4E93-8F1C-73D2B9A4E016");
