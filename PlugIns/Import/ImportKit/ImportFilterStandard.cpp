/*
 * Turns a picture file into the lines of a pattern in stages that share the colour mode, the
 * geometry and the decoded or opened picture. The header stage chooses a reader by file extension,
 * sets mode and geometry and names the input colour profile; formats other than TIFF and JPEG are
 * already decoded there. PreImportLines decodes or opens the rest and then sets up the pattern,
 * after which ImportLine fills one caller-owned line per call from a TIFF row or a bitmap column.
 * The geometry's width counts lines and its height counts the pixels in one line, whichever way
 * the picture lies. PostImportLines closes the TIFF file, so row-wise lines can be read only
 * before it.
 */
#include "PlugIns/Import/ImportKit/ImportFilterStandard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "PlugIns/Import/ImportKit/ImportKinds.h"
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"
#include "PlugIns/Import/ImportKit/detail/TiffPixels.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"
#include "platform/win32/Path.h"

namespace importkit {

namespace {

constexpr DWORD kFormatBgra = 0x40499;  // B, G, R, fourth byte: the line's own order
constexpr DWORD kFormatLab = 0xA0019;   // L, a, b bytes
// Resolutions are kept in pixels per millimetre, so dots per inch are multiplied by 1/25.4: 300
// dpi becomes about 11.81.
constexpr double kPerInch = 0.03937008;
constexpr double kJpegPerInch = 0.03937007874015748;
constexpr double kJpegNoResolution = 2.834645669291339;
// In pixels per millimetre as well, which equals 254 dpi.
constexpr double kBuiltInImportResolution = 10.0;
constexpr const char* kBuiltInDataDir = "C:\\";
constexpr int kPcxHeaderBytes = 128;

// Keeps a resolution taken from a file within 0.1 to 100 pixels per millimetre. A stored 0 becomes
// 0.1, so the geometry does not receive a zero resolution.
double Limited(double resolution)
{
    return std::clamp(resolution, 0.1, 100.0);
}

// The result of the call is not checked here. A store that could not be had shows up as a null
// pointer, which callers must test before use.
CComPtr<IGeneralSettings> SettingsStore()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    return settings;
}

// Takes over the string: it is freed here, so the caller must not use or free it afterwards.
std::string TextOf(BSTR text)
{
    std::string utf8 = com::BstrToUtf8(text);
    SysFreeString(text);
    return utf8;
}

}  // namespace

// The built-in directory is set before anything can fail, and the store's directory is read before
// the transform is created. A failing transform therefore still leaves the configured directory in
// place.
CImportFilterStandard::CImportFilterStandard(ImportOwner& owner, std::string lowerFileName)
    : CImportFilterBase(owner, std::move(lowerFileName))
{
    m_dataDir = kBuiltInDataDir;
    // A failure here leaves the filter usable: without a transform no colour is converted.
    FilterBody(__LINE__, [&] {
        CComPtr<IGeneralSettings> settings = SettingsStore();
        if (!settings) {
            // Without a store the built-in values hold, and no monitor profile means no transform.
            DllLogMsg(0x1000, __FILE__, __LINE__, "Error: no settings store; the built-in import values are used.");
            return;
        }
        m_boHaveSettings = true;
        BSTR directory = nullptr;
        ThrowIfFailed(settings->GetDataDir(&directory), settings);
        m_dataDir = TextOf(directory);
        ThrowIfFailedChecked(CoCreateInstance(CLSID_ColorTransform, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                              IID_IColorTransform, reinterpret_cast<void**>(&m_pTransform)),
                             m_pTransform);
        // Both calls report into one result, so the string is freed on a single path before any
        // failure is thrown.
        BSTR monitor = nullptr;
        HRESULT hr = settings->GetMonitorProfileString(&monitor);
        if (SUCCEEDED(hr))
            hr = m_pTransform->SetOutputProfile(monitor);
        SysFreeString(monitor);
        if (FAILED(hr)) {
            // The member is emptied because a null transform is what the conversion methods take
            // as "do not convert". The local pointer keeps the object alive until ThrowIfFailed
            // has used it for the error.
            CComPtr<IColorTransform> failed = m_pTransform;
            m_pTransform.Release();
            ThrowIfFailed(hr, failed);
        }
    });
}

