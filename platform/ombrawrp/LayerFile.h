// TRVOmbraWrp: the outside layer-file reader of the design file library. The layer files (.LYR)
// are the framework's pattern documents; this stand-in hands out layer-file objects through
// its factory and reads them through a provider that is installed in the process: the pattern
// document's adaptor in a station, a fake in tests. Without a provider the factory creates
// nothing.
//
// The factory (DllGetClassFactory) and the layer-file objects are abstract classes whose
// virtual functions stand in the slot order of the outside interfaces. A layer file works on a
// caller's 2022-byte layer record (the design file library's CLayerRecord) and fills the
// caller's overview buffer when it reads a header. Screens are numbered from 1.
// The provider is installed once, before the first factory call; each layer-file object is
// used by one thread at a time.
#pragma once

#include "platform/win32/WinTypes.h"

#define TRVOMBRAWRP_API __attribute__((visibility("default")))

class CBuffer;

class ILayerFile {
public:
    // Slot 0: opens the file; non-zero on success.
    virtual int Open(const char* fileName, int readOnly) = 0;
    // Slot 1.
    virtual int Close() = 0;
    // Slot 2: the screen's header into the record and its overview into the buffer.
    virtual int ReadHeader(int screen, BYTE* record, CBuffer* overview) = 0;
    // Slot 3: the record into the screen's header.
    virtual int WriteHeader(int screen, const BYTE* record) = 0;
    // Slot 4: the stored length of a row of the screen.
    virtual int GetRowLength(int screen, DWORD row, DWORD* length) = 0;
    // Slot 5: a row of the screen. *data holds the caller's destination on entry; the layer
    // file writes at most the record's pixels per row there, or points *data at a row of its
    // own. *length is the delivered length (0: an empty row).
    virtual int ReadRow(int screen, DWORD row, BYTE** data, DWORD* length) = 0;
    // Slot 6: the number of screens.
    virtual int GetScreenCount() = 0;
    // Slot 7: the screen's name (valid until the next call on the object).
    virtual const char* GetScreenName(int screen) = 0;
    // Slot 8: deletes the object.
    virtual void Release() = 0;
    // Slot 9: the parameter kind of the screen's record: 0 plotter, 1 engraver, 2 exposer.
    virtual int SetParameterKind(int screen, int kind) = 0;
    // Slot 10: the current screen.
    virtual int GetCurrentScreen() = 0;
    // Slot 11.
    virtual int SelectScreen(int screen) = 0;

protected:
    virtual ~ILayerFile() = default;
};

class IOmbraFactory {
public:
    // Slot 0: a new layer-file object into *layerFile; non-zero on success (null and 0 without
    // a provider).
    virtual int CreateLayerFile(ILayerFile** layerFile) = 0;
    // Slot 1: releases the factory.
    virtual void Release() = 0;

protected:
    virtual ~IOmbraFactory() = default;
};

extern "C" {

// The factory into *factory; 0 (and null) when factory is null.
TRVOMBRAWRP_API int DllGetClassFactory(IOmbraFactory** factory);

}  // extern "C"

namespace ombrawrp {

// What makes the layer-file objects: the pattern document's adaptor, or a test's fake.
class LayerFileProvider {
public:
    virtual ~LayerFileProvider() = default;
    // A new object, owned by the caller until its Release; null when none can be made.
    virtual ILayerFile* CreateLayerFile() = 0;
};

// Installs the provider (null: none) and returns the previous one.
TRVOMBRAWRP_API LayerFileProvider* InstallLayerFileProvider(LayerFileProvider* provider);

}  // namespace ombrawrp
