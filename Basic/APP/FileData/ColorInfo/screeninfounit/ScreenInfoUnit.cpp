// The ScreenInfoUnit module: the class ScreenInfoHeader, its registration and its type library.
// The screens and overlay tables it holds are never created through COM.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ScreenInfoHeader, CScreenInfoHeader)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ScreenInfoUnit)
