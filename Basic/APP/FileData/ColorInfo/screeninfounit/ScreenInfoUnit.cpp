// The ScreenInfoUnit module: its registration and its type library. Its classes join the object
// map as they are built; the screens themselves (CScreenInfo) are never created through COM.
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ScreenInfoUnit)
