// The ColorwayUnit module: the classes BaseColor and ColorwayHeader, their registration and
// their type library.
#include "Basic/APP/FileData/ColorInfo/colorwayunit/BaseColor.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayHeader.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ColorwayHeader, CColorwayHeader)
OBJECT_ENTRY(CLSID_BaseColor, CBaseColor)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ColorwayUnit)
