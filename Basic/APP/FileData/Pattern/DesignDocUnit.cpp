// The DesignDocUnit module: the pattern apartment's module object, the classes Pattern and
// PatternInAnySTA, their registration and the type library.
#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"

CPatternApartmentModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Pattern, CPatternObject)
OBJECT_ENTRY(CLSID_PatternInAnySTA, CPatternInAnySTA)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_DesignDocUnit)
