// The CIE half of the colour module: one white point per standard illuminant and observer, and
// per pair one factory that hands out the CIE colour spaces (XYZ, Yxy, Lab, LCh, Luv) and the
// spectral space. XYZ values inside the module are normalised: the reference white has Y = 1.
//
// White points, factories and their spaces are made on first use and live until the process
// ends; callers never delete them. First use is safe from several threads at once (each object
// is built once); a first use that throws builds nothing, so the next call checks again. The
// objects are read-only afterwards and safe to share between threads.
//
// Errors are ZOCException: 22 for an enumeration value out of range, 30 for a failed allocation,
// 514 for a damaged CIE table (checked when a pair is first used).
#pragma once

#include <mutex>

#include "Basic/APP/CcmCore/CCMSpectrum.h"
#include "Basic/APP/CcmCore/ZOCException.h"

// The enumerations have int as their fixed type, so that any int converts to them and a value out
// of range reaches the range checks (22) instead of being undefined.
enum CIEIlluminant : int {
    CIE_A = 0,
    CIE_C = 1,
    CIE_D50 = 2,
    CIE_D55 = 3,
    CIE_D65 = 4,
    CIE_D75 = 5,
    CIE_F2 = 6,
    CIE_F7 = 7,
    CIE_F11 = 8,
};

enum CIEObserver : int {
    CIE_2Degree = 0,
    CIE_10Degree = 1,
};

// The white point of one illuminant and observer: white XYZ (the table's white / 100), minimum
// XYZ (0.0001 each) and the weights of the 16 spectral samples.
class IWhitePoint {
protected:
    virtual ~IWhitePoint();

public:
    virtual CIEIlluminant getIlluminant() const = 0;
    virtual CIEObserver getObserver() const = 0;
    // The white XYZ, three values.
    virtual const double* getXYZ() const = 0;
    // The minimum XYZ, three values.
    virtual const double* getMinXYZ() const = 0;
    // Clamps each component to minimum ... white.
    virtual void clip(double (&xyz)[3]) const = 0;
};

// A CIE colour space of one white point. toXYZ gives normalised XYZ clipped to the white point
// (except where a space says otherwise); fromXYZ takes normalised XYZ.
class IColorSpace {
protected:
    friend class CIEFactory;  // the owner deletes its spaces
    virtual ~IColorSpace();

public:
    // 0 XYZ, 4 Yxy, 1 Lab and LCh, 2 Luv.
    virtual int getType() const = 0;
    virtual int getNumChannels() const = 0;
    // The one-letter name of channel i; the first name for i below 0, "?" past the last channel.
    virtual const char16_t* getChannelName(int i) const = 0;
    virtual const IWhitePoint* getWhitePoint() const = 0;
    virtual void toXYZ(const double (&in)[3], double (&xyz)[3]) const = 0;
    virtual void fromXYZ(const double (&xyz)[3], double (&out)[3]) const = 0;
};

// Reflectance spectra (percent) to normalised XYZ for one pair, clamped to minimum ... white.
class ISpectralSpace {
protected:
    friend class CIEFactory;  // the owner deletes its spaces
    virtual ~ISpectralSpace();

public:
    virtual const IWhitePoint* getWhitePoint() const = 0;
    virtual void toXYZ(const double (&energy)[16], double (&xyz)[3]) const = 0;
    virtual void toXYZ(const CCMSpectrum& spectrum, double (&xyz)[3]) const = 0;
};

class CIEFactory {
public:
    enum CSInstance : int {
        CS_XYZ = 0,
        CS_Yxy = 1,
        CS_Lab = 2,
        CS_LCh = 3,
        CS_Luv = 4,
    };

    // The factory of each pair, null until its first use.
    static CIEFactory* _instance[9][2];

    // The factory of the pair, made on first use. Throws 22, 30 or 514.
    static CIEFactory& getInstance(CIEIlluminant illuminant, CIEObserver observer);

    // The space, made on first request and kept by the factory. Throws 22 or 30.
    IColorSpace* getColorSpace(CSInstance instance);
    // Made on first request and kept by the factory. Throws 30.
    ISpectralSpace* getSpectralSpace();
    const IWhitePoint* getWhitePoint() const { return whitePoint_; }

    // Copies the white point and the six space pointers; the spaces stay owned where they were
    // made, since factories are never destroyed.
    CIEFactory& operator=(const CIEFactory& other);
    CIEFactory(const CIEFactory&) = delete;

private:
    explicit CIEFactory(const IWhitePoint* whitePoint);
    ~CIEFactory();

    const IWhitePoint* whitePoint_;
    IColorSpace* spaces_[5];
    ISpectralSpace* spectralSpace_;
    // Guards the lazily made spaces; a mutex rather than once-flags, because assignment may
    // replace the pointers.
    mutable std::mutex lock_;
};