CImportFilterStandard::~CImportFilterStandard() = default;

// Returns the extension with its dot, such as ".tif", or an empty string for a name without a dot.
// The comparisons in this filter are case-sensitive and expect lower case.
std::string CImportFilterStandard::Extension() const
{
    const size_t dot = FileName().rfind('.');
    return dot == std::string::npos ? std::string() : FileName().substr(dot);
}

// Gives the path in the form the TIFF reader and the picture decoder open. A name that cannot be
// mapped raises an error carrying that name, so callers need not check for an empty path.
std::string CImportFilterStandard::HostPath() const
{
    win32::HostPath host = win32::ToHostPath(FileName());
    if (!host)
        RaiseWithText(0x1040, FileName(), ModuleName(), __LINE__);
    return host.path.string();
}

// Asks the store afresh on each call, so a changed setting counts for the next header read. A
// failed call, zero, a negative number, infinity or NaN all fall back to the built-in value.
double CImportFilterStandard::ImportResolution() const
{
    double resolution = 0.0;
    CComPtr<IGeneralSettings> settings = SettingsStore();
    if (!settings || FAILED(settings->GetImportRes(&resolution)) || !std::isfinite(resolution) || resolution <= 0.0)
        return kBuiltInImportResolution;
    return resolution;
}

// Builds the profile's path from the data directory, adding a backslash only where one is missing:
// "C:\" and "sRGB.icm" give "C:\sRGB.icm". Without a transform there is nothing to set, and the
// call succeeds silently.
void CImportFilterStandard::SetInputProfileFile(const char* name)
{
    if (!m_pTransform)
        return;
    std::string path = m_dataDir;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    BSTR text = com::BstrFromUtf8(path);
    // The result is held back so that the string is freed before a failure is thrown.
    const HRESULT hr = m_pTransform->SetInputProfile(text);
    SysFreeString(text);
    ThrowIfFailed(hr, m_pTransform);
}

// ---- ReadImportHeader -------------------------------------------------------------------------

HRESULT CImportFilterStandard::ReadImportHeader()
{
    return ReadingBody(__LINE__, [&] {
        ThrowIfNotOpen();
        ReadHeader();
    });
}

// Puts mode, flags and bitmap back to their starting values, so a second header read does not
// inherit them from the first. The JPEG reader relies on the true-colour default, and the bitmap
// reader changes it only for grey pictures.
void CImportFilterStandard::ReadHeader()
{
    m_eColorMode = ColorMode_TrueColor;
    m_boLab = false;
    m_boTiffByRows = false;
    m_bitmap.Clear();
    const std::string extension = Extension();
    if (extension == ".tif")
        ReadTiffHeader();
    else if (extension == ".jpg")
        ReadJpegHeader();
    else
        ReadBitmapHeader(extension);
}

