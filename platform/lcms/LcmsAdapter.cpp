// The 1.x calls over lcms2; see LcmsAdapter.h.
#include "platform/lcms/LcmsAdapter.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "platform/win32/Path.h"

namespace lcms1 {

namespace {

// The error slot of one thread. The handler runs inside lcms2's C frames, so it must neither throw
// nor allocate: the text goes into a fixed buffer, cut to 1023 characters.
struct ErrorSlot {
    bool set = false;
    cmsContext context = nullptr;
    cmsUInt32Number code = 0;
    char text[1024] = {};
};

thread_local ErrorSlot t_slot;

void RecordError(cmsContext context, cmsUInt32Number code, const char* text) noexcept
{
    ErrorSlot& slot = t_slot;
    if (slot.set && slot.context == context)
        return;  // the first error since the last check is the cause; later ones follow from it
    slot.set = true;
    slot.context = context;
    slot.code = code;
    size_t length = text ? strnlen(text, sizeof slot.text - 1) : 0;
    if (length)
        std::memcpy(slot.text, text, length);
    slot.text[length] = '\0';
}

// 1.x format words and the lcms2 words that mean the same.
struct FormatWord {
    cmsUInt32Number word1x;
    cmsUInt32Number word2;
};
constexpr FormatWord kFormatWords[] = {
    {kFormat3Bytes, CHANNELS_SH(3) | BYTES_SH(1)},
    {kFormat4Bytes, CHANNELS_SH(4) | BYTES_SH(1)},
    {kFormat3Words, CHANNELS_SH(3) | BYTES_SH(2)},
    {0x9001A, TYPE_XYZ_16},  // 0x8000 = 1.0 on every channel
    {0x40019, TYPE_RGB_8},
    {0x40419, TYPE_BGR_8},
    {0x4001A, TYPE_RGB_16},
    {0x40099, TYPE_RGBA_8},
    {0xA0019, TYPE_Lab_8},
    {0xA0419, TYPE_Lab_8 | DOSWAP_SH(1)},  // b, a, L
    // Reversed with one extra byte: the extra byte comes last in memory (B, G, R, extra and
    // b, a, L, extra), where lcms2's plain swap would put it first.
    {0x40499, TYPE_BGRA_8},
    {0xA0499, TYPE_Lab_8 | EXTRA_SH(1) | DOSWAP_SH(1) | SWAPFIRST_SH(1)},
};

// 1.x transform flags and their lcms2 bits.
struct FlagBit {
    cmsUInt32Number flag1x;
    cmsUInt32Number flag2;
};
constexpr FlagBit kFlagBits[] = {
    {kFlagNoPrecalc, cmsFLAGS_NOOPTIMIZE},
};

std::string Hex(cmsUInt32Number value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        unsigned digit = (value >> shift) & 0xF;
        if (digit || started || shift == 0) {
            text += digits[digit];
            started = true;
        }
    }
    return text;
}

// The file name of a Windows path: what follows the last '\' or '/'.
std::string_view FileNameOf(std::string_view path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Adapter::Adapter() : context_(cmsCreateContext(nullptr, this))
{
    if (!context_)
        throw std::bad_alloc();
    cmsSetLogErrorHandlerTHR(context_, RecordError);
}

Adapter::~Adapter()
{
    cmsDeleteContext(context_);
}

bool Adapter::TranslateFormat(cmsUInt32Number format1x, cmsUInt32Number& format2)
{
    for (const FormatWord& word : kFormatWords) {
        if (word.word1x == format1x) {
            format2 = word.word2;
            return true;
        }
    }
    return false;
}

bool Adapter::TranslateFlags(cmsUInt32Number flags1x, cmsUInt32Number& flags2)
{
    cmsUInt32Number result = 0;
    cmsUInt32Number known = 0;
    for (const FlagBit& bit : kFlagBits) {
        known |= bit.flag1x;
        if (flags1x & bit.flag1x)
            result |= bit.flag2;
    }
    if (flags1x & ~known)
        return false;
    flags2 = result;
    return true;
}

cmsHPROFILE Adapter::cmsOpenProfileFromFile(const char* path, const char* access) const
{
    if (!path || !*path || !access || !*access)
        return nullptr;
    std::string_view name = FileNameOf(path);
    if (win32::NamesEqualNoCase(name, "lcmsxyzi.icm"))
        return cmsCreateXYZProfile();
    // "tifflab8spac.icm" is the Lab space of CIELab TIFF pictures, the same identity.
    if (win32::NamesEqualNoCase(name, "lcmslabi.icm") || win32::NamesEqualNoCase(name, "tifflab8spac.icm"))
        return cmsCreateLabProfile();
    // 1.x took fopen modes ("rb"); lcms2 takes only "r" or "w".
    const char* mode = nullptr;
    if (*access == 'r' || *access == 'R')
        mode = "r";
    else if (*access == 'w' || *access == 'W')
        mode = "w";
    if (!mode)
        return nullptr;
    win32::HostPath host = win32::ToHostPath(path);
    if (!host)
        return nullptr;
    return ::cmsOpenProfileFromFileTHR(context_, host.path.c_str(), mode);
}

cmsColorSpaceSignature Adapter::cmsGetColorSpace(cmsHPROFILE profile) const
{
    return ::cmsGetColorSpace(profile);
}

bool Adapter::cmsTakeMediaWhitePoint(cmsCIEXYZ* white, cmsHPROFILE profile) const
{
    if (!white)
        return false;
    *white = *cmsD50_XYZ();
    if (!profile)
        return false;
    if (!cmsIsTag(profile, cmsSigMediaWhitePointTag))
        return true;
    const auto* tag = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    if (!tag)
        return false;
    *white = *tag;
    return true;
}

cmsHTRANSFORM Adapter::cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                          cmsUInt32Number outputFormat, int intent, cmsUInt32Number flags) const
{
    cmsUInt32Number input2 = 0;
    cmsUInt32Number output2 = 0;
    cmsUInt32Number flags2 = 0;
    for (auto [word1x, word2] : {std::pair{inputFormat, &input2}, std::pair{outputFormat, &output2}}) {
        if (!TranslateFormat(word1x, *word2)) {
            RecordError(context_, cmsERROR_UNKNOWN_EXTENSION, ("unknown pixel format " + Hex(word1x)).c_str());
            return nullptr;
        }
    }
    if (!TranslateFlags(flags, flags2)) {
        RecordError(context_, cmsERROR_UNKNOWN_EXTENSION, ("unknown transform flags " + Hex(flags)).c_str());
        return nullptr;
    }
    if (intent < 0) {
        RecordError(context_, cmsERROR_RANGE, "negative rendering intent");
        return nullptr;
    }
    return ::cmsCreateTransformTHR(context_, input, input2, output, output2, static_cast<cmsUInt32Number>(intent),
                                   flags2);
}

void Adapter::cmsDoTransform(cmsHTRANSFORM transform, const void* input, void* output, unsigned int count) const
{
    if (transform)
        ::cmsDoTransform(transform, input, output, count);
}

void Adapter::cmsDeleteTransform(cmsHTRANSFORM transform) const
{
    if (transform)
        ::cmsDeleteTransform(transform);
}

bool Adapter::cmsCloseProfile(cmsHPROFILE profile) const
{
    return profile && ::cmsCloseProfile(profile);
}

cmsHPROFILE Adapter::cmsCreate_sRGBProfile() const
{
    return ::cmsCreate_sRGBProfileTHR(context_);
}

cmsHPROFILE Adapter::cmsCreateXYZProfile() const
{
    return ::cmsCreateXYZProfileTHR(context_);
}

cmsHPROFILE Adapter::cmsCreateLabProfile() const
{
    return ::cmsCreateLab4ProfileTHR(context_, nullptr);
}

std::optional<SignalledError> Adapter::TakeError() const
{
    ErrorSlot& slot = t_slot;
    if (!slot.set || slot.context != context_)
        return std::nullopt;
    slot.set = false;
    return SignalledError{slot.code, slot.text};
}

}  // namespace lcms1
