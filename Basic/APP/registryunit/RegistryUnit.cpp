// The RegistryUnit module: the class OmbraRegistry, its registration and its type library.
#include "Basic/APP/registryunit/OmbraRegistry.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OmbraRegistry, COmbraRegistry)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_RegistryUnit)