void CImportFilterStandard::ReadTiffHeader()
{
    // Without the rotate flag a stored row is already a line and can be read directly from the
    // file. With it, lines run across the rows, so the picture has to be decoded whole first.
    m_boTiffByRows = m_byRotate == 0;
    detail::TiffFile tiff(HostPath(), ModuleName());
    // The copy outlives the local file object, which closes at the end of this method;
    // ImportTiffRow needs it later to interpret the rows.
    m_tiffInfo = tiff.Info();
    const detail::TiffInfo& info = m_tiffInfo;
    double x = info.xResolution;
    double y = info.yResolution;
    bool resolved = true;
    // The TIFF unit says what the numbers count: 2 is inches and 3 is centimetres. 300 per inch
    // gives about 11.81 and 118 per centimetre gives 11.8 pixels per millimetre.
    switch (info.resolutionUnit) {
    case 2:
        x *= kPerInch;
        y *= kPerInch;
        break;
    case 3:
        x *= 0.1;
        y *= 0.1;
        break;
    case 1:
        x *= 72.0;
        y *= 72.0;
        break;
    default:
        resolved = false;
        break;
    }
    if (!resolved) {
        x = ImportResolution();
        y = x;
    }
    // Width and height change places together with their resolutions. A picture 200 wide and 100
    // high gives 200 lines of 100 pixels when turned, and 100 lines of 200 pixels when read by
    // rows.
    if (m_byRotate)
        SetGeometry(static_cast<int>(info.width), static_cast<int>(info.height), 0.0, Limited(x), Limited(y));
    else
        SetGeometry(static_cast<int>(info.height), static_cast<int>(info.width), 0.0, Limited(y), Limited(x));

    m_boLab = info.photometric == 8;
    // The mode chosen here decides the pixel size of all later line buffers: grey and bilevel
    // lines take one byte per pixel, everything else four.
    switch (info.photometric) {
    case 0:
    case 1:
        m_eColorMode = info.bitsPerSample == 1 ? ColorMode_BiLevel : ColorMode_GreyShade;
        break;
    case 2:
        m_eColorMode = ColorMode_TrueColor;
        break;
    case 3:
        m_eColorMode = ColorMode_IndexColor;
        m_palette = detail::PaletteOf(info);
        break;
    case 5:
        m_eColorMode = ColorMode_DefinedColor;
        break;
    case 8:
        m_eColorMode = ColorMode_LABColor;
        break;
    default:
        // An unlisted photometric value does not refuse the file at this point. The mode counts as
        // colour in the line code, so such lines are expected with four bytes per pixel.
        m_eColorMode = ColorMode_None;
        break;
    }
    // A profile embedded in the file takes precedence over the default ones. If there is no
    // transform it is ignored, just as the defaults are.
    if (!info.iccProfile.empty()) {
        if (m_pTransform) {
            ThrowIfFailed(m_pTransform->SetInputProfileData(info.iccProfile.data(),
                                                            static_cast<DWORD>(info.iccProfile.size())),
                          m_pTransform);
        }
    } else {
        SetInputProfileFile(m_boLab ? "tifflab8spac.icm" : "sRGB.icm");
    }
}

// Reads only size and density; the pixels are decoded in PreImportLines. The size is checked
// before it is narrowed to int for the geometry.
void CImportFilterStandard::ReadJpegHeader()
{
    const detail::KitPictureInfo header = detail::ReadKitPictureInfo(FileName(), ".jpg", ModuleName());
    if (header.width < 1 || header.height < 1 || header.width > detail::kMaxPictureExtent ||
        header.height > detail::kMaxPictureExtent)
        RaiseWithText(OMBRA_E_EXCEPTION, "Error decoding jpg: the picture size is out of range", ModuleName(),
                      __LINE__);
    // The kit gives the density in dots per inch (dots per cm converted), 0 without a unit.
    double x = kJpegNoResolution;
    double y = kJpegNoResolution;
    // Both densities must be present. If only one is given, it is dropped and the configured
    // resolution serves both directions, so the pixels count as square.
    if (header.xDpi > 0 && header.yDpi > 0) {
        x = header.xDpi * kJpegPerInch;
        y = header.yDpi * kJpegPerInch;
    } else {
        x = ImportResolution();
        y = x;
    }
    SetGeometry(static_cast<int>(header.width), static_cast<int>(header.height), 0.0, Limited(x), Limited(y));
    SetInputProfileFile("sRGB.icm");
}

// Decodes the whole picture at once, because its size is taken from the finished bitmap.
// PreImportLines therefore has no decoding left to do for these formats, and a broken file is
// refused while the header is read.
void CImportFilterStandard::ReadBitmapHeader(const std::string& extension)
{
    if (extension == ".pcx") {
        // The header is checked before any decoder sees the file.
        char header[kPcxHeaderBytes] = {};
        Archiver().Seek(0, 0);
        Archiver().LoadBuffer(header, kPcxHeaderBytes);
        // A PCX file starts with the byte 10; anything else is refused.
        if (header[0] != 10)
            RaiseWithText(OMBRA_E_EXCEPTION, "Error decoding pcx: Not a PCX file.", ModuleName(), __LINE__);
    }
    // The resolution comes from the settings for all these formats, whatever the file itself may
    // state.
    const double resolution = ImportResolution();
    if (detail::DecodeKitPicture(FileName(), HostPath(), extension, m_bitmap, ModuleName()) ==
        detail::PictureKind::Grey)
        m_eColorMode = ColorMode_GreyShade;
    SetGeometry(static_cast<int>(m_bitmap.Width()), static_cast<int>(m_bitmap.Height()), 0.0, resolution,
                resolution);
    SetInputProfileFile("sRGB.icm");
}

