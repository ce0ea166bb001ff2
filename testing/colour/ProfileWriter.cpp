/*
 * Builds small ICC profiles in memory with lcms2 and hands each back as a byte vector. The two LUT
 * profiles share one path: LutProfile opens a pair of sRGB/Lab transforms, sets the header fields,
 * has WriteTable sample one callback per direction, and passes the handle to Save. The simpler
 * makers give a ready lcms2 profile straight to Save, which serialises and closes it. The last two
 * makers edit the serialised sRGB bytes instead of the profile object.
 */
#include "testing/colour/ProfileWriter.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace colour_testing {

namespace {

// lcms2 transforms between sRGB (0..1) and Lab (D50), in doubles, for the table samplers.
struct SrgbLab {
    cmsHTRANSFORM toLab = nullptr;
    cmsHTRANSFORM toRgb = nullptr;

    SrgbLab()
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (srgb && lab) {
            toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
            toRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        }
        // A transform does not need its profiles once it is created, so both handles can go here;
        // each is tested alone because one may have failed to open.
        if (srgb)
            cmsCloseProfile(srgb);
        if (lab)
            cmsCloseProfile(lab);
    }
    ~SrgbLab()
    {
        if (toLab)
            cmsDeleteTransform(toLab);
        if (toRgb)
            cmsDeleteTransform(toRgb);
    }
    bool ok() const { return toLab && toRgb; }
};

double Unit(cmsUInt16Number value) { return value / 65535.0; }

// Clamping first keeps a value slightly outside 0..1 from wrapping in the 16-bit cast. 0.5 gives
// 32767.5, which rounds to 32768.
cmsUInt16Number Word(double value)
{
    return static_cast<cmsUInt16Number>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
}

// Device to PCS: the device value's sRGB complement, as version-2 encoded Lab.
void RgbToLabV2(const SrgbLab& srgb, const double (&rgb)[3], cmsUInt16Number Out[])
{
    cmsCIELab lab;
    cmsDoTransform(srgb.toLab, rgb, &lab, 1);
    // The V2 encoding puts L* 100 at 0xFF00 rather than 0xFFFF, which is what 16-bit tables hold
    // in a version-2 profile such as LutProfile writes.
    cmsFloat2LabEncodedV2(Out, &lab);
}

void LabV2ToRgb(const SrgbLab& srgb, const cmsUInt16Number In[], double (&rgb)[3])
{
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, In);
    cmsDoTransform(srgb.toRgb, &lab, rgb, 1);
    // Many Lab grid points lie outside sRGB, so the double result can leave 0..1; the ink
    // arithmetic in the callers relies on this range.
    for (double& v : rgb)
        v = std::clamp(v, 0.0, 1.0);
}

// lcms2 calls a sampler once per grid node, with the node's coordinates in In; returning TRUE lets
// the sampling go on.
cmsInt32Number CmyToLab(const cmsUInt16Number In[], cmsUInt16Number Out[], void* cargo)
{
    double rgb[3] = {1 - Unit(In[0]), 1 - Unit(In[1]), 1 - Unit(In[2])};
    RgbToLabV2(*static_cast<SrgbLab*>(cargo), rgb, Out);
    return TRUE;
}

cmsInt32Number LabToCmy(const cmsUInt16Number In[], cmsUInt16Number Out[], void* cargo)
{
    double rgb[3];
    LabV2ToRgb(*static_cast<SrgbLab*>(cargo), In, rgb);
    for (int i = 0; i < 3; ++i)
        Out[i] = Word(1 - rgb[i]);
    return TRUE;
}

cmsInt32Number CmykToLab(const cmsUInt16Number In[], cmsUInt16Number Out[], void* cargo)
{
    double k = Unit(In[3]);
    // Black scales what the other inks leave: C and K both near 0.5 give R near 0.25.
    double rgb[3] = {(1 - Unit(In[0])) * (1 - k), (1 - Unit(In[1])) * (1 - k), (1 - Unit(In[2])) * (1 - k)};
    RgbToLabV2(*static_cast<SrgbLab*>(cargo), rgb, Out);
    return TRUE;
}

cmsInt32Number LabToCmyk(const cmsUInt16Number In[], cmsUInt16Number Out[], void* cargo)
{
    double rgb[3];
    LabV2ToRgb(*static_cast<SrgbLab*>(cargo), In, rgb);
    // Black takes the whole grey part. RGB 0.8, 0.4, 0.2 gives K 0.2, then C 0, M (0.6 - 0.2) /
    // 0.8 = 0.5 and Y 0.75, which CmykToLab turns back into the same RGB.
    double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
    // Pure black has K 1 and would divide by zero, so the other three inks are set to 0.
    for (int i = 0; i < 3; ++i)
        Out[i] = k >= 1 ? 0 : Word((1 - rgb[i] - k) / (1 - k));
    Out[3] = Word(k);
    return TRUE;
}

