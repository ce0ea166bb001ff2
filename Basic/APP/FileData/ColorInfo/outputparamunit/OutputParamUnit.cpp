// The OutputParamUnit module: the class OutputParam, its registration and its type library.
#include "Basic/APP/FileData/ColorInfo/outputparamunit/OutputParam.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OutputParam, COutputParam)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_OutputParamUnit)
