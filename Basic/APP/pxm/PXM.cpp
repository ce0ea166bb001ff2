// The PXM module: the colour simulation's four classes, their registration, the module's string
// table and type library. Module start builds PXMBasics' remission tables; module end frees them
// and the overlay-factor table after the classes are gone.
#include <iterator>

#include "Basic/APP/pxm/HalftoneSimple.h"
#include "Basic/APP/pxm/OverlayFactors.h"
#include "Basic/APP/pxm/OverlaySimple.h"
#include "Basic/APP/pxm/PXMFactory.h"
#include "Basic/APP/pxm/Simulation.h"
#include "Basic/APP/pxm/WhiteFactors.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"
#include "platform/mfc/StringTable.h"
#include "platform/pxmbasics/PXMBasics.h"

// Exported for the module's old callers; nothing reads it.
extern "C" {
__attribute__((visibility("default"))) int inBCDummyForPXM = 0;
}

CComModule _Module;

namespace {

constexpr AFX_STRING_RESOURCE kStrings[] = {
    {100, "PXM"},
    {101, "PXMFactory Class"},
    {102, "OverlaySimple Class"},
    {103, "HalftoneSimple Class"},
    {104, "Simulation Class"},
};

// Defined before the COM module's own start, so it ends after the module has ended.
struct PXMStart {
    PXMStart()
    {
        AfxRegisterStringTable(com::ModuleInstanceOf(&_Module), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), kStrings,
                               std::size(kStrings));
        CRemission::CreateTables();
    }
    ~PXMStart()
    {
        CRemission::DeleteTables();
        pxm::FreeOverlayFactorTable();
        AfxUnregisterStringTables(com::ModuleInstanceOf(&_Module));
    }
} pxmStart;

}  // namespace

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_COMPXMFactory, CCOMPXMFactory)
OBJECT_ENTRY(CLSID_OverlaySimple, COverlaySimple)
OBJECT_ENTRY(CLSID_HalftoneSimple, CHalftoneSimple)
OBJECT_ENTRY(CLSID_Simulation, CSimulation)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_PXM)
