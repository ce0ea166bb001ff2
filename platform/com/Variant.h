// VARIANT: a tagged automation value, as the framework uses it (numbers, booleans, BSTRs,
// interface pointers, arrays of them). The value owned by a VARIANT (a BSTR, a reference on an
// interface, an array) is freed by VariantClear. Conversions between types follow the
// platform's rules: numbers round half to even and fail with DISP_E_OVERFLOW out of range,
// texts are parsed and written in the invariant form ("1.5", "-1" for true unless
// VARIANT_ALPHABOOL asks for "True"/"False"), VT_NULL converts to nothing else
// (DISP_E_TYPEMISMATCH). A VARIANT is used by one thread at a time.
#pragma once

#include "platform/com/BStr.h"
#include "platform/com/HResult.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Unknown.h"

using VARIANT_BOOL = SHORT;
using DATE = double;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct tagVARIANT;
using VARIANT = tagVARIANT;
using VARIANTARG = tagVARIANT;
using LPVARIANT = VARIANT*;

struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
    };
};

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01u
#define VARIANT_ALPHABOOL 0x02u
#define VARIANT_NOUSEROVERRIDE 0x04u
#define VARIANT_LOCALBOOL 0x10u

// Makes the VARIANT VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* variant);
// Frees what the VARIANT owns and makes it VT_EMPTY; DISP_E_BADVARTYPE for a type this layer
// does not know (the VARIANT is then left as it was).
HRESULT VariantClear(VARIANTARG* variant);
// Clears `target`, then gives it a deep copy of `source` (a by-reference value is copied as
// the reference).
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
// Converts `source` to type `vt` into `target` (which may be `source` itself). On failure
// `target` is left as it was: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE vt);
