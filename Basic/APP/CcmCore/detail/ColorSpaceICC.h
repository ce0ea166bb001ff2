// A colour space over one open ICC profile and its two Little CMS transforms.
#pragma once

#include <lcms2.h>

#include "Basic/APP/CcmCore/ICCFactory.h"
#include "platform/lcms/LcmsAdapter.h"

namespace ccm::detail {

// One entry of the kinds table.
struct ICCKind {
    cmsUInt32Number signature;
    int kind;
    int channels;
    const char16_t* names[4];  // null past the named channels
};

// The entry of a colour space signature; null for a signature not in the table.
const ICCKind* FindICCKind(cmsUInt32Number signature);

// 16-bit XYZ of Little CMS (1.15 fixed point, 0x8000 = 1.0) from a normalised component:
// truncate v * 65536 + 0.5 and halve, saturated to 0 ... 65535.
cmsUInt16Number EncodeXYZ(double v);
// The device byte of a channel value v (0 ... 1): the low byte of v * 255 + 0.5 truncated.
unsigned char DeviceByte(double v);

class ColorSpaceICC final : public IColorSpaceICC {
public:
    // Takes over the profile and both transforms.
    ColorSpaceICC(const ICCKind& kind, const IWhitePoint* whitePoint, cmsHPROFILE profile,
                  const double (&toWhite)[3][3], const double (&toPCS)[3][3], cmsHTRANSFORM deviceToXYZ,
                  cmsHTRANSFORM xyzToDevice);
    ~ColorSpaceICC() override;
    ColorSpaceICC(const ColorSpaceICC&) = delete;
    ColorSpaceICC& operator=(const ColorSpaceICC&) = delete;

    int getType() const override { return kind_.kind; }
    int getNumChannels() const override { return kind_.channels; }
    const char16_t* getChannelName(int i) const override;
    const IWhitePoint* getWhitePoint() const override { return whitePoint_; }
    void toXYZ(const double* device, double (&xyz)[3]) override;
    void fromXYZ(const double (&xyz)[3], double* device) override;
    void deviceToXYZ(const unsigned char* device, double (&xyz)[3]) override;
    void xyzToDevice(const double (&xyz)[3], unsigned char* device) override;

private:
    const lcms1::Adapter& lcms_;
    const ICCKind& kind_;
    cmsHPROFILE profile_;
    double white_[3];
    double min_[3];
    const IWhitePoint* whitePoint_;
    double toWhite_[3][3];
    double toPCS_[3][3];
    cmsHTRANSFORM deviceToXYZ_;
    cmsHTRANSFORM xyzToDevice_;
};

}  // namespace ccm::detail
