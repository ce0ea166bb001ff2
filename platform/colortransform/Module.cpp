// The colour-transform component's server module: the object map of its one class, its entry
// points and its count of live objects.
#include "platform/colortransform/ColorTransformTesting.h"
#include "platform/colortransform/detail/ColorTransform.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ColorTransform, ColorTransform)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)

LONG ColorTransformLiveObjects()
{
    return colortransform::detail::LiveColorTransforms();
}
