// The CoordUnit module: the classes Coordinate, CoordPair, CoordPolygon and CoordPool, their
// registration and their type library.
#include "Basic/APP/coordunit/CoordPair.h"
#include "Basic/APP/coordunit/CoordPolygon.h"
#include "Basic/APP/coordunit/CoordPool.h"
#include "Basic/APP/coordunit/Coordinate.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Coordinate, CCoordinate)
OBJECT_ENTRY(CLSID_CoordPair, CCoordPair)
OBJECT_ENTRY(CLSID_CoordPolygon, CCoordPolygon)
OBJECT_ENTRY(CLSID_CoordPool, CCoordPool)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_CoordUnit)
