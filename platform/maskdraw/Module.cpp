// The MaskDraw server module: the object map of its three classes and its entry points.
#include "platform/maskdraw/detail/Components.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_PolygonFill, maskdraw::CPolygonFill)
OBJECT_ENTRY(CLSID_SoftKernel, maskdraw::CSoftKernel)
OBJECT_ENTRY(CLSID_PolygonLineWalker, maskdraw::CPolygonLineWalker)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
