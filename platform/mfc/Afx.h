// The class library's non-UI classes in one include: objects and run-time classes, exceptions,
// strings, times, geometry, collections, files, module state, string tables and the
// application object with its profile. Each area has its own header; this one gathers them.
#pragma once

#include "platform/mfc/AfxDebug.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Position.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/List.h"
#include "platform/mfc/Map.h"
#include "platform/mfc/File.h"
#include "platform/mfc/StdioFile.h"
#include "platform/mfc/MemFile.h"
#include "platform/mfc/FileFind.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"
#include "platform/mfc/WinApp.h"
