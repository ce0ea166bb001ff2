// The Lines module: the class LineData, its registration and its type library LINESLib.
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"
#include "Basic/APP/lines/detail/LineData.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_LineData, CLineData)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_Lines)
