// CCMColor: a colour under one white point, as normalised XYZ clipped to that white point, and
// the reflectance spectrum it was made from, when it was made from one. A plain value owned by
// its user; one object is used by one thread at a time.
#pragma once

#include <optional>

#include "Basic/APP/CcmCore/CCMSpectrum.h"
#include "Basic/APP/CcmCore/CIEFactory.h"

class CCMColor {
public:
    // Starts at the white point's minimum XYZ. A null white point throws ZOCException 512
    // "white point error".
    explicit CCMColor(const IWhitePoint* whitePoint);
    // The shared white point of the pair; throws as CIEFactory::getInstance.
    CCMColor(CIEIlluminant illuminant, CIEObserver observer);
    // Take the other's white point, then its reflection (through setReflection) when it has
    // one, else its XYZ (through setXYZ).
    CCMColor(const CCMColor& other);
    CCMColor& operator=(const CCMColor& other);
    ~CCMColor();

    // Keeps a copy of the reflection and sets XYZ from it through the spectral space of the white
    // point's illuminant and observer. A throw leaves the colour unchanged.
    void setReflection(const CCMReflection& reflection);
    // Drops the reflection, stores the values and clips them to the white point.
    void setXYZ(const double (&xyz)[3]);

    const double (&getXYZ() const)[3] { return xyz_; }
    bool hasReflection() const { return reflection_.has_value(); }
    // Null without a reflection.
    const CCMReflection* getReflection() const { return reflection_ ? &*reflection_ : nullptr; }
    const IWhitePoint* getWhitePoint() const { return whitePoint_; }

private:
    void copyFrom(const CCMColor& other);

    const IWhitePoint* whitePoint_;
    std::optional<CCMReflection> reflection_;
    double xyz_[3];
};
