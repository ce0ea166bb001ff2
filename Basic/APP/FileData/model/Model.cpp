// The Model module: the image models, their packages (ImageModelContainer) and the packages'
// header (ImageModelContainerHeader).
#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ImageModelContainer, CImageModelContainer)
OBJECT_ENTRY(CLSID_ImageModelContainerHeader, CImageModelContainerHeader)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_Model)
