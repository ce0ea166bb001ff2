// SAFEARRAY: a self-describing array of automation values (numbers, BSTRs, VARIANTs, interface
// pointers) with 1 to 64 dimensions and a lower bound per dimension. Elements of the leftmost
// index lie next to each other; rgsabound holds the bounds in reverse order (the last
// dimension first), as the platform stores them. An array that owns BSTRs, VARIANTs or
// interface pointers frees them with it. Locking is a count, not a thread lock: an array is
// used by one thread at a time.
#pragma once

#include "platform/com/HResult.h"
#include "platform/win32/WinTypes.h"

using VARTYPE = USHORT;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001u
#define FADF_STATIC 0x0002u
#define FADF_EMBEDDED 0x0004u
#define FADF_FIXEDSIZE 0x0010u
#define FADF_RECORD 0x0020u
#define FADF_HAVEIID 0x0040u
#define FADF_HAVEVARTYPE 0x0080u
#define FADF_BSTR 0x0100u
#define FADF_UNKNOWN 0x0200u
#define FADF_DISPATCH 0x0400u
#define FADF_VARIANT 0x0800u

// A new array of zero-filled elements of type `vt` (VT_I1..VT_UI8, VT_INT, VT_UINT, VT_R4,
// VT_R8, VT_BOOL, VT_ERROR, VT_BSTR, VT_VARIANT, VT_UNKNOWN); null for another type, 0 or more
// than 64 dimensions, a size that overflows, or when memory is out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// A one-dimensional array of `elements` elements from `lowerBound`.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the array and what its elements own; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A deep copy (BSTRs copied, interfaces AddRef'ed, VARIANTs copied).
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Bounds of dimension `dim` (1 = leftmost); DISP_E_BADINDEX for a dimension that is not there.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and gives its data; SafeArrayUnaccessData unlocks.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// The address of one element (indices leftmost first); DISP_E_BADINDEX when out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element);
// Copies one element out (a BSTR, VARIANT or interface is copied / AddRef'ed for the caller).
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Stores a copy of one element: for VT_BSTR `value` is the BSTR itself, for VT_UNKNOWN the
// interface pointer itself, otherwise a pointer to the value.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// Changes the element count of the last (rightmost) dimension, keeping what fits.
HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* newBound);
