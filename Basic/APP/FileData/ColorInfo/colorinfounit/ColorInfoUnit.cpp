// The ColorInfoUnit module: the class ColorInfo, its registration and its type library.
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ColorInfo, CColorInfo)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ColorInfoUnit)
