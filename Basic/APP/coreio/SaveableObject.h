// CSaveableObject: an abstract base for an object that writes and reads itself through a binary
// archiver. It holds no data; the library exports it for outside modules and derives nothing
// from it itself.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/CoreIOApi.h"

class CBinFileArchiver;

class COREIO_API CSaveableObject {
public:
    virtual ~CSaveableObject();
    // Writes the object at the archive's position.
    virtual void SaveObject(CBinFileArchiver* archive) = 0;
    // Reads the object at the archive's position.
    virtual void LoadObject(CBinFileArchiver* archive) = 0;
    // The number of bytes SaveObject writes.
    virtual uint64_t GetSavedSize() = 0;
};
