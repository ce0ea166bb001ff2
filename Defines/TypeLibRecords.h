// The records of the shared type library, fields in declaration order with the platform's natural
// alignment. These are in-memory records handed between components; none is written to a file
// as it stands, and the archivers write their fields one by one. Field types follow the
// libraries' tags: `us` unsigned short, `sh` short, `ui` unsigned int, `ui64` unsigned 64-bit,
// `in` int, `ul` unsigned long (32 bits here, never C++ long), `bo` a flag held in a char, `e` an
// enumeration, `bstr` a BSTR, `p` a pointer, `a` an array, `sz` a character array.
//
// `_TDComError` is the framework's error record: every `COmbraException` embeds one and
// `ITDError` carries it across component boundaries. Its BSTR belongs to whoever holds the
// record (see the exception and the error interface for who frees it). Header-only; the records
// are plain data, safe on any thread that owns them.
#pragma once

#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "platform/com/BStr.h"
#include "platform/win32/WinTypes.h"

struct IBaseColor;
struct IMemObject;

// Where a model sits: package number and model position in that package (0xFFFF: no model;
// package 0 with 0xFFFF stands for the background).
struct _ModelPosition {
    unsigned short usPackageNr;
    unsigned short usModelPosition;
};

// The properties of one image model in a package.
struct _ModelProperties {
    unsigned short usModelPosition;
    unsigned short usPixmapType;
    unsigned short usModelType;
    uint64_t ui64ModelSize;
    unsigned short usOpacity;
    char boLoaded;
    char boTemporary;
    char boDummy;
};

struct _ColorKey {
    BSTR bstrName;
    BSTR bstrBook;
};

struct _KitchenKey {
    BSTR bstrSubstrate;
    BSTR bstrProcess;
    BSTR bstrGroup;
};

// Visibility and selection of one screen, picture or colour in one package.
struct _UIModelProperties {
    unsigned short usPackageNr;
    _ESelectStatus eToggleStatus;
    _ESelectStatus eSelectedStatus;
};

struct _structEyeDropper {
    unsigned short usPackageNr;
    unsigned short usModelPos;
    _EModelType eModelType;
    unsigned short usControlNr;
    unsigned int uiColor;
    char boState;
    char boSelected;
};

struct _EditProperties {
    _EModelType eModelType;
    unsigned short usControlNr;
    char boUIState;
    char boSelected;
    char boTemporary;
};

struct _structOverlayCalc {
    unsigned short usPackageNr;
    char boBkgFlag;
    unsigned short usModelPos;
    IBaseColor* pIBaseColor;
    _EPixmapType ePixmapType;
    unsigned short usScreenNr;
    _EHalftoneMode eHalftoneMode;
    // The layer's mark table (256 flags) from the task allocator, owned with the record; or null.
    /* [size_is(256)] */ char* pboMarked;
    unsigned short usModelOpacity;
    unsigned short usRepeat;
    short shAlphaMask;
};

struct _CmdHandle {
    unsigned int uiCmdID;
    short FileID;
};

// One input event handed to an edit handler.
struct _EventMSG {
    unsigned int uiMessage;
    unsigned int uiKeyCode;
    unsigned int uiFlag;
    int inXFP;
    int inYFP;
    int inXFPInRapp;
    int inYFPInRapp;
    unsigned short usPressure;
    char boErase;
    int inAltitude;
    int inAzimuth;
    int inTwist;
    int inParam;
    unsigned int uiReserve;
};

// A screen whose production parameters did not match the calibration data bank.
struct _WrongPP {
    _EPPStatus ePPStatus;
    unsigned short usScreenNr;
    BSTR bstrPPName;
    BSTR bstrScreenName;
};

// Size of `_TDComError::szSourceFileName`: at most 24 characters and a NUL.
inline constexpr int kTDComErrorSourceFileNameSize = 25;
// Count of `_TDComError::ainAdditionalInfo`.
inline constexpr int kTDComErrorAdditionalInfoCount = 5;

// The framework's error record. The field order is fixed: the record is copied between modules
// and through ITDError.
struct _TDComError {
    int32_t inErrNumber;           // error code
    int32_t inFileExceptionCause;  // cause code of the file exception behind the error, else 0
    int32_t inModuleNumber;        // number of the module that raised the error
    BSTR bstrLangIndependant;      // text that is the same in every language (a file name), or null
    int32_t ainAdditionalInfo[kTDComErrorAdditionalInfoCount];
    int32_t inSourceLineNumber;    // source line of the throw
    char szSourceFileName[kTDComErrorSourceFileNameSize];  // file-name part of the source file
};

// One memory consumer as the memory manager lists it (MemoryHub library only).
struct _MemoryObject {
    IMemObject* pIMemoryObj;
    ULONG ulUniqueID;
    _EPriorityLevel ePriorityLevel;
    unsigned int uiMemoryAmount;
    unsigned int uiLowMemory;
};
