// The stand-in's server module: the object map of its two classes and its entry points.
#include "platform/ado/AdoTesting.h"
#include "platform/ado/detail/Classes.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_AdoConnection, ado::detail::CAdoConnection)
OBJECT_ENTRY(CLSID_AdoRecordset, ado::detail::CAdoRecordset)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)

HRESULT AdoRegisterStandIn()
{
    return _Module.RegisterServer(FALSE);
}
