// The Repeater module: the class RepeaterStandIn under the repeater's class id and its
// registration (no type library).
#include "platform/com/AtlCom.h"
#include "platform/repeater/RepeaterStandIn.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Repeater, CRepeaterStandIn)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
