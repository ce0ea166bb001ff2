// The MemoryHub module: the class MemMgr, its registration and its type library.
#include "Basic/APP/memoryhub/MemMgr.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_MemMgr, CMemMgr)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_MemoryHub)