bool WriteTable(cmsHPROFILE profile, cmsTagSignature tag, cmsUInt32Number gridPoints, cmsUInt32Number inputs,
                cmsUInt32Number outputs, cmsSAMPLER16 sampler, SrgbLab& cargo)
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, inputs, outputs);
    if (!lut)
        return false;
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, gridPoints, inputs, outputs, nullptr);
    bool ok = clut && cmsStageSampleCLut16bit(clut, sampler, &cargo, 0) &&
              cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    // A successful insert hands the stage to the pipeline, so it is freed separately only when
    // sampling or inserting failed.
    if (!ok && clut)
        cmsStageFree(clut);
    ok = ok && cmsWriteTag(profile, tag, lut);
    // cmsWriteTag stores its own copy, so the pipeline is released on success as well.
    cmsPipelineFree(lut);
    return ok;
}

bool WriteDescription(cmsHPROFILE profile, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    bool ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    if (mlu)
        cmsMLUfree(mlu);
    return ok;
}

// Takes ownership of the profile and closes it on every path. Null is accepted and gives an empty
// result, so callers can pass a creator's return value unchecked.
ProfileBytes Save(cmsHPROFILE profile)
{
    ProfileBytes bytes;
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the buffer.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

ProfileBytes LutProfile(cmsColorSpaceSignature space, cmsUInt32Number channels, cmsUInt32Number gridPoints,
                        cmsSAMPLER16 toLab, cmsSAMPLER16 fromLab, const char* description)
{
    SrgbLab srgb;
    if (!srgb.ok())
        return {};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    if (!profile)
        return {};
    // Set before the tags are written, because cmsWriteTag picks a tag's stored type by the
    // profile version.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    bool ok = WriteDescription(profile, description) &&
              cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
              WriteTable(profile, cmsSigAToB0Tag, gridPoints, channels, 3, toLab, srgb) &&
              WriteTable(profile, cmsSigBToA0Tag, gridPoints, 3, channels, fromLab, srgb);
    if (!ok) {
        cmsCloseProfile(profile);
        return {};
    }
    return Save(profile);
}

}  // namespace

ProfileBytes CmyProfile()
{
    return LutProfile(cmsSigCmyData, 3, 17, CmyToLab, LabToCmy, "Naive CMY");
}

ProfileBytes CmykProfile()
{
    // Four inputs get a coarser grid: 9^4 is 6561 nodes, close to the 4913 of 17^3, while 17^4
    // would be 83521.
    return LutProfile(cmsSigCmykData, 4, 9, CmykToLab, LabToCmyk, "Naive CMYK");
}

ProfileBytes GrayProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    if (!gamma)
        return {};
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return Save(profile);
}

ProfileBytes XyzProfile()
{
    return Save(cmsCreateXYZProfile());
}

ProfileBytes SrgbProfile()
{
    return Save(cmsCreate_sRGBProfile());
}

ProfileBytes ProfileWithSignature(std::uint32_t signature)
{
    ProfileBytes bytes = SrgbProfile();
    // 128 bytes is the ICC header; an empty result from SrgbProfile also ends here.
    if (bytes.size() < 128)
        return {};
    for (int i = 0; i < 4; ++i)  // big-endian, as every ICC header field
        bytes[16 + i] = static_cast<std::uint8_t>(signature >> (24 - 8 * i));
    return bytes;
}

ProfileBytes SrgbCutAfterTagTable()
{
    ProfileBytes bytes = SrgbProfile();
    if (bytes.size() < 132)
        return {};
    // The tag count follows the header, and each table entry takes 12 bytes: 10 tags would end the
    // table at 132 + 120 = 252.
    std::uint32_t tags = (std::uint32_t{bytes[128]} << 24) | (bytes[129] << 16) | (bytes[130] << 8) | bytes[131];
    size_t end = 132 + size_t{tags} * 12;
    if (end > bytes.size())
        return {};
    // Only the vector shrinks; the size field in the header still states the full length.
    bytes.resize(end);
    return bytes;
}

bool WriteProfile(const std::filesystem::path& file, const ProfileBytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state returned below.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace colour_testing
