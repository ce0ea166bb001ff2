/*
 * Converts between device channels and XYZ under the space's own white, one pixel at a time,
 * through a pair of Little CMS transforms. The floating-point methods reduce channels to bytes and
 * rely on the byte methods. Towards XYZ, the 16-bit result is decoded, multiplied by toWhite_ and
 * clipped; towards the device, toPCS_ is applied before encoding. The kinds table supplies the
 * type, channel count and names of a space.
 */
#include "Basic/APP/CcmCore/detail/ColorSpaceICC.h"

#include "Basic/APP/CcmCore/detail/Bradford.h"
#include "Basic/APP/CcmCore/detail/Lcms.h"
#include "Basic/APP/CcmCore/detail/WhitePoint.h"

IColorSpaceICC::~IColorSpaceICC() = default;

namespace ccm::detail {

namespace {

// Packs four characters with the first in the highest byte, as ICC signatures are laid out: "Lab "
// gives 0x4C616220.
constexpr cmsUInt32Number Signature(const char (&text)[5])
{
    // The cast to unsigned char comes first so that a character above 127 is not sign-extended
    // into the higher bytes.
    return (cmsUInt32Number(static_cast<unsigned char>(text[0])) << 24) |
           (cmsUInt32Number(static_cast<unsigned char>(text[1])) << 16) |
           (cmsUInt32Number(static_cast<unsigned char>(text[2])) << 8) |
           cmsUInt32Number(static_cast<unsigned char>(text[3]));
}

constexpr const char16_t* kUnknownChannel = u"?";

// The second number is what getType returns. In the nCLR signatures the first character is the
// channel count as a hexadecimal digit, so "ACLR" has 10; these entries have null names.
constexpr ICCKind kKinds[] = {
    {Signature("XYZ "), 0, 3, {u"X", u"Y", u"Z"}},
    {Signature("Lab "), 1, 3, {u"L", u"a", u"b"}},
    {Signature("Luv "), 2, 3, {u"L", u"u", u"v"}},
    {Signature("YCbr"), 3, 3, {u"Y", u"Cb", u"Cr"}},
    {Signature("Yxy "), 4, 3, {u"Y", u"x", u"y"}},
    {Signature("RGB "), 5, 3, {u"R", u"G", u"B"}},
    {Signature("GRAY"), 6, 1, {u"K"}},
    {Signature("HSV "), 7, 3, {u"H", u"S", u"V"}},
    {Signature("HLS "), 8, 3, {u"H", u"L", u"S"}},
    {Signature("CMYK"), 9, 4, {u"C", u"M", u"Y", u"K"}},
    {Signature("CMY "), 10, 3, {u"C", u"M", u"Y"}},
    {Signature("2CLR"), 11, 2, {}},
    {Signature("3CLR"), 12, 3, {}},
    {Signature("4CLR"), 13, 4, {}},
    {Signature("5CLR"), 14, 5, {}},
    {Signature("6CLR"), 15, 6, {}},
    {Signature("7CLR"), 16, 7, {}},
    {Signature("8CLR"), 17, 8, {}},
    {Signature("9CLR"), 18, 9, {}},
    {Signature("ACLR"), 19, 10, {}},
    {Signature("BCLR"), 20, 11, {}},
    {Signature("CCLR"), 21, 12, {}},
    {Signature("DCLR"), 22, 13, {}},
    {Signature("ECLR"), 23, 14, {}},
    {Signature("FCLR"), 24, 15, {}},
};

}  // namespace

// The result points into the static table, so it stays valid for the whole run and a space can
// hold a reference to it.
const ICCKind* FindICCKind(cmsUInt32Number signature)
{
    for (const ICCKind& kind : kKinds) {
        if (kind.signature == signature)
            return &kind;
    }
    return nullptr;
}

cmsUInt16Number EncodeXYZ(double v)
{
    // Saturates: v of 2 or more would wrap to 0 in 16 bits, a negative v has no defined shift,
    // and a v that is not a number has no integer at all.
    double scaled = v * 65536 + 0.5;
    // Written as a negation so that NaN, which fails every ordering comparison, also ends up as 0.
    if (!(scaled >= 0))
        return 0;
    // 131072 is 2 * 65536, the first value whose half no longer fits 16 bits. Below it, 1.0 gives
    // 65536, halved to 32768.
    if (scaled >= 131072)
        return 65535;
    return static_cast<cmsUInt16Number>(static_cast<int>(scaled) >> 1);
}

unsigned char DeviceByte(double v)
{
    // Only values whose truncation fits an int convert; not a number and values beyond the int
    // range, which have no defined conversion, give 0. The rest keep their low byte unclamped.
    double scaled = v * 255 + 0.5;
    // The bounds are open because truncation goes towards zero: -2147483648.5 still fits an int.
    // Within them the byte wraps, so v = 1.2 gives 306 and returns 50.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0))
        return 0;
    return static_cast<unsigned char>(static_cast<int>(scaled));
}

// Keeps kind by reference and whitePoint by pointer, so both must outlive the space; the matrices
// and the white's values are copied.
ColorSpaceICC::ColorSpaceICC(const ICCKind& kind, const IWhitePoint* whitePoint, cmsHPROFILE profile,
                             const double (&toWhite)[3][3], const double (&toPCS)[3][3], cmsHTRANSFORM deviceToXYZ,
                             cmsHTRANSFORM xyzToDevice)
    : lcms_(Lcms()), kind_(kind), profile_(profile), whitePoint_(whitePoint), deviceToXYZ_(deviceToXYZ), xyzToDevice_(xyzToDevice)
{
    for (int k = 0; k < 3; ++k) {
        white_[k] = whitePoint->getXYZ()[k];
        min_[k] = whitePoint->getMinXYZ()[k];
        for (int c = 0; c < 3; ++c) {
            toWhite_[k][c] = toWhite[k][c];
            toPCS_[k][c] = toPCS[k][c];
        }
    }
}

ColorSpaceICC::~ColorSpaceICC()
{
    // The transforms go before the profile. The error state is then cleared rather than checked,
    // as a destructor must not throw.
    lcms_.cmsDeleteTransform(deviceToXYZ_);
    lcms_.cmsDeleteTransform(xyzToDevice_);
    lcms_.cmsCloseProfile(profile_);
    lcms_.ClearError();
}

const char16_t* ColorSpaceICC::getChannelName(int i) const
{
    // A negative index is treated as the first channel.
    if (i < 0)
        i = 0;
    // The test against 4 keeps the index inside names, since a kind can have up to 15 channels.
    if (i >= kind_.channels || i >= 4 || !kind_.names[i])
        return kUnknownChannel;
    return kind_.names[i];
}

void ColorSpaceICC::deviceToXYZ(const unsigned char* device, double (&xyz)[3])
{
    cmsUInt16Number encoded[3];
    lcms_.cmsDoTransform(deviceToXYZ_, device, encoded, 1);
    // Checked before encoded is read, so that a failed transform is not decoded as a colour.
    CheckLcms(lcms_, true, "");
    // Undoes the 1.15 fixed point: 0x8000 is 32768 and decodes to 1.0.
    double pcs[3] = {encoded[0] / 32768.0, encoded[1] / 32768.0, encoded[2] / 32768.0};
    Multiply3x3(toWhite_, pcs, xyz);
    ClipXYZ(xyz, min_, white_);
}

void ColorSpaceICC::xyzToDevice(const double (&xyz)[3], unsigned char* device)
{
    double pcs[3];
    // The input is not clipped here; out-of-range components are saturated by EncodeXYZ after the
    // matrix.
    Multiply3x3(toPCS_, xyz, pcs);
    cmsUInt16Number encoded[3] = {EncodeXYZ(pcs[0]), EncodeXYZ(pcs[1]), EncodeXYZ(pcs[2])};
    lcms_.cmsDoTransform(xyzToDevice_, encoded, device, 1);
    CheckLcms(lcms_, true, "");
}

// Channels are rounded to 8 bits before the transform: 0.5 becomes byte 128, so nearby values can
// give the same XYZ.
void ColorSpaceICC::toXYZ(const double* device, double (&xyz)[3])
{
    unsigned char bytes[4] = {};
    for (int k = 0; k < kind_.channels; ++k)
        bytes[k] = DeviceByte(device[k]);
    deviceToXYZ(bytes, xyz);
}

// Results are multiples of 1/255, because the transform delivers bytes: 128 comes back as about
// 0.502.
void ColorSpaceICC::fromXYZ(const double (&xyz)[3], double* device)
{
    unsigned char bytes[4] = {};
    xyzToDevice(xyz, bytes);
    for (int k = 0; k < kind_.channels; ++k)
        device[k] = bytes[k] / 255.0;
}

}  // namespace ccm::detail
