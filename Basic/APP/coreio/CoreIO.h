// Everything of the CoreIO library in one include: the archivers, the 64-bit file and the
// memory-mapped file. Each has its own header; this one only gathers them.
#pragma once

#include "coreio/Archiver.h"
#include "coreio/BinFileArchiver.h"
#include "coreio/DateAndTime.h"
#include "coreio/File64.h"
#include "coreio/FileArchiver.h"
#include "coreio/HeaderBinFileArchiver.h"
#include "coreio/MemoryMappedFile.h"
#include "coreio/RefCountedObject.h"
#include "coreio/RegistryArchiver.h"
#include "coreio/SaveableObject.h"
#include "coreio/TagFileObject.h"
#include "coreio/TextFileArchiver.h"
