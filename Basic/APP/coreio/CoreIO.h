// Everything of the CoreIO library in one include: the archivers, the 64-bit file and the
// memory-mapped file. Each has its own header; this one only gathers them.
#pragma once

#include "Basic/APP/coreio/Archiver.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/DateAndTime.h"
#include "Basic/APP/coreio/File64.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/MemoryMappedFile.h"
#include "Basic/APP/coreio/RefCountedObject.h"
#include "Basic/APP/coreio/RegistryArchiver.h"
#include "Basic/APP/coreio/SaveableObject.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Basic/APP/coreio/TextFileArchiver.h"
