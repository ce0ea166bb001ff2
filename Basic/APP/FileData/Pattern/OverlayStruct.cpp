// The overlay calculation structure of a colourway: not built yet.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

void CPattern::BuildOverlayStruct(USHORT)
{
    throw new COmbraException(OMBRA_E_EXCEPTION, kSource, __LINE__);
}
