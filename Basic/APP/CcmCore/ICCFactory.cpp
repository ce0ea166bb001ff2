#include "Basic/APP/CcmCore/ICCFactory.h"

#include <mutex>
#include <new>
#include <utility>

#include "Basic/APP/CcmCore/detail/Bradford.h"
#include "Basic/APP/CcmCore/detail/ColorSpaceICC.h"
#include "Basic/APP/CcmCore/detail/Errors.h"
#include "Basic/APP/CcmCore/detail/Lcms.h"
#include "Basic/APP/CcmCore/detail/SystemProfiles.h"

ICCFactory* ICCFactory::_instance = nullptr;

namespace {

using namespace ccm::detail;

// Owns a profile or transform until the space takes it, so that a failed creation leaves
// nothing open.
class OpenProfile {
public:
    explicit OpenProfile(cmsHPROFILE profile) : profile_(profile) {}
    ~OpenProfile()
    {
        if (profile_) {
            Lcms().cmsCloseProfile(profile_);
            Lcms().ClearError();  // what the failed creation threw is already said
        }
    }
    OpenProfile(const OpenProfile&) = delete;
    OpenProfile& operator=(const OpenProfile&) = delete;
    cmsHPROFILE get() const { return profile_; }
    cmsHPROFILE release() { return std::exchange(profile_, nullptr); }

private:
    cmsHPROFILE profile_;
};

class OpenTransform {
public:
    explicit OpenTransform(cmsHTRANSFORM transform) : transform_(transform) {}
    ~OpenTransform()
    {
        if (transform_) {
            Lcms().cmsDeleteTransform(transform_);
            Lcms().ClearError();
        }
    }
    OpenTransform(const OpenTransform&) = delete;
    OpenTransform& operator=(const OpenTransform&) = delete;
    cmsHTRANSFORM get() const { return transform_; }
    cmsHTRANSFORM release() { return std::exchange(transform_, nullptr); }

private:
    cmsHTRANSFORM transform_;
};

constexpr cmsUInt32Number kXYZFormat = lcms1::kFormat3Words;

}  // namespace

ICCFactory& ICCFactory::getInstance()
{
    static std::once_flag made;
    std::call_once(made, [] {
        ICCFactory* factory = new (std::nothrow) ICCFactory();
        if (!factory)
            ThrowOutOfMemory();
        _instance = factory;
    });
    return *_instance;
}

IColorSpaceICC* ICCFactory::createColorSpace(const char* profilePath, const IWhitePoint* whitePoint) const
{
    const lcms1::Adapter& lcms = Lcms();

    // 1. Open the profile. lcms2 records why a file will not open; "opening error" says it here.
    cmsHPROFILE opened = lcms.cmsOpenProfileFromFile(profilePath, "rb");
    lcms.ClearError();
    if (!opened)
        ThrowOpeningError(profilePath);
    OpenProfile profile(opened);

    // 2. The white point and the XYZ system profile.
    if (!whitePoint)
        ThrowWhitePointError();
    cmsHPROFILE xyzProfile = SystemProfile(kSystemXYZ);

    // 3. The kind, by the colour space signature.
    cmsUInt32Number signature = lcms.cmsGetColorSpace(profile.get());
    const ICCKind* kind = FindICCKind(signature);
    if (!kind)
        ThrowProfileError(signature);

    // 4 and 5. The white and the adaptation between it and the PCS white (the XYZ profile's
    // media white).
    double white[3];
    for (int k = 0; k < 3; ++k)
        white[k] = whitePoint->getXYZ()[k];
    cmsCIEXYZ pcsWhite;
    lcms.cmsTakeMediaWhitePoint(&pcsWhite, xyzProfile);
    double pcs[3] = {pcsWhite.X, pcsWhite.Y, pcsWhite.Z};
    double toWhite[3][3], toPCS[3][3];
    BradfordAdaptation(pcs, white, toWhite);
    BradfordAdaptation(white, pcs, toPCS);

    // 6. The device pixel format.
    cmsUInt32Number deviceFormat = 0;
    switch (kind->kind) {
    case 5:
    case 10: deviceFormat = lcms1::kFormat3Bytes; break;
    case 9: deviceFormat = lcms1::kFormat4Bytes; break;
    default: ThrowUnsupported(kind->kind);
    }

    // 7. Both transforms: absolute colorimetric, no precalculation. Everything lcms2 reports
    // from here on is a signal error.
    lcms.ClearError();
    OpenTransform toXYZ(lcms.cmsCreateTransform(profile.get(), deviceFormat, xyzProfile, kXYZFormat,
                                                lcms1::kIntentAbsoluteColorimetric, lcms1::kFlagNoPrecalc));
    CheckLcms(toXYZ.get() != nullptr, "cannot create the transform to XYZ");
    OpenTransform fromXYZ(lcms.cmsCreateTransform(xyzProfile, kXYZFormat, profile.get(), deviceFormat,
                                                  lcms1::kIntentAbsoluteColorimetric, lcms1::kFlagNoPrecalc));
    CheckLcms(fromXYZ.get() != nullptr, "cannot create the transform from XYZ");

    // 8. The space takes over the profile and the transforms; until here, any throw has closed
    // and deleted them.
    auto* space = new (std::nothrow)
        ColorSpaceICC(*kind, whitePoint, profile.get(), toWhite, toPCS, toXYZ.get(), fromXYZ.get());
    if (!space)
        return nullptr;
    profile.release();
    toXYZ.release();
    fromXYZ.release();
    return space;
}

IColorSpaceICC* ICCFactory::createColorSpace(const char* profilePath, CIEIlluminant illuminant,
                                             CIEObserver observer) const
{
    return createColorSpace(profilePath, CIEFactory::getInstance(illuminant, observer).getWhitePoint());
}

void ICCFactory::destroyColorSpace(IColorSpaceICC* space) const
{
    delete space;
}