// ---- PreImportLines and PostImportLines ------------------------------------------------------

HRESULT CImportFilterStandard::PreImportLines()
{
    return FilterBody(__LINE__, [&] {
        ThrowIfNotOpen();
        // Everything that can refuse the picture runs before the first call on the proxy, so a
        // picture that fails leaves the target pattern untouched.
        const std::string extension = Extension();
        if (extension == ".tif") {
            // Lets go of a file left open by an earlier run before the picture is opened or
            // decoded again.
            m_pTiff.reset();
            if (m_byRotate)
                DecodeTurnedTiff();
            else
                m_pTiff = std::make_unique<detail::TiffFile>(HostPath(), ModuleName());
        } else if (extension == ".jpg") {
            // The kind of picture returned is not used: the colour mode stays as the header stage
            // set it, so a JPEG is handled as colour even when it is grey.
            detail::DecodeKitPicture(FileName(), HostPath(), ".jpg", m_bitmap, ModuleName());
        }
        IPatternProxy* proxy = NeedProxy();
        ThrowIfFailed(proxy->SetPatternOpacity(IsGreyOrBilevel() ? 10 : 0, 0), proxy);
        ScreensAndColours();
    });
}

void CImportFilterStandard::DecodeTurnedTiff()
{
    // With the bitmap cleared its width is 0, which is the state ImportLine tests for, so later
    // line calls are refused instead of delivering a half-filled picture.
    try {
        DecodeTurnedTiffRows();
    } catch (...) {
        m_bitmap.Clear();  // nothing of a picture that failed stays readable
        throw;
    }
}

void CImportFilterStandard::DecodeTurnedTiffRows()
{
    detail::TiffFile tiff(HostPath(), ModuleName());
    const detail::TiffInfo& info = tiff.Info();
    // Indices, grey values and bilevel ink fit in one byte; other modes need packed 32-bit pixels.
    // Only the matching one of the two row buffers below gets memory.
    const bool eightBits = m_eColorMode == ColorMode_IndexColor || IsGreyOrBilevel();
    m_bitmap.Create(info.width, info.height, eightBits ? 8 : 32, "tif", ModuleName());
    if (m_eColorMode == ColorMode_IndexColor)
        m_bitmap.SetPalette(m_palette);
    const uint32_t block = detail::KitBitmap::kRowBlock;
    std::vector<uint8_t> rows8(eightBits ? size_t{info.width} * block : 0);
    std::vector<uint32_t> rows32(eightBits ? 0 : size_t{info.width} * block);
    if (m_eColorMode == ColorMode_GreyShade && info.bitsPerSample == 8 && info.samplesPerPixel == 1) {
        // 8-bit grey rows go into the bitmap as they are, turned to luminance on the way.
        const auto flip = static_cast<uint8_t>(info.photometric == 1 ? 0x00 : 0xFF);
        for (uint32_t y = 0; y < info.height; ++y)
            m_bitmap.PutRows8(y, 1, tiff.Row(y), flip);
        return;
    }
    // Rows are gathered and handed over in blocks, and the last block may be shorter. If a block
    // held 16 rows, a picture of 40 rows would go in as 16, 16 and 8.
    for (uint32_t first = 0; first < info.height; first += block) {
        const uint32_t count = std::min(block, info.height - first);
        for (uint32_t r = 0; r < count; ++r) {
            const uint8_t* row = tiff.Row(first + r);
            if (m_eColorMode == ColorMode_IndexColor) {
                detail::IndexOfRow(row, info, rows8.data() + size_t{r} * info.width, info.width);
            } else if (eightBits) {
                // The bitmap holds luminance (ink turned over), or the ink itself, non-zero for
                // black, in a bilevel picture.
                detail::InkOfRow(row, info, rows8.data() + size_t{r} * info.width, info.width,
                                 m_eColorMode != ColorMode_BiLevel);
            } else {
                // Colours enter the bitmap unconverted; the profile conversion is done line by
                // line in ImportBitmapColumn.
                detail::ColourOfRow(row, info, m_palette, rows32.data() + size_t{r} * info.width, info.width);
            }
        }
        if (eightBits)
            m_bitmap.PutRows8(first, count, rows8.data());
        else
            m_bitmap.PutRows32(first, count, rows32.data());
    }
}

