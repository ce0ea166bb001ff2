// The class library's non-UI classes in one include: objects and run-time classes, exceptions,
// strings, times, geometry, collections, files, module state, string tables and the
// application object with its profile. Each area has its own header; this one gathers them.
#pragma once

#include "mfc/AfxDebug.h"
#include "mfc/Object.h"
#include "mfc/Exception.h"
#include "mfc/String.h"
#include "mfc/Time.h"
#include "mfc/Geometry.h"
#include "mfc/Position.h"
#include "mfc/Array.h"
#include "mfc/List.h"
#include "mfc/Map.h"
#include "mfc/File.h"
#include "mfc/StdioFile.h"
#include "mfc/MemFile.h"
#include "mfc/FileFind.h"
#include "mfc/ModuleState.h"
#include "mfc/StringTable.h"
#include "mfc/WinApp.h"
