// CcmBridge: the framework's colour conversions. Single colours (three floats) between XYZ
// (reference white Y = 100), Lab, LCh, xyY, HSV and the monitor's RGB (0 to 255); pixel arrays in
// multiplied XYZ, the system's 16-bit XYZ (X and Y times 327.68, Z times 256); and the colour
// differences CIE 1976 and CMC(l:c).
//
// Lab and LCh come from the CIE colour spaces of D65 and the 10 degree observer. Everything that
// involves the monitor or the 16-bit encoding goes through three ColorTransform objects made by
// CCcmBridgeApp::Initialize: XYZ to monitor, monitor to XYZ, and XYZ to Lab.
//
// Errors: every conversion but xyYToXYZ, the HSV pair and the two differences throws
// COmbraException 4600 when it fails for any reason, also before Initialize and after ReleaseAll
// (DeltaCMC's own Lab and LCh steps throw it too).
// Initialize and ReleaseAll let a COmbraException through, and turn a memory exception into 1 and
// any other into 3.
//
// Threads: every function may be called from any thread. Conversions share the library's state;
// Initialize and ReleaseAll change it exclusively, so a ReleaseAll waits for the conversions that
// run and later ones throw 4600.
#pragma once

#include "Basic/APP/CcmCore/CIEFactory.h"
#include "Basic/APP/CcmCore/ICCFactory.h"
#include "platform/colortransform/ColorTransformItf.h"

#define CCMBRIDGE_API __attribute__((visibility("default")))

// The record number of every failed conversion.
inline constexpr int kCcmConversionError = 4600;

class CCMBRIDGE_API CCcmBridgeApp {
public:
    // Takes the Lab and LCh spaces and makes the three transforms with the settings store's
    // monitor profile; returns 1. Again while the transforms exist it changes nothing. Without a
    // settings store only the XYZ-to-monitor transform is made, without profiles, and one
    // "Error: " line is logged.
    static int Initialize();
    // Releases the three transforms; returns 1. The initialised flag and the spaces stay.
    static int ReleaseAll();
};

// The initialised flag: 1 once Initialize has run.
CCMBRIDGE_API unsigned char IsFactoryInitialized();
// The CIE factory of D65 / 10 degrees and the ICC factory, taken on first use; they throw the
// colour module's ZOCException when they cannot be made.
CCMBRIDGE_API CIEFactory& DllGetCIEFactory();
CCMBRIDGE_API ICCFactory& DllGetICCFactory();

// Single colours.
CCMBRIDGE_API void LabToXYZ(float const (&lab)[3], float (&xyz)[3]);
CCMBRIDGE_API void LchToXYZ(float const (&lch)[3], float (&xyz)[3]);
CCMBRIDGE_API void XYZToLab(float const (&xyz)[3], float (&lab)[3]);
CCMBRIDGE_API void XYZToLch(float const (&xyz)[3], float (&lch)[3]);
// X = x·Y/y, Z = (1 − x − y)·Y/y; y = 0 gives X = Z = 0. `out` may be `in`.
CCMBRIDGE_API void xyYToXYZ(float const (&in)[3], float (&out)[3]);
// Each value is truncated to an integer and its low byte taken (NaN and values beyond the int
// range give 0), then converted by the monitor-to-XYZ transform.
CCMBRIDGE_API void RGBToXYZ(float const (&rgb)[3], float (&xyz)[3]);
// X·327.68, Y·327.68 and Z·256 saturate to 0 ... 65535 (NaN gives 0) before the transform.
CCMBRIDGE_API void XYZToRGB(float const (&xyz)[3], float (&rgb)[3]);
CCMBRIDGE_API void RGBToHSV(float const (&rgb)[3], float (&hsv)[3]);
// H is taken modulo 360 (a value that is not finite counts as 0).
CCMBRIDGE_API void HSVToRGB(float const (&hsv)[3], float (&rgb)[3]);
CCMBRIDGE_API double DeltaE(float const (&lab1)[3], float const (&lab2)[3]);
// CMC(l:c) of lab2 against lab1; never negative.
CCMBRIDGE_API double DeltaCMC(float const (&lab1)[3], float const (&lab2)[3], double l, double c);

// Pixel arrays in multiplied XYZ. A count below 1 converts nothing.
// One pixel into 4 bytes B, G, R and a fourth byte that keeps its value.
CCMBRIDGE_API void XYZToRGB(unsigned short* const xyz, unsigned char* const out);
CCMBRIDGE_API void XYZToRGB(unsigned short* xyz, unsigned char* out, int n);
// One pixel into 16-bit R, G, B (0 ... 65535) as floats.
CCMBRIDGE_API void XYZToRGB(unsigned short* const xyz, float* out);
// `n` 32-bit pixels whose bytes are blue, green, red and an ignored fourth byte.
CCMBRIDGE_API void TRCToMultipliedXYZ(unsigned int* trc, unsigned short* xyz, int n);
// Into 4 bytes b, a, L and a fourth byte that keeps its value, or packed 3 bytes b, a, L.
CCMBRIDGE_API void MultipliedXYZToLab(unsigned short* xyz, unsigned int* lab, int n);
CCMBRIDGE_API void MultipliedXYZToLab24(unsigned short* xyz, unsigned int* lab, int n);

// The printer's profile path (the caller frees it with CoTaskMemFree) and whether the
// monitor-to-XYZ transform can use it. The printer's and the transform's failures come as the
// HRESULT checks throw them; null arguments throw 7, a missing transform 4600.
CCMBRIDGE_API void GetActiveICMProfilePath(IPrinter* printer, unsigned short** path, bool* found);