HRESULT CImportFilterStandard::PostImportLines()
{
    // Only the TIFF file is released. A decoded bitmap stays in memory until the next header read
    // clears it or a decoder replaces it.
    return FilterBody(__LINE__, [&] { m_pTiff.reset(); });
}

// ---- ImportLine -------------------------------------------------------------------------------

HRESULT CImportFilterStandard::ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine, unsigned int,
                                          unsigned int, short)
{
    return FilterBody(__LINE__, [&] {
        try {
            ThrowIfNotOpen();
            // The checks run from the caller's arguments to the filter's own state, and all of
            // them come before the line object is touched.
            if (!u_pIResultingLine)
                throw new COmbraException(OMBRA_E_NULLPOINTER, ModuleName(), __LINE__);
            // Lines beyond the picture are refused rather than read past its end.
            if (u_uiLineNr >= static_cast<unsigned int>(Width()))
                throw new COmbraException(OMBRA_E_INDEX, ModuleName(), __LINE__);
            // In row mode the file is open only after PreImportLines has succeeded.
            if (m_boTiffByRows && !m_pTiff)
                throw new COmbraException(OMBRA_E_EXCEPTION, ModuleName(), __LINE__);
            // A width of 0 means that no picture has been decoded yet, or that decoding failed.
            if (!m_boTiffByRows && m_bitmap.Width() == 0)
                throw new COmbraException(OMBRA_E_EXCEPTION, ModuleName(), __LINE__);
            void* pixels = LineBuffer(u_pIResultingLine);
            if (m_boTiffByRows)
                ImportTiffRow(u_uiLineNr, pixels);
            else
                ImportBitmapColumn(u_uiLineNr, pixels);
        } catch (...) {
            // Any failure closes the archiver, even a mere line number out of range, so a bad call
            // affects more than its own line.
            if (Archiver().IsOpen())
                Archiver().Close();
            throw;
        }
    });
}

// Returns the line's own buffer for the caller to fill. The line is uncompressed first, since the
// size and the pointer asked for afterwards are those of its uncompressed form.
void* CImportFilterStandard::LineBuffer(ILineData* line)
{
    ThrowIfFailed(line->Uncompress(), line);
    unsigned int pixels = 0;
    short bytes = 0;
    ThrowIfFailed(line->GetUncompressedSize(&pixels), line);
    ThrowIfFailed(line->GetBytesPerPixel(&bytes), line);
    // The line must hold exactly one pixel per row of the picture, of the mode's width; anything
    // else would write past its buffer or leave part of it stale.
    const short wanted = IsGreyOrBilevel() ? 1 : 4;
    if (pixels != static_cast<unsigned int>(Height()) || bytes != wanted)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
    void* buffer = nullptr;
    ThrowIfFailed(line->GetLine(&buffer), line);
    if (!buffer)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
    return buffer;
}

void CImportFilterStandard::ImportTiffRow(unsigned int x, void* pixels)
{
    const uint8_t* row = m_pTiff->Row(x);
    const auto count = static_cast<uint32_t>(Height());
    if (IsGreyOrBilevel()) {
        // The last argument turns ink into luminance, so the invert flag is dealt with during
        // unpacking and needs no second pass.
        detail::InkOfRow(row, m_tiffInfo, static_cast<uint8_t*>(pixels), count, m_byInvert != 0);
        return;
    }
    auto* line = static_cast<uint32_t*>(pixels);
    if (m_boLab) {
        m_scratch.resize(size_t{count} * 3);
        // Lab pixels arrive packed as L, a, b from the high byte down, while the transform wants
        // three separate bytes per pixel. 0x508090 is split into 0x50, 0x80 and 0x90.
        std::vector<uint32_t> packed(count);
        detail::ColourOfRow(row, m_tiffInfo, m_palette, packed.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            m_scratch[size_t{i} * 3] = static_cast<uint8_t>(packed[i] >> 16);
            m_scratch[size_t{i} * 3 + 1] = static_cast<uint8_t>(packed[i] >> 8);
            m_scratch[size_t{i} * 3 + 2] = static_cast<uint8_t>(packed[i]);
        }
        ConvertLab(m_scratch.data(), line, count);
    } else {
        detail::ColourOfRow(row, m_tiffInfo, m_palette, line, count);
        ConvertInPlace(line, count);
    }
    // Inversion comes last, because it works on the converted pixel and would otherwise feed
    // altered values to the profile.
    if (m_byInvert)
        InvertColour(line, count);
}

