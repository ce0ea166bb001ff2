// The DesignInfoUnit module: the classes Comments, AutoCutTag, PolygonTag, Overview,
// LyrEmbeddedProfile and LyrEmbeddedObjList, their registration and their type library.
#include "Basic/APP/FileData/designinfo/Comments.h"
#include "Basic/APP/FileData/designinfo/EmbeddedObjList.h"
#include "Basic/APP/FileData/designinfo/EmbeddedProfile.h"
#include "Basic/APP/FileData/designinfo/Overview.h"
#include "Basic/APP/FileData/designinfo/Tags.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Comments, CComments)
OBJECT_ENTRY(CLSID_AutoCutTag, CAutoCutTag)
OBJECT_ENTRY(CLSID_PolygonTag, CPolygonTag)
OBJECT_ENTRY(CLSID_Overview, COverview)
OBJECT_ENTRY(CLSID_LyrEmbeddedProfile, CLyrEmbeddedProfile)
OBJECT_ENTRY(CLSID_LyrEmbeddedObjList, CLyrEmbeddedObjList)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_DesignInfoUnit)
