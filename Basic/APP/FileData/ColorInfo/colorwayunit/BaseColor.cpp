/*
 * Keeps one colour as XYZ values together with a name, a book, a property and an optional
 * spectrum, and reads and writes it as a tagged record. The RGB, Trc and HSV setters convert to
 * XYZ at once and their getters convert back from it, so XYZ is the single stored form. The record
 * has a current and an older layout; a flag in the main ID picks one for the size, the save and
 * the load alike. UpdateMainID therefore has to come before a save or load in the other layout. A
 * spectrum is written directly behind the body, which holds its position, or 0 if there is none.
 */
#include "Basic/APP/FileData/ColorInfo/colorwayunit/BaseColor.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/detail/ColorWords.h"
#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TextManagerItf.h"

namespace {

// Text field widths in characters. A UNICODE field takes two bytes for each, so 20 and 100 bytes;
// the spare area of the older layout is counted in bytes.
constexpr UINT kShortText = 10;
constexpr UINT kLongText = 50;
constexpr UINT kOlderSpare = 75;
constexpr int kOlderZeroWords = 3;

// Throws a pointer to a new exception. The line is passed in so that the error names the place
// that failed and not this helper.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// Reads and drops n bytes.
void Skip(CBinFileArchiver* archive, UINT n)
{
    // Reads in pieces of at most 75 bytes, so a longer gap needs no larger buffer: 200 bytes go as
    // 75, 75 and 50.
    char scratch[kOlderSpare] = {};
    while (n > 0) {
        const UINT part = n < kOlderSpare ? n : kOlderSpare;
        archive->LoadBuffer(scratch, part);
        n -= part;
    }
}

}  // namespace

// Runs a method body as a lambda inside OmbraMethodBody, which supplies the HRESULT. The macro is
// variadic because commas in a body, as in a braced initialiser, would otherwise split it into
// several arguments.
#define BASECOLOR_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] { __VA_ARGS__ })

CBaseColor::CBaseColor() : CTagFileObject(kMainID, kSubID, kVersion) {}

CBaseColor::~CBaseColor() = default;

// ---- IBaseColor --------------------------------------------------------------------------------

HRESULT CBaseColor::GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ)
{
    // The three pointers are checked before the first write, so a call that returns E_POINTER has
    // changed nothing.
    if (!u_pdbX || !u_pdbY || !u_pdbZ)
        return E_POINTER;
    *u_pdbX = m_flX;
    *u_pdbY = m_flY;
    *u_pdbZ = m_flZ;
    return S_OK;
}

HRESULT CBaseColor::GetHSV(float* u_pdbH, float* u_pdbS, float* u_pdbV)
{
    if (!u_pdbH || !u_pdbS || !u_pdbV)
        return E_POINTER;
    // Value is the largest channel and saturation the spread divided by it. Black has v = 0 and
    // would divide by zero, so its saturation is set to 0. A grey has no spread, and its hue stays
    // 0.
    return BASECOLOR_BODY({
        const float xyz[3] = {m_flX, m_flY, m_flZ};
        float rgb[3] = {};
        XYZToRGB(xyz, rgb);
        const float r = rgb[0] / 255.0f, g = rgb[1] / 255.0f, b = rgb[2] / 255.0f;
        const float v = std::fmax(r, std::fmax(g, b));
        const float m = std::fmin(r, std::fmin(g, b));
        const float s = v != 0.0f ? (v - m) / v : 0.0f;
        float h = 0.0f;
        if (s != 0.0f) {
            // Not zero here, because s is not zero. The largest channel picks the sector: hue
            // starts from 0 for red, 2 for green and 4 for blue, in units of 60 degrees.
            const float d = v - m;
            if (v == r)
                h = (g - b) / d;
            else if (v == g)
                h = 2.0f + (b - r) / d;
            else
                h = 4.0f + (r - g) / d;
            h *= 60.0f;
            // Only the red sector can go below zero. With r = 1, g = 0 and b = 0.5 the hue is
            // -0.5, which gives -30 degrees and then 330.
            if (h < 0.0f)
                h += 360.0f;
        }
        *u_pdbH = h;
        *u_pdbS = s;
        *u_pdbV = v;
    });
}

