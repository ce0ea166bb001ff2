// A test server module that carries a type library: one class, registered with the module's
// LIBID through OMBRA_COM_SERVER.
#include "Defines/TypeLibRegistration.h"
#include "Defines/tests/TypeLibTestIds.h"
#include "platform/com/AtlCom.h"

namespace {

class ATL_NO_VTABLE CTypeLibTestObject : public CComObjectRootEx<CComSingleThreadModel>,
                                         public CComCoClass<CTypeLibTestObject, &CLSID_TypeLibTestObject>,
                                         public ITypeLibTestObject {
public:
    DECLARE_REGISTRY(CTypeLibTestObject, "TarvoTypeLibTest.Object.1", "TarvoTypeLibTest.Object",
                     "TypeLibTestObject Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CTypeLibTestObject)
    COM_INTERFACE_ENTRY(ITypeLibTestObject)
    END_COM_MAP()
};

}  // namespace

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TypeLibTestObject, CTypeLibTestObject)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ScreenInfoUnit)
