// Error numbers that framework code raises as COmbraException and records in _TDComError.
// The numbers are those of the framework's error-text library (the texts live there, not here):
// the codes the component kit and the HRESULT checks use, and the codes of the archiver library.
// Header-only constants.
#pragma once

// Codes of the component kit and the HRESULT checks.
enum : int {
    OMBRA_E_OUTOFMEMORY = 1,        // memory ran out (also E_OUTOFMEMORY)
    OMBRA_E_EXCEPTION = 3,          // an unexpected exception inside a method
    OMBRA_E_INDEX = 5,              // index or position out of range
    OMBRA_E_INVALIDVALUE = 6,       // invalid value (also E_INVALIDARG)
    OMBRA_E_NULLPOINTER = 7,        // null pointer (also E_POINTER)
    OMBRA_E_NOTIMPL = 8,            // E_NOTIMPL
    OMBRA_E_CHECKEDFAILURE = 11,    // ThrowIfFailedChecked: unlisted failure, or E_FAIL without callee
    OMBRA_E_FAILURE = 12,           // ThrowIfFailed: unlisted failure, or a callee without a record
    OMBRA_E_UNEXPECTED = 13,        // E_UNEXPECTED; ThrowIfFailedNoItf: E_FAIL and unlisted failures
    OMBRA_E_HANDLE = 14,            // E_HANDLE: an unknown or stale id
    OMBRA_E_ABORT = 15,             // E_ABORT
    OMBRA_E_ACCESSDENIED = 16,      // E_ACCESSDENIED
    OMBRA_E_NOINTERFACE = 17,       // E_NOINTERFACE
    OMBRA_E_CHANGEDMODE = 18,       // RPC_E_CHANGED_MODE
    OMBRA_E_CLASSNOTREG = 25,       // REGDB_E_CLASSNOTREG
    OMBRA_E_IIDNOTREG = 26,         // REGDB_E_IIDNOTREG
    OMBRA_E_WRONGTHREAD = 27,       // RPC_E_WRONG_THREAD
    OMBRA_E_OBSERVERADDED = 4350,   // the observer registry holds the pair already (0x10FE)
    OMBRA_E_OBSERVERMISSING = 4351, // the observer registry does not hold the pair (0x10FF)
};

// Codes of the archiver library.
enum : int {
    COREIO_E_OUTOFMEMORY = 1,       // memory ran out
    COREIO_E_EXCEPTION = 3,         // any other exception in a raw read or write, CreatePath, MemFileAttach
    COREIO_E_NOFILE = 7,            // AttachToCFile without a file
    COREIO_E_CONVERSION = 9,        // a text cannot be converted to the 8-bit code page
    COREIO_E_VERSION = 0x1022,      // SetVersion with a negative version other than -1
    COREIO_E_TAGNOTFOUND = 0x1023,  // LookFor: no tag with the main and sub ID
    COREIO_E_VERSIONNOTFOUND = 0x1024,  // LookFor: the IDs were seen, the version not
    COREIO_E_VERSIONTOOHIGH = 0x1025,   // a tag of version 500 or higher
    COREIO_E_TAGMISMATCH = 0x1026,  // CheckedLoad: main or sub ID differs
    COREIO_E_TAGTOOLONG = 0x1027,   // CheckedLoad: body longer than the archive
    COREIO_E_OPEN = 0x1040,         // CFileArchiver::Open failed
    COREIO_E_READ = 0x1041,         // a read failed in the file layer
    COREIO_E_SEEK = 0x1042,         // a seek failed in the file layer
    COREIO_E_WRITE = 0x1043,        // a write failed in the file layer
    COREIO_E_ENDOFFILE = 0x1044,    // fewer bytes than asked, no further line, or a seek past the end
    COREIO_E_FILENOTFOUND = 0x1045, // CFileArchiver::Open: file not found
    COREIO_E_ALREADYOPEN = 0x1046,  // AttachToCFile on an open archive
    COREIO_E_LENGTH = 0x1047,       // reading or setting a file's length failed
    COREIO_E_CREATEPATH = 0x104D,   // CreatePath failed in the file layer
    COREIO_E_REGREAD = 0x1068,      // the registry archiver could not read a value
    COREIO_E_REGWRITE = 0x1069,     // the registry archiver could not write a value
    COREIO_E_ARCHIVERTYPE = 0x107C, // CreateArchiver with an unknown archiver type
};
