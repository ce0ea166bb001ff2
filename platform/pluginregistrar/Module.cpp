// The PlugInRegistrar module: the one class and its registration (no type library).
#include "platform/com/AtlCom.h"
#include "platform/pluginregistrar/PlugInRegistrar.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_PlugInRegistrar, CPlugInRegistrar)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
