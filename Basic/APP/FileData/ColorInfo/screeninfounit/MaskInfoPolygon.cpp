// Drawing a polygon into a mask's image model.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"

HRESULT CMaskInfoHeader::SetPolygon(USHORT, int, int, ICoordPolygon*, unsigned int, _ESoftType, int, int, _EBodyType,
                                    _EPolygonMaskDirection, unsigned int, char, unsigned int)
{
    return E_NOTIMPL;
}
