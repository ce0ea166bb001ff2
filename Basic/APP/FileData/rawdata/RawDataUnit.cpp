// The RawDataUnit module: the class RawData, its registration and its type library.
#include "Basic/APP/FileData/rawdata/RawData.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_RawData, CRawData)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_RawDataUnit)
