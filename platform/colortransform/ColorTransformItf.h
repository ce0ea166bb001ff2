// The colour-transform component's interfaces and ids: the class ColorTransform, its transform
// interface IColorTransform, its profile query IColorProfileQuery, and IPrinter, the printer
// object whose profile path the colour code asks for. The ids are written here once.
//
// A ColorTransform object holds one input and one output ICC profile and converts pixel buffers
// between them through Little CMS. Pixel formats are Little CMS 1.x format words:
//
//   word      layout in memory
//   0x9001A   X, Y, Z of 16 bits each, 0x8000 = 1.0 on every channel
//   0x40019   R, G, B bytes
//   0x40419   B, G, R bytes
//   0x40499   B, G, R, fourth byte (the fourth byte is left as it was on output)
//   0x4001A   R, G, B of 16 bits each
//   0xA0019   L, a, b bytes
//   0xA0419   b, a, L bytes
//   0xA0499   b, a, L, fourth byte
//   0x40099   R, G, B, fourth byte
//
// The object aggregates the free-threaded marshaler and is registered for both threading models,
// so one pointer serves every thread; both interfaces are local (no proxy could carry the pixel
// buffers). A failure is E_FAIL with the object's ITDError record, or E_INVALIDARG / E_POINTER
// for bad arguments (no record). Declarations only.
#pragma once

#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

DEFINE_GUID_TEXT(CLSID_ColorTransform, "031BB2C2-40C9-4E56-B54A-195C2C65F59F");
inline constexpr const char* kColorTransformProgId = "ColorTransform.ColorTransform.1";

// Rendering intents: -1 is the component's default (perceptual); 0 to 3 are the ICC intents.
inline constexpr LONG kColorTransformDefaultIntent = -1;
// Transform flags: 0 lets Little CMS optimise; 0x100 asks for no precalculation.
inline constexpr DWORD kColorTransformNoPrecalc = 0x100;

/* [local] */ struct IColorTransform : public IUnknown {
    // Sets the input profile from a file. "lcmsxyzi.icm" and "lcmslabi.icm" (any case, any folder)
    // are the built-in XYZ and Lab identities; a bare file name is looked up in the system colour
    // folder. A missing file gives record 0x1045 (cause 2, the path as text), a file Little CMS
    // cannot read record 4600 with its message. The old profile stays on failure.
    virtual HRESULT STDMETHODCALLTYPE SetInputProfile(BSTR path) = 0;
    // Sets the input profile from profile bytes (an embedded profile); the path reads back empty.
    virtual HRESULT STDMETHODCALLTYPE SetInputProfileData(const BYTE* data, DWORD size) = 0;
    // The input profile's path as it was set; empty when none or set from bytes.
    virtual HRESULT STDMETHODCALLTYPE GetInputProfile(/* [out] */ BSTR* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputProfile(BSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputProfileData(const BYTE* data, DWORD size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputProfile(/* [out] */ BSTR* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    // Converts `count` pixels from `in` (format inFormat) into `out` (format outFormat) with the
    // intent (-1 to 3) and flags (0 or 0x100). Without a profile: record 4600 ("no input profile",
    // "no output profile"); profiles Little CMS cannot link: record 4600 with its message.
    virtual HRESULT STDMETHODCALLTYPE Transform(LONG intent, DWORD inFormat, const void* in, DWORD outFormat, void* out,
                                                LONG count, DWORD flags) = 0;
};
DEFINE_INTERFACE_IID(IColorTransform, "3C780E99-CB30-4A88-8022-6F172DB37BF1");

/* [local] */ struct IColorProfileQuery : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    // True when Little CMS opens the file as a profile (a bare name is looked up in the system
    // colour folder, as SetInputProfile does); false for a missing or unreadable file.
    virtual HRESULT STDMETHODCALLTYPE IsProfileUsable(BSTR path, /* [out] */ bool* found) = 0;
};
DEFINE_INTERFACE_IID(IColorProfileQuery, "FEDAF8A5-6C77-4FF0-936A-B97F360F29E2");

// A printer object of the host. The colour code calls only its profile path; the slots before it
// are the host's.
struct IPrinter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    // The printer's colour profile path, allocated with CoTaskMemAlloc for the caller to free.
    virtual HRESULT STDMETHODCALLTYPE GetICMProfilePath(/* [out] */ char16_t** path) = 0;
};
DEFINE_INTERFACE_IID(IPrinter, "E304190A-25D7-4DDE-AADF-DDD77D6DF575");
