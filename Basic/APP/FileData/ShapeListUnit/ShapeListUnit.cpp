// The ShapeListUnit module: the class VectorObjList and its registration. The module carries no
// type library, so its class writes no TypeLib value.
#include "Basic/APP/FileData/ShapeListUnit/VectorObjList.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_VectorObjList, CVectorObjList)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