void CImportFilterStandard::ImportBitmapColumn(unsigned int x, void* pixels)
{
    const auto n = static_cast<uint32_t>(Height());
    const bool invert = m_byInvert != 0;
    if (m_bitmap.BitsPerPixel() == 8 && IsGreyOrBilevel()) {
        const uint8_t* column = m_bitmap.Line8(x);
        auto* line = static_cast<uint8_t*>(pixels);
        if (m_eColorMode == ColorMode_BiLevel) {
            // Comparing the two truth values works as an exclusive or: a non-zero pixel gives 0xFF
            // normally and 0x00 with invert, and a zero pixel the reverse.
            for (uint32_t j = 0; j < n; ++j)
                line[j] = (column[j] != 0) != invert ? 0xFF : 0x00;
        } else if (m_bitmap.HasPalette()) {
            const auto& palette = m_bitmap.Palette();
            for (uint32_t j = 0; j < n; ++j) {
                const auto v = static_cast<uint8_t>(palette[column[j]]);
                line[j] = invert ? static_cast<uint8_t>(255 - v) : v;
            }
        } else {
            // XOR with 0xFF equals 255 minus the value: luminance 200 becomes ink 55. With invert,
            // the luminance 200 passes through unchanged.
            const uint8_t flip = invert ? 0x00 : 0xFF;
            for (uint32_t j = 0; j < n; ++j)
                line[j] = column[j] ^ flip;
        }
        return;
    }
    if (IsGreyOrBilevel()) {
        // A 32-bit picture of a grey mode: the low byte of each pixel.
        const uint32_t* column = m_bitmap.Line32(x);
        auto* line = static_cast<uint8_t*>(pixels);
        for (uint32_t j = 0; j < n; ++j) {
            const auto v = static_cast<uint8_t>(column[j]);
            if (m_eColorMode == ColorMode_BiLevel)
                line[j] = (v != 0) != invert ? 0xFF : 0x00;
            else
                line[j] = invert ? v : static_cast<uint8_t>(255 - v);
        }
        return;
    }
    auto* line = static_cast<uint32_t*>(pixels);
    if (m_bitmap.BitsPerPixel() == 8) {
        // Indices with their palette.
        const uint8_t* column = m_bitmap.Line8(x);
        const auto& palette = m_bitmap.Palette();
        for (uint32_t j = 0; j < n; ++j)
            line[j] = palette[column[j]];
    } else {
        // Conversion and inversion work in place, so they are done on this copy. The bitmap keeps
        // its original pixels, and the same line can be asked for again with the same result.
        std::memcpy(line, m_bitmap.Line32(x), size_t{n} * 4);
    }
    // Only a turned Lab TIFF gets here, since row-wise files go through ImportTiffRow. The scratch
    // buffer is a member so that its memory is reused from line to line.
    if (m_boLab) {
        m_scratch.resize(size_t{n} * 3);
        for (uint32_t i = 0; i < n; ++i) {
            m_scratch[size_t{i} * 3] = static_cast<uint8_t>(line[i] >> 16);
            m_scratch[size_t{i} * 3 + 1] = static_cast<uint8_t>(line[i] >> 8);
            m_scratch[size_t{i} * 3 + 2] = static_cast<uint8_t>(line[i]);
        }
        ConvertLab(m_scratch.data(), line, n);
    } else {
        ConvertInPlace(line, n);
    }
    if (invert)
        InvertColour(line, n);
}

