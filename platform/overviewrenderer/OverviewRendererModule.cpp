// The OverviewRenderer module: the class OverviewRenderer and its registration (no type library).
#include "platform/com/AtlCom.h"
#include "platform/overviewrenderer/OverviewRenderer.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OverviewRenderer, COverviewRenderer)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
