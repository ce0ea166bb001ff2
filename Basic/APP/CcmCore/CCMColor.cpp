/*
 * Keeps a colour's XYZ and its optional reflection in step: both setters write the two together,
 * so a stored reflection is the one the XYZ was computed from. Constructors and copies go through
 * these setters, which need whitePoint_ to be set first. The white point is a plain pointer that
 * is not freed here, so it must outlive the colour.
 */
#include "Basic/APP/CcmCore/CCMColor.h"

#include "Basic/APP/CcmCore/detail/Errors.h"

namespace {

// Runs in the initialiser, so a null pointer throws before the constructor body dereferences it.
const IWhitePoint* Required(const IWhitePoint* whitePoint)
{
    if (!whitePoint)
        ccm::detail::ThrowWhitePointError();
    return whitePoint;
}

}  // namespace

CCMColor::CCMColor(const IWhitePoint* whitePoint) : whitePoint_(Required(whitePoint)), xyz_()
{
    const double* min = whitePoint_->getMinXYZ();
    setXYZ({min[0], min[1], min[2]});
}

CCMColor::CCMColor(CIEIlluminant illuminant, CIEObserver observer)
    : CCMColor(CIEFactory::getInstance(illuminant, observer).getWhitePoint())
{
}

CCMColor::CCMColor(const CCMColor& other) : whitePoint_(other.whitePoint_), xyz_()
{
    copyFrom(other);
}

CCMColor& CCMColor::operator=(const CCMColor& other)
{
    if (this != &other) {
        CCMColor copy(other);  // a throw leaves this colour as it was
        whitePoint_ = copy.whitePoint_;
        reflection_ = copy.reflection_;
        for (int k = 0; k < 3; ++k)
            xyz_[k] = copy.xyz_[k];
    }
    return *this;
}

CCMColor::~CCMColor() = default;

void CCMColor::copyFrom(const CCMColor& other)
{
    if (other.reflection_)
        setReflection(CCMReflection(*other.reflection_));
    else
        setXYZ(other.xyz_);
}

void CCMColor::setReflection(const CCMReflection& reflection)
{
    // The result goes into a local first, because the factory calls can throw; the members change
    // only after them.
    double xyz[3];
    CIEFactory& factory = CIEFactory::getInstance(whitePoint_->getIlluminant(), whitePoint_->getObserver());
    factory.getSpectralSpace()->toXYZ(reflection, xyz);
    reflection_ = reflection;
    for (int k = 0; k < 3; ++k)
        xyz_[k] = xyz[k];
}

void CCMColor::setXYZ(const double (&xyz)[3])
{
    reflection_.reset();
    for (int k = 0; k < 3; ++k)
        xyz_[k] = xyz[k];
    whitePoint_->clip(xyz_);
}
