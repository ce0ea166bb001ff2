// The device half of the colour module: a colour space made from an ICC profile of an RGB, CMYK
// or CMY device, which converts device values to normalised XYZ under a chosen CIE white point
// and back. Little CMS does the profile work (absolute colorimetric, no precalculation); the space
// adapts between the profile connection space white and the chosen white (Bradford) and clips to
// the white point.
//
// ICCFactory is a stateless singleton, made on first use (safely from several threads) and never
// freed. A space lives from createColorSpace to destroyColorSpace and is used by one thread at a
// time. Every failure is a ZOCException by value; a failed creation leaves nothing behind.
#pragma once

#include "Basic/APP/CcmCore/CIEFactory.h"

// Kinds, by the profile's colour space signature:
//   0 'XYZ '  1 'Lab '  2 'Luv '  3 'YCbr'  4 'Yxy '  5 'RGB '  6 'GRAY'  7 'HSV '  8 'HLS '
//   9 'CMYK'  10 'CMY '  11 ... 24 '2CLR' ... 'FCLR' (2 ... 15 channels)
// Only kinds 5 (3 bytes a pixel), 9 (4 bytes) and 10 (3 bytes) can be created.
class IColorSpaceICC {
public:
    virtual ~IColorSpaceICC();
    // The kind, above.
    virtual int getType() const = 0;
    virtual int getNumChannels() const = 0;
    // The name of channel i; the first name for i below 0, "?" past the last channel.
    virtual const char16_t* getChannelName(int i) const = 0;
    virtual const IWhitePoint* getWhitePoint() const = 0;
    // Device values 0 ... 1 (one per channel) to normalised XYZ, through deviceToXYZ: each value
    // goes as the low byte of v * 255 + 0.5 (no clamping; not a number or a value beyond the
    // integers gives 0).
    virtual void toXYZ(const double* device, double (&xyz)[3]) = 0;
    // xyzToDevice, then each byte / 255.
    virtual void fromXYZ(const double (&xyz)[3], double* device) = 0;
    // One pixel of device bytes to normalised XYZ, clipped to the white point. Throws 516 when
    // Little CMS reports an error.
    virtual void deviceToXYZ(const unsigned char* device, double (&xyz)[3]) = 0;
    // Normalised XYZ to one pixel of device bytes; XYZ outside 0 ... 2 saturates. Throws 516.
    virtual void xyzToDevice(const double (&xyz)[3], unsigned char* device) = 0;
};

class ICCFactory {
public:
    static ICCFactory* _instance;

    // Throws 30 when the factory cannot be allocated.
    static ICCFactory& getInstance();

    // Opens the profile (a Windows path) as a colour space under the white point. Throws 10 when
    // the profile will not open, 512 "profile error" for a colour space signature not in the
    // list, 512 "unsupported" for a kind other than 5, 9 and 10, 512 "white point error" for a
    // null white point, 516 when Little CMS fails to build the transforms. Null when the space
    // itself cannot be allocated.
    IColorSpaceICC* createColorSpace(const char* profilePath, const IWhitePoint* whitePoint) const;
    // The same with the shared white point of the pair; also throws as CIEFactory::getInstance.
    IColorSpaceICC* createColorSpace(const char* profilePath, CIEIlluminant illuminant, CIEObserver observer) const;
    // Deletes the space: its transforms and its profile. Null does nothing.
    void destroyColorSpace(IColorSpaceICC* space) const;

private:
    ICCFactory() = default;
    ~ICCFactory() = default;
};