HRESULT CBaseColor::SetHSV(float u_dbH, float u_dbS, float u_dbV)
{
    // NaN is refused before the conversion, so the stored colour stays as it was. The word that
    // comes back has red in its low byte, as in SetRGBColor.
    return BASECOLOR_BODY({
        if (std::isnan(u_dbH) || std::isnan(u_dbS) || std::isnan(u_dbV))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        const ULONG word = colorway::HsvToRgbWord(u_dbH, u_dbS, u_dbV);
        PutMonitorColour(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
    });
}

HRESULT CBaseColor::SetXYZ(float u_flX, float u_flY, float u_flZ)
{
    m_flX = u_flX;
    m_flY = u_flY;
    m_flZ = u_flZ;
    return S_OK;
}

HRESULT CBaseColor::CopyFrom(IBaseColor* u_pIBaseColor)
{
    // Everything is fetched from the source into locals first, so a getter that fails halfway
    // leaves this colour unchanged. Attach takes over the two strings of the key at once, which
    // frees them if GetXYZ then fails. The spectrum and the two flags are not part of the copy.
    return BASECOLOR_BODY({
        if (!u_pIBaseColor)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        _EBaseColorProperties property = BCP_None;
        ThrowIfFailed(u_pIBaseColor->GetProperty(&property), u_pIBaseColor);
        _ColorKey key{};
        ThrowIfFailed(u_pIBaseColor->GetColorKey(&key), u_pIBaseColor);
        COmbraBSTR name, book;
        name.Attach(key.bstrName);
        book.Attach(key.bstrBook);
        float x = 0, y = 0, z = 0;
        ThrowIfFailed(u_pIBaseColor->GetXYZ(&x, &y, &z), u_pIBaseColor);
        m_eProperty = property;
        m_bstrName = std::move(name);
        m_bstrBook = std::move(book);
        m_flX = x;
        m_flY = y;
        m_flZ = z;
    });
}

HRESULT CBaseColor::SetProperty(_EBaseColorProperties u_eProperty)
{
    m_eProperty = u_eProperty;
    return S_OK;
}

HRESULT CBaseColor::GetProperty(_EBaseColorProperties* u_peProperty)
{
    if (!u_peProperty)
        return E_POINTER;
    *u_peProperty = m_eProperty;
    return S_OK;
}

HRESULT CBaseColor::SetColorKey(_ColorKey u_ColorKey)
{
    // Both strings are built before either member is replaced, so a failure on the second one
    // keeps the old name and book together.
    return BASECOLOR_BODY({
        COmbraBSTR name(static_cast<const OLECHAR*>(u_ColorKey.bstrName));
        COmbraBSTR book(static_cast<const OLECHAR*>(u_ColorKey.bstrBook));
        m_bstrName = std::move(name);
        m_bstrBook = std::move(book);
    });
}

HRESULT CBaseColor::GetColorKey(_ColorKey* u_pColorkey)
{
    if (!u_pColorkey)
        return E_POINTER;
    // The caller receives its own copies and has to free them, as CopyFrom does through Attach.
    // The output is filled only once both copies exist.
    return BASECOLOR_BODY({
        COmbraBSTR name, book;
        name.Attach(m_bstrName.Copy());
        book.Attach(m_bstrBook.Copy());
        u_pColorkey->bstrName = name.Detach();
        u_pColorkey->bstrBook = book.Detach();
    });
}

HRESULT CBaseColor::SetRGBColor(ULONG u_ulRGBColor)
{
    // Red is the low byte: 0x00FF8040 means red 0x40, green 0x80 and blue 0xFF. The top byte is
    // ignored.
    return BASECOLOR_BODY(PutMonitorColour(u_ulRGBColor & 0xFF, (u_ulRGBColor >> 8) & 0xFF, (u_ulRGBColor >> 16) & 0xFF););
}

HRESULT CBaseColor::SetTrcColor(uint32_t u_trcColor)
{
    // The byte order is the reverse of SetRGBColor: 0x00FF8040 means red 0xFF, green 0x80 and blue
    // 0x40.
    return BASECOLOR_BODY(PutMonitorColour((u_trcColor >> 16) & 0xFF, (u_trcColor >> 8) & 0xFF, u_trcColor & 0xFF););
}

HRESULT CBaseColor::GetRGBColor(ULONG* u_pulRGB)
{
    if (!u_pulRGB)
        return E_POINTER;
    return BASECOLOR_BODY({
        unsigned char pixel[4] = {};
        MonitorPixel(pixel);
        *u_pulRGB = colorway::RgbWordOfPixel(pixel);
    });
}

HRESULT CBaseColor::GetTrcColor(uint32_t* u_ptrcColor)
{
    if (!u_ptrcColor)
        return E_POINTER;
    return BASECOLOR_BODY({
        unsigned char pixel[4] = {};
        MonitorPixel(pixel);
        *u_ptrcColor = colorway::TrcWordOfPixel(pixel);
    });
}

HRESULT CBaseColor::SetOpenFlag(char u_boOpenFlag)
{
    m_boOpenFlag = u_boOpenFlag != 0;
    return S_OK;
}

HRESULT CBaseColor::GetDeletedColorFlag(char* u_pboDeletedColor)
{
    if (!u_pboDeletedColor)
        return E_POINTER;
    *u_pboDeletedColor = m_boDeleted ? 1 : 0;
    return S_OK;
}

void CBaseColor::PutMonitorColour(unsigned red, unsigned green, unsigned blue)
{
    const float rgb[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
    float xyz[3] = {};
    RGBToXYZ(rgb, xyz);
    m_flX = xyz[0];
    m_flY = xyz[1];
    m_flZ = xyz[2];
}

void CBaseColor::MonitorPixel(unsigned char pixel[4]) const
{
    // Goes through the 16-bit XYZ encoding and the integer form of XYZToRGB, while GetHSV uses the
    // float form.
    unsigned short xyz[3] = {};
    colorway::EncodeXyz16(m_flX, m_flY, m_flZ, xyz);
    XYZToRGB(xyz, pixel);
}

// ---- the record --------------------------------------------------------------------------------

void CBaseColor::WarnTextField()
{
    // The warning goes to the text manager if the hub supplies one, and to the log otherwise.
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts)
        texts->SetWarningDialog(3);
    else
        DllLogMsg(4096, __FILE__, __LINE__, "Warning: a text field of a base colour could not be converted");
}

uint64_t CBaseColor::GetSavedBytes()
{
    // Size of the body without the record header and without the spectrum. The call also stores
    // that size as the record's length.
    const uint64_t bytes = (GetMainID() & kLengthFlag) ? kCurrentBytes : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

uint64_t CBaseColor::GetDeepSavedBytes()
{
    uint64_t bytes = GetSavedBytes();
    // The spectrum is a record of its own, so its header counts here as well as its body.
    if (m_pSpectrum)
        bytes += m_pSpectrum->GetTagLength() + m_pSpectrum->GetDeepSavedBytes();
    return bytes;
}

void CBaseColor::UpdateMainID(int16_t on)
{
    // The spectrum has to change with its owner, since LoadAsTagObj reads it in the layout of this
    // record.
    CTagFileObject::UpdateMainID(on);
    if (m_pSpectrum)
        m_pSpectrum->UpdateMainID(on);
}

void CBaseColor::SaveAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t body = archive->GetPosition();
    // The spectrum follows the body without a gap, so its position is known before anything is
    // written. This holds only while the two save functions write exactly as many bytes as
    // GetSavedBytes reports.
    const uint64_t spectrumPosition = m_pSpectrum ? body + GetSavedBytes() : 0;
    if (GetMainID() & kLengthFlag)
        SaveCurrent(archive, spectrumPosition);
    else
        SaveOlder(archive, spectrumPosition);
    if (m_pSpectrum)
        m_pSpectrum->SaveTagObj(archive);
}

void CBaseColor::SaveCurrent(CBinFileArchiver* archive, uint64_t spectrumPosition)
{
    // The body adds up to 256 bytes: 6 for the colour, 40 for the short texts, 2 for the property,
    // 8 for the position and 200 for the long texts. Book comes before name in both pairs. The
    // short fields serve readers of version 100, the long ones later versions.
    archive->SaveValue(colorway::StoredHundredths(m_flX));
    archive->SaveValue(colorway::StoredHundredths(m_flY));
    archive->SaveValue(colorway::StoredHundredths(m_flZ));
    archive->SaveBSTRAsUNICODE(m_bstrBook, kShortText);
    archive->SaveBSTRAsUNICODE(m_bstrName, kShortText);
    archive->SaveValue(static_cast<uint16_t>(m_eProperty));
    archive->SaveValue(spectrumPosition);
    archive->SaveBSTRAsUNICODE(m_bstrBook, kLongText);
    archive->SaveBSTRAsUNICODE(m_bstrName, kLongText);
}

void CBaseColor::SaveOlder(CBinFileArchiver* archive, uint64_t spectrumPosition)
{
    // The older layout has 32 bits for the position; a file that large has no older form.
    if (spectrumPosition > UINT32_MAX)
        Raise(COREIO_E_WRITE, __LINE__);
    // Shared by both text fields, so one save gives at most one warning.
    bool warned = false;
    archive->SaveValue(colorway::StoredHundredths(m_flX));
    archive->SaveValue(colorway::StoredHundredths(m_flY));
    archive->SaveValue(colorway::StoredHundredths(m_flZ));
    SaveBSTR(archive, m_bstrBook, kShortText, &warned);
    SaveBSTR(archive, m_bstrName, kShortText, &warned);
    archive->SaveValue(static_cast<uint16_t>(m_eProperty));
    const char spare[kOlderSpare] = {};
    // These 75 bytes and the three zero words at the end carry no data, but LoadOlder skips the
    // same amounts, so the sizes must stay in step.
    archive->SaveBuffer(spare, kOlderSpare);
    archive->SaveValue(static_cast<uint32_t>(spectrumPosition));
    for (int i = 0; i < kOlderZeroWords; ++i)
        archive->SaveValue(static_cast<uint32_t>(0));
    if (warned)
        WarnTextField();
}

void CBaseColor::LoadAsTagObj(CBinFileArchiver* archive)
{
    const bool current = (GetMainID() & kLengthFlag) != 0;
    // A body shorter than its layout would read into the next record.
    if (GetLength() < (current ? kCurrentBytes : kOlderBytes))
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    uint64_t spectrumPosition = 0;
    if (current) {
        LoadCurrent(archive, &spectrumPosition);
    } else {
        LoadOlder(archive, &spectrumPosition);
        SetLength(kOlderBytes);
    }
    if (spectrumPosition != 0) {
        m_pSpectrum.reset();
        // The spectrum is loaded into a local and becomes a member only when that has worked. Its
        // layout has to be set before the load, which depends on it.
        auto spectrum = std::make_unique<CSpectrum>();
        spectrum->UpdateMainID(current ? 1 : 0);
        spectrum->LoadTagObjFrom(archive, spectrumPosition);
        m_pSpectrum = std::move(spectrum);
    }
    // Comes last, because LoadCurrent still needs the version found in the record to choose the
    // text fields.
    SetVersion(kVersion);
}

void CBaseColor::LoadCurrent(CBinFileArchiver* archive, uint64_t* spectrumPosition)
{
    int16_t x = 0, y = 0, z = 0;
    uint16_t property = 0;
    archive->LoadValue(x);
    archive->LoadValue(y);
    archive->LoadValue(z);
    COmbraBSTR shortBook, shortName, book, name;
    archive->LoadString_U_AsBSTR(&shortBook, kShortText);
    archive->LoadString_U_AsBSTR(&shortName, kShortText);
    archive->LoadValue(property);
    archive->LoadValue(*spectrumPosition);
    // Version 100 keeps its texts in the short fields. The two long fields are still there, 2 *
    // 100 = 200 bytes, and are read past so that the whole body is consumed.
    if (GetVersion() > 100) {
        archive->LoadString_U_AsBSTR(&book, kLongText);
        archive->LoadString_U_AsBSTR(&name, kLongText);
    } else {
        Skip(archive, 2 * (kLongText + kLongText));
        book = std::move(shortBook);
        name = std::move(shortName);
    }
    // The members change only after the last read, so a read that fails leaves the old colour.
    // Stored values are hundredths: 1234 becomes 12.34, and 16 bits reach from -327.68 to 327.67.
    m_flX = static_cast<float>(x * 0.01);
    m_flY = static_cast<float>(y * 0.01);
    m_flZ = static_cast<float>(z * 0.01);
    m_bstrBook = std::move(book);
    m_bstrName = std::move(name);
    m_eProperty = static_cast<_EBaseColorProperties>(static_cast<int32_t>(property));
}

void CBaseColor::LoadOlder(CBinFileArchiver* archive, uint64_t* spectrumPosition)
{
    int16_t x = 0, y = 0, z = 0;
    uint16_t property = 0;
    uint32_t position = 0;
    bool warned = false;
    archive->LoadValue(x);
    archive->LoadValue(y);
    archive->LoadValue(z);
    COmbraBSTR book, name;
    LoadBSTR(archive, &book, kShortText, &warned);
    LoadBSTR(archive, &name, kShortText, &warned);
    archive->LoadValue(property);
    Skip(archive, kOlderSpare);
    archive->LoadValue(position);
    Skip(archive, kOlderZeroWords * 4);
    // As in LoadCurrent, the members are set after the last read. The 32-bit position is widened
    // for the caller, and 0 still means no spectrum.
    m_flX = static_cast<float>(x * 0.01);
    m_flY = static_cast<float>(y * 0.01);
    m_flZ = static_cast<float>(z * 0.01);
    m_bstrBook = std::move(book);
    m_bstrName = std::move(name);
    m_eProperty = static_cast<_EBaseColorProperties>(static_cast<int32_t>(property));
    *spectrumPosition = position;
    if (warned)
        WarnTextField();
}
