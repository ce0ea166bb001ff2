// The ScreenInfoUnit module: the classes ScreenInfoHeader and MaskInfoHeader, their registration
// and the type library. The screens, overlay tables and masks they hold are never created through
// COM.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ScreenInfoHeader, CScreenInfoHeader)
OBJECT_ENTRY(CLSID_MaskInfoHeader, CMaskInfoHeader)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ScreenInfoUnit)
