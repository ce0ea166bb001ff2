// LcmsAdapter: the Little CMS 1.x calls the colour code is written against, served by lcms2.
//
// Each library that uses the adapter owns one lcms1::Adapter: it holds that library's own lcms2
// context with its own error handler, so two libraries never see each other's errors or plug-ins.
// lcms2 reports an error by calling the handler from inside its C frames; the handler only
// records the code and text in a slot of the calling thread. The caller checks the slot with
// TakeError() after every call and raises its own error: nothing is ever thrown through lcms2.
//
// What differs from 1.x, and why:
//   - Paths are Windows paths: both separators, drive letters and names that differ only in case
//     work, through the platform's path conversion. A path whose file name is "lcmsxyzi.icm" or
//     "lcmslabi.icm" (any case) is served by lcms2's built-in XYZ and Lab identity profiles, and
//     "tifflab8spac.icm" (the Lab space of CIELab TIFF pictures) by the Lab identity; no file is
//     read.
//   - Pixel format words and transform flags of 1.x go through one table each; a word the table
//     does not list is refused with an error in the slot. The listed words mean the same in lcms2,
//     but for the reversed words with one extra byte (0x40499, 0xA0499), whose extra byte is the
//     last in memory as the colour code reads it, not the first as lcms2's plain swap has it.
//   - A profile without a media white point tag gives D50, as 1.x did.
//
// An Adapter is safe to use from any thread; its profiles and transforms are lcms2 objects and
// one of them is used by one thread at a time. The slot is per thread.
#pragma once

#include <lcms2.h>

#include <optional>
#include <string>

namespace lcms1 {

// Pixel format words of 1.x (colour space in bits 16 and up, channels from bit 3, bytes per
// channel in bits 0 to 2; no colour space means "any").
constexpr cmsUInt32Number kFormat3Bytes = 0x19;     // 3 channels of 1 byte
constexpr cmsUInt32Number kFormat4Bytes = 0x21;     // 4 channels of 1 byte
constexpr cmsUInt32Number kFormat3Words = 0x1A;     // 3 channels of 16 bits
// Transform flags of 1.x.
constexpr cmsUInt32Number kFlagNoPrecalc = 0x100;  // no precalculated device link
// Rendering intents (the same numbers in 1.x and lcms2).
constexpr int kIntentAbsoluteColorimetric = 3;

// An error that lcms2 reported through the handler; the text is cut to 1023 characters.
struct SignalledError {
    cmsUInt32Number code = 0;  // lcms2's cmsERROR_* number
    std::string text;
};

class Adapter {
public:
    Adapter();
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // This library's lcms2 context (for the *THR calls the 1.x set lacks).
    cmsContext Context() const { return context_; }

    // Opens a profile file by its Windows path; access "r..." or "w..." as 1.x ("rb" works).
    // Null when the path is null, empty, refused or the file will not open.
    cmsHPROFILE cmsOpenProfileFromFile(const char* path, const char* access) const;
    cmsColorSpaceSignature cmsGetColorSpace(cmsHPROFILE profile) const;
    // The media white point tag, or D50 when the profile has none. False (and D50) when the tag
    // is there but unreadable; the error is in the slot then.
    bool cmsTakeMediaWhitePoint(cmsCIEXYZ* white, cmsHPROFILE profile) const;
    // Null (with an error in the slot) for a format word or flag the tables do not list.
    cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                     cmsUInt32Number outputFormat, int intent, cmsUInt32Number flags) const;
    void cmsDoTransform(cmsHTRANSFORM transform, const void* input, void* output, unsigned int count) const;
    void cmsDeleteTransform(cmsHTRANSFORM transform) const;
    bool cmsCloseProfile(cmsHPROFILE profile) const;

    // The built-in profiles, made in memory: sRGB, the XYZ identity (media white D50) and the
    // Lab identity (version 4, D50).
    cmsHPROFILE cmsCreate_sRGBProfile() const;
    cmsHPROFILE cmsCreateXYZProfile() const;
    cmsHPROFILE cmsCreateLabProfile() const;

    // The first error lcms2 reported in this context on this thread since the last call, which
    // clears it; none when nothing was reported.
    std::optional<SignalledError> TakeError() const;
    // Forgets an error recorded on this thread (for a call whose failure the caller reports its
    // own way).
    void ClearError() const { (void)TakeError(); }

    // lcms2's format word and flags for a 1.x word; false when the table does not list it.
    static bool TranslateFormat(cmsUInt32Number format1x, cmsUInt32Number& format2);
    static bool TranslateFlags(cmsUInt32Number flags1x, cmsUInt32Number& flags2);

private:
    cmsContext context_;
};

}  // namespace lcms1