// Input and output are the same buffer in the same format. Without a transform the pixels keep the
// file's own colour values, which is not treated as an error.
void CImportFilterStandard::ConvertInPlace(uint32_t* pixels, uint32_t count)
{
    if (!m_pTransform || count == 0)
        return;
    // The line's bytes are B, G, R, fourth: converted in that order, so that red goes through
    // the red curves of the monitor profile.
    ThrowIfFailed(m_pTransform->Transform(-1, kFormatBgra, pixels, kFormatBgra, pixels, static_cast<LONG>(count), 0),
                  m_pTransform);
}

void CImportFilterStandard::ConvertLab(const uint8_t* lab, uint32_t* pixels, uint32_t count)
{
    if (!m_pTransform || count == 0) {
        // Without a transform the packed L, a, b stay as the pixel values.
        for (uint32_t i = 0; i < count; ++i)
            pixels[i] = uint32_t{lab[i * 3]} << 16 | uint32_t{lab[i * 3 + 1]} << 8 | lab[i * 3 + 2];
        return;
    }
    // Clears the target first, so that any byte the transform does not write is 0 and not left
    // over from earlier content.
    std::memset(pixels, 0, size_t{count} * 4);
    ThrowIfFailed(m_pTransform->Transform(-1, kFormatLab, lab, kFormatBgra, pixels, static_cast<LONG>(count), 0),
                  m_pTransform);
}

// Uses only the lowest byte of each pixel and returns a grey, not the complement of each
// component. For 0x102030 the low byte 48 gives 207, so the pixel becomes 0xCFCFCF with a fourth
// byte of 0.
void CImportFilterStandard::InvertColour(uint32_t* pixels, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
        pixels[i] = (255 - (pixels[i] & 0xFF)) * 0x010101u;
}

// ---- the colour side --------------------------------------------------------------------------

HRESULT CImportFilterStandard::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                            _ECompressMode* u_peCompressMode)
{
    // Both pointers are checked before either is written, so a refused call leaves the caller's
    // values alone. The answer follows the colour mode and is meaningful only once the header has
    // been read.
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    *u_peHalftoneMode = m_eColorMode == ColorMode_GreyShade  ? HalftoneMode_256
                        : m_eColorMode == ColorMode_BiLevel ? HalftoneMode_2
                                                            : HalftoneMode_0;
    *u_peCompressMode = CompressMode_Default;
    return S_OK;
}

HRESULT CImportFilterStandard::GetColorMode(_EColorMode* u_peColorMode)
{
    if (!u_peColorMode)
        return E_POINTER;
    *u_peColorMode = m_eColorMode;
    return S_OK;
}

HRESULT CImportFilterStandard::SupportCombineFiles(char* u_pboCombine)
{
    // Depends on the file name alone, so it can be answered before the header is read.
    if (!u_pboCombine)
        return E_POINTER;
    *u_pboCombine = SupportsCombine(FileName()) ? 1 : 0;
    return S_OK;
}

// The number follows the colour mode, so it can change when a header is read.
int CImportFilterStandard::FileKind() const
{
    return IsGreyOrBilevel() ? 1006 : 1000;
}

// Index 0 is the white ground, Lab 100, 0, 0 converted to XYZ; every other index is black. The
// colourway makes no difference.
void CImportFilterStandard::FillBaseColor(int index, IBaseColor* color, int)
{
    if (index == 0) {
        const float white[3] = {100.0f, 0.0f, 0.0f};
        float xyz[3] = {};
        LabToXYZ(white, xyz);
        ThrowIfFailed(color->SetXYZ(xyz[0], xyz[1], xyz[2]), color);
    } else {
        ThrowIfFailed(color->SetXYZ(0.0f, 0.0f, 0.0f), color);
    }
}

// Grey and bilevel pictures use two base colours, the white ground and the black ink. Colour
// pictures carry their colours in the pixels and report none.
uint16_t CImportFilterStandard::ColorCount() const
{
    return IsGreyOrBilevel() ? 2 : 0;
}

// The index is ignored, as the shades depend only on the mode: two for bilevel, 256 for everything
// else, colour pictures included.
int CImportFilterStandard::ShadesOfColor(int) const
{
    return m_eColorMode == ColorMode_BiLevel ? 2 : 256;
}

}  // namespace importkit
