/*
 * Decodes the 7000 design and separation files, one line per call. ReadImportHeader picks the kind
 * from the extension, checks every size against the file and stores geometry, colours, overview
 * and line positions. PreImportLines then builds the lookup tables and sends the settings to the
 * pattern proxy, and only after that does ImportLine accept calls. A line runs along the height:
 * there are Width lines of Height pixels each. DecodeLine makes no range checks on the file,
 * because the header pass has already proved that the line data lies within it and has sized
 * m_read for the longest line.
 */
#include "PlugIns/Import/ImportKit/ImportFilter7000.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/ImportKinds.h"
#include "PlugIns/Import/ImportKit/detail/BitExpand.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"

namespace importkit {

namespace {

// Keeps later products in range: at most 4 bytes by 1000000 pixels is 4000000 bytes per line,
// which fits 32 bits. The size of the whole image still needs 64.
constexpr int64_t kMaxExtent = 1000000;
constexpr uint32_t kOverviewBytes = 22500;
constexpr uint32_t kWideOverviewBytes = 90000;
constexpr uint32_t kSepRunLengthLimit = 31999;
constexpr double kGraphScale = 16.12204724409449;  // 4095 / 254

struct KindRow {
    const char* extension;
    CImportFilter7000::Kind kind;
};
constexpr KindRow kKindOfExtension[] = {
    {".grt", CImportFilter7000::kGrt}, {".sep", CImportFilter7000::kSep}, {".c24", CImportFilter7000::kC24},
    {".x24", CImportFilter7000::kX24}, {".c08", CImportFilter7000::kC08}, {".c15", CImportFilter7000::kC15},
};

// The comparison is exact, so the name has to be in lower case. Everything after the last dot
// counts: "a.b.sep" gives kSep, while "x.sep\file" gives ".sep\file" and so kNone.
CImportFilter7000::Kind KindOfName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return CImportFilter7000::kNone;
    const std::string extension = name.substr(dot);
    for (const KindRow& row : kKindOfExtension) {
        if (extension == row.extension)
            return row.kind;
    }
    return CImportFilter7000::kNone;
}

BSTR Bstr(const std::string& utf8)
{
    BSTR text = com::BstrFromUtf8(utf8);
    // A null BSTR stands for an empty string in COM, so null is a memory failure only when there
    // was text to convert.
    if (!text && !utf8.empty())
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, "ImportFilter7000", __LINE__);
    return text;
}

// One proxy call with a text, the BSTR freed after it.
template <class Call>
void WithText(IPatternProxy* proxy, const std::string& utf8, Call&& call)
{
    BSTR text = Bstr(utf8);
    const HRESULT hr = call(text);
    // Freed before the result is tested, because ThrowIfFailed may leave the function.
    SysFreeString(text);
    ThrowIfFailed(hr, proxy);
}

bool UsableResolution(double value)
{
    // Separation headers store resolutions as floats, so a damaged file can hold an infinity or a
    // NaN as well as zero or a negative number.
    return std::isfinite(value) && value > 0.0;
}

}  // namespace

// The overview starts at full size and all zero, so GetOverview has a complete buffer to copy even
// before a header has been read.
CImportFilter7000::CImportFilter7000(ImportOwner& owner, std::string lowerFileName, const char* moduleName)
    : CImportFilterBase(owner, std::move(lowerFileName), moduleName), m_overview(kOverviewPixels, 0)
{
}

CImportFilter7000::~CImportFilter7000() = default;

void CImportFilter7000::Raise(int error, int line) const
{
    throw new COmbraException(error, ModuleName(), line);
}

// Must run before the resolutions are used as divisors and before width and height are cast to
// unsigned; both callers do so directly after reading the header.
void CImportFilter7000::CheckGeometry(int64_t width, int64_t height, double resX, double resY) const
{
    if (width < 1 || width > kMaxExtent || height < 1 || height > kMaxExtent)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    // A resolution of 0 or one that is not finite would give an endless or undefined drop.
    if (!UsableResolution(resX) || !UsableResolution(resY))
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
}

// Also bounds ColorsInFile, whose unsigned casts need values that are not negative. Shades must be
// at least 1, and 32 colours of 256 shades add at most 8192 to the first index.
void CImportFilter7000::CheckDefinedColours() const
{
    // The record holds 32 entries; counts the file gives beyond them would read past it.
    if (m_colours.first < 0 || m_colours.count < 0 || m_colours.count > 32 || m_colours.shades < 1 ||
        m_colours.shades > 256)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
}

// The number of colour indices the file can use, which for kC08 also decides the pixel width in
// the file. With no palette, first 200, count 4 and 16 shades give 200 + 64 = 264, hence two bytes
// per pixel. A result of 0 for kC08 means that neither a palette nor defined colours were given.
uint64_t CImportFilter7000::ColorsInFile() const
{
    const uint64_t defined = HasDefinedColours()
                                 ? static_cast<uint64_t>(m_colours.first) +
                                       static_cast<uint64_t>(m_colours.count) * static_cast<uint64_t>(m_colours.shades)
                                 : 0;
    switch (m_kind) {
    case kC08:
        if (m_paletteCount != 0)
            return m_paletteCount;
        return defined;
    case kGrt:
        return HasDefinedColours() ? defined : 256;
    case kC15:
        return 32768;
    case kC24:
    case kX24:
        return 16777216;
    case kSep:
        return 2;
    default:
        return 0;
    }
}

// ---- ReadImportHeader -------------------------------------------------------------------------

HRESULT CImportFilter7000::ReadImportHeader()
{
    // Everything is reset first, so a second call cannot mix an earlier file's state with the new
    // one. Clearing m_boTables makes ImportLine refuse until PreImportLines has run again. The
    // kind and the file length must be set before the readers, which depend on both.
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        m_lab.clear();
        m_boOutputRecord = false;
        m_boRasterRecord = false;
        m_boComment = false;
        m_boTables = false;
        m_flags = 0;
        m_boDefined = false;
        m_paletteCount = 0;
        m_rasterWord = 0;
        m_colours = Image7000ColorRecord{};
        m_comment.fill(0);
        m_palette.fill(0);
        m_sepSizes.clear();
        m_sepStart.clear();
        m_kind = KindOfName(FileName());
        m_fileLength = Archiver().GetLength();
        if (m_kind == kSep)
            ReadSepHeader();
        else if (m_kind != kNone)
            ReadDesignHeader();
        else
            Raise(kErrorUnknownKind, __LINE__);
    });
}

// Separation lines differ in length, so a table of 16-bit sizes follows the 256-byte header, one
// for each line. The method turns that table into absolute start positions and proves all of them
// to be within the file.
void CImportFilter7000::ReadSepHeader()
{
    RecordReader header(Archiver(), 0, 256, ModuleName());
    ReadImage7000SepHeader(header, m_sep);
    m_flags = m_sep.flags;
    CheckGeometry(m_sep.width, m_sep.height, m_sep.resX, m_sep.resY);
    const auto width = static_cast<uint32_t>(m_sep.width);
    const auto height = static_cast<uint32_t>(m_sep.height);
    RecordReader table(Archiver(), 256, uint64_t{2} * width, ModuleName());
    m_sepSizes.resize(width);
    table.U16Array(0, m_sepSizes.data(), width);
    // Each size must fit its line form: a bit map covers the line (or is empty), a run-length
    // line stays within what the writer produces.
    const bool runLength = (m_flags & 1) != 0;
    // One bit per pixel, rounded up to whole bytes: a height of 1001 needs (1001 + 7) / 8 = 126.
    const uint32_t bitmapBytes = (height + 7) / 8;
    // Needs 64 bits: 1000000 lines of up to 65535 bytes exceed 32.
    uint64_t sum = 0;
    uint32_t longest = 0;
    m_sepStart.resize(width);
    if (m_sep.lineOffset < 0)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t n = m_sepSizes[x];
        if (runLength ? n > kSepRunLengthLimit : (n != 0 && n < bitmapBytes))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        // Lines lie one after another without gaps. With a line offset of 5000 and sizes 10, 0 and
        // 7 the starts are 5000, 5010 and 5010.
        m_sepStart[x] = static_cast<uint64_t>(m_sep.lineOffset) + sum;
        sum += n;
        longest = std::max(longest, n);
    }
    // Testing the sum once covers each line, since every start plus its size stays within this
    // range.
    if (!WithinFile(m_sep.lineOffset, sum, m_fileLength))
        RaiseBeyondFile(Archiver(), ModuleName(), __LINE__);
    if (m_flags & 0x10) {
        RecordReader comment(Archiver(), m_sep.commentOffset, 1024, ModuleName());
        comment.Bytes(0, m_comment.data(), 1024);
        m_boComment = true;
    }
    ReadOverview();
    // Sized for the longest line so that DecodeLine can load any of them. It may be empty when all
    // lines are, as an empty line is never loaded.
    m_read.assign(longest, 0);
    // The drop is stored in pixels and handed on in millimetres: 25 pixels at 10 per mm give 2.5.
    SetGeometry(m_sep.width, m_sep.height, m_sep.drop / static_cast<double>(m_sep.resY), m_sep.resX, m_sep.resY);
}

// Reads the header and then the optional records its flags announce. The order matters: the
// overview needs the flags, and the line width of a kC08 file needs the colour record, so the size
// of the image data can only be checked at the end.
void CImportFilter7000::ReadDesignHeader()
{
    Image7000Header h;
    {
        RecordReader first(Archiver(), 0, 100, ModuleName());
        // The flags lie at byte 30, inside the 100 bytes both layouts share, so they can be read
        // before the header's length is known.
        const bool layout = (first.U16(30) & 1) != 0;
        if (layout) {
            RecordReader whole(Archiver(), 0, 256, ModuleName());
            ReadImage7000Header(whole, true, h);
        } else {
            // An older file: a 100-byte header without extension lengths or records.
            ReadImage7000Header(first, false, h);
        }
    }
    m_flags = h.flags;
    m_boDefined = (m_flags & 2) != 0;
    m_paletteCount = h.paletteCount;
    m_rasterWord = h.rasterWord;
    const bool layout = (m_flags & 1) != 0;
    // The file stores pixels per metre and the rest of the class uses pixels per mm: 10000 becomes
    // 10.
    const double resX = h.resX * 0.001;
    const double resY = h.resY * 0.001;
    CheckGeometry(h.width, h.height, resX, resY);
    SetGeometry(h.width, h.height, h.drop / resY, resX, resY);
    // The extension lengths push the line data back; in the short layout they are 0. Widening the
    // first term makes the whole sum 64-bit, so large file values cannot overflow.
    m_lineOffset = int64_t{h.lineOffset} + h.extension[0] + h.extension[1] + h.extension[2];
    if (m_lineOffset < 0)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);

    ReadOverview();
    if (layout && (m_flags & 3) == 3) {
        RecordReader record(Archiver(), int64_t{h.colourBase} + 2076, Image7000ColorRecord::kBytes, ModuleName());
        ReadImage7000ColorRecord(record, m_colours);
        CheckDefinedColours();
        // Replaced only after the check, so the value from the file is still validated. From here
        // on ColorsInFile works with 125 shades: first 0 and count 2 give 250.
        if (m_kind == kGrt)
            m_colours.shades = 125;
        if (m_flags & 8) {
            RecordReader count(Archiver(), h.labOffset, 4, ModuleName());
            uint8_t n = 0;
            // The entry count is the second byte of a 4-byte prefix, so a table holds at most 255
            // entries, or 6120 bytes. The entries start right after the prefix.
            count.Bytes(1, &n, 1);
            if (n != 0) {
                RecordReader entries(Archiver(), int64_t{h.labOffset} + 4, uint64_t{24} * n, ModuleName());
                m_lab.resize(n);
                for (uint32_t i = 0; i < n; ++i)
                    ReadImage7000LabEntry(entries, 24 * i, m_lab[i]);
            }
        }
    }
    ReadLabColorTable();
    if (layout && !IsColourKind() && m_rasterWord == 2) {
        RecordReader raster(Archiver(), h.rasterOffset, 256, ModuleName());
        ReadImage7000RasterRecord(raster, m_raster);
        m_boRasterRecord = true;
    }
    if (layout && !IsColourKind() && (m_flags & 4)) {
        RecordReader output(Archiver(), h.outputOffset, 256, ModuleName());
        // An output record has the same layout as a separation header, so it shares m_sep and one
        // routine can send either. Width, height and drop of the design itself have already been
        // set from h and are not affected.
        ReadImage7000SepHeader(output, m_sep);
        m_boOutputRecord = true;
        // The output drop is divided by the record's vertical resolution.
        if ((m_sep.device != 0 || m_sep.plotterPresent != 0) && !UsableResolution(m_sep.resY))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    }
    if (m_kind == kC08 || m_kind == kGrt) {
        const uint32_t s = kOverviewBytes;
        // The comment block follows the header, the overview and the 768-byte palette: 256 + 22500
        // + 768 is 1024 + 22500, and for the short header 100 + 22500 + 768 is 22500 + 868.
        RecordReader comment(Archiver(), layout ? 1024 + s : s + 868, 1024, ModuleName());
        comment.Bytes(0, m_comment.data(), 1024);
        m_boComment = true;
    }
    switch (m_kind) {
    case kGrt:
        m_lineBytes = 1;
        break;
    case kC08:
        m_lineBytes = ColorsInFile() <= 256 ? 1 : 2;
        break;
    case kC15:
        m_lineBytes = 2;
        break;
    default:
        m_lineBytes = 4;
        break;
    }
    // Cannot overflow, because CheckGeometry has limited the height.
    m_lineBytes *= static_cast<uint32_t>(h.height);
    // All lines have the same length here, so one test of the whole block covers each later seek
    // in DecodeLine.
    if (!WithinFile(m_lineOffset, uint64_t{m_lineBytes} * static_cast<uint64_t>(h.width), m_fileLength))
        RaiseBeyondFile(Archiver(), ModuleName(), __LINE__);
    m_read.assign(m_lineBytes, 0);
}

void CImportFilter7000::ReadLabColorTable()
{
    // The table is read with the colour record (it needs the header's offset); a count of 0
    // is no table.
}

// Relies on m_kind and m_flags, and for kSep on m_sep, being set already. In a separation file bit
// 2 of the flags says that an overview exists; in a design file the same bit announces defined
// colours, and the overview is always expected directly after the header.
void CImportFilter7000::ReadOverview()
{
    std::fill(m_overview.begin(), m_overview.end(), 0u);
    std::vector<uint8_t> source;
    int bytesPerPixel = 1;
    if (m_kind == kSep) {
        if (m_flags & 2) {
            RecordReader view(Archiver(), m_sep.overviewOffset, kOverviewBytes, ModuleName());
            source.resize(kOverviewBytes);
            view.Bytes(0, source.data(), kOverviewBytes);
        }
    } else {
        const bool layout = (m_flags & 1) != 0;
        const uint32_t at = layout ? 256 : 100;
        const bool wide = m_kind == kC24 || m_kind == kX24;
        const uint32_t s = wide ? kWideOverviewBytes : kOverviewBytes;
        // Four bytes per pixel go with the larger block, since 90000 is 4 x 22500.
        bytesPerPixel = wide ? 4 : 1;
        RecordReader view(Archiver(), at, s, ModuleName());
        source.resize(s);
        view.Bytes(0, source.data(), s);
        if (m_kind == kC08 || m_kind == kGrt) {
            // The palette has to be loaded before the overview is converted, because kC08 overview
            // bytes are indices into it.
            RecordReader palette(Archiver(), at + s, 768, ModuleName());
            palette.Bytes(0, m_palette.data(), 768);
        }
    }
    // With no source the overview keeps the zeros filled in above.
    if (!source.empty())
        OverviewFromBytes(source, bytesPerPixel);
    // These kinds carry no palette in the file. Entry 0 becomes white, and for kSep entry 1 black,
    // which FillBaseColor then returns for indices 0 and 1.
    if (m_kind != kC08 && m_kind != kGrt) {
        m_palette[0] = m_palette[1] = m_palette[2] = 255;
        if (m_kind == kSep)
            m_palette[3] = m_palette[4] = m_palette[5] = 0;
    }
}

// Converts the stored picture to 0xRRGGBB values and turns it upside down: the first row of the
// source becomes the last row of m_overview.
void CImportFilter7000::OverviewFromBytes(const std::vector<uint8_t>& source, int bytesPerPixel)
{
    for (int r = 0; r < kOverviewSide; ++r) {
        uint32_t* row = m_overview.data() + (kOverviewSide - 1 - r) * kOverviewSide;
        const uint8_t* in = source.data() + static_cast<size_t>(r) * kOverviewSide * bytesPerPixel;
        for (int c = 0; c < kOverviewSide; ++c) {
            if (bytesPerPixel == 4) {
                const uint8_t* p = in + 4 * c;
                row[c] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                continue;
            }
            const uint8_t b = in[c];
            switch (m_kind) {
            case kC08:
                // The palette holds 768 bytes, and the highest index 255 reads bytes 765 to 767,
                // so no byte value can lead outside it.
                row[c] = (uint32_t{m_palette[3 * b]} << 16) | (uint32_t{m_palette[3 * b + 1]} << 8) |
                         m_palette[3 * b + 2];
                break;
            case kSep:
                row[c] = b ? 0xFFFFFFu : 0u;
                break;
            default:
                // Repeats the grey value in all three components: 0x80 becomes 0x808080.
                row[c] = b * 0x010101u;
                break;
            }
        }
    }
}

// ---- the kind table ---------------------------------------------------------------------------

int CImportFilter7000::FileKind() const
{
    // Groups the kinds by how their lines are handled. PreImportLines and ImportLine treat 9999 as
    // a file that cannot be imported.
    switch (m_kind) {
    case kC08:
    case kC15:
    case kC24:
        return 1000;
    case kGrt:
        return 1005;
    case kSep:
        return 1006;
    case kX24:
        return 1001;
    default:
        return 9999;
    }
}

HRESULT CImportFilter7000::GetColorMode(_EColorMode* u_peColorMode)
{
    if (!u_peColorMode)
        return E_POINTER;
    switch (m_kind) {
    case kC08:
        // A palette takes precedence over defined colours. A colour record with first 0 and count
        // 0 defines nothing and still counts as indexed, while first 16 and count 4 gives defined
        // colours.
        if (m_paletteCount != 0)
            *u_peColorMode = ColorMode_IndexColor;
        else if (HasDefinedColours())
            *u_peColorMode = int64_t{m_colours.first} + m_colours.count <= 0 ? ColorMode_IndexColor
                                                                             : ColorMode_DefinedColor;
        else
            *u_peColorMode = ColorMode_None;
        break;
    case kGrt:
        *u_peColorMode = ColorMode_GreyShade;
        break;
    case kC15:
        *u_peColorMode = ColorMode_HighColor;
        break;
    case kC24:
        *u_peColorMode = ColorMode_TrueColor;
        break;
    case kSep:
        *u_peColorMode = ColorMode_BiLevel;
        break;
    case kX24:
        *u_peColorMode = ColorMode_XYZColor;
        break;
    default:
        *u_peColorMode = ColorMode_None;
        break;
    }
    return S_OK;
}

HRESULT CImportFilter7000::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                        _ECompressMode* u_peCompressMode)
{
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    return NumberOnlyBody(__LINE__, [&] {
        switch (m_kind) {
        case kGrt:
            *u_peHalftoneMode = HalftoneMode_256;
            break;
        case kSep:
            *u_peHalftoneMode = HalftoneMode_2;
            break;
        case kC08:
        case kC15:
        case kC24:
        case kX24:
            *u_peHalftoneMode = HalftoneMode_0;
            break;
        default:
            // Raised before the compress mode is written, so a file without a known kind leaves
            // both results unset.
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        *u_peCompressMode = CompressMode_Default;
    });
}

// The two kinds that can be combined are those imported as a single screen, where the owner's
// screen offset selects which screen a file fills.
HRESULT CImportFilter7000::SupportCombineFiles(char* u_pboCombine)
{
    if (!u_pboCombine)
        return E_POINTER;
    *u_pboCombine = m_kind == kGrt || m_kind == kSep;
    return S_OK;
}

uint16_t CImportFilter7000::ColorCount() const
{
    return m_kind == kGrt || m_kind == kSep ? 2 : 0;
}

int CImportFilter7000::ShadesOfColor(int) const
{
    return m_kind == kSep ? 2 : 256;
}

// Looks for a colour in a fixed order: the Lab table, then the defined colours, then the fixed
// grey pair or the palette. An index that the chosen source does not cover leaves the colour
// object as it was, except in the Lab table, where it is clamped to the last entry.
void CImportFilter7000::FillBaseColor(int index, IBaseColor* color, int)
{
    if (index < 0)
        return;
    if (!m_lab.empty()) {
        const Image7000LabEntry& entry = m_lab[std::min<size_t>(static_cast<size_t>(index), m_lab.size() - 1)];
        float xyz[3];
        LabToXYZ(entry.lab, xyz);
        ThrowIfFailed(color->SetXYZ(xyz[0], xyz[1], xyz[2]), color);
        return;
    }
    // An index below the palette count belongs to the palette even when the defined colours start
    // lower. With first 16 and no palette, index 18 selects entry 2.
    if (HasDefinedColours() && index >= m_colours.first && index >= m_paletteCount) {
        const int64_t entry = int64_t{index} - m_colours.first;
        if (entry >= m_colours.count)
            return;
        const std::array<int32_t, 6>& e = m_colours.entries[static_cast<size_t>(entry)];
        const float rgb[3] = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])};
        float xyz[3];
        float lch[3];
        RGBToXYZ(rgb, xyz);
        XYZToLch(xyz, lch);
        lch[2] = static_cast<float>(e[4] / 255.0);
        LchToXYZ(lch, xyz);
        ThrowIfFailed(color->SetXYZ(xyz[0], xyz[1], xyz[2]), color);
        return;
    }
    ULONG value = 0;
    if (m_kind == kGrt) {
        // Index 0 is the unprinted ground, white; every other index is black.
        value = index == 0 ? 0xFFFFFFu : 0u;
    } else {
        if (index > 255)
            return;
        const uint8_t* p = m_palette.data() + 3 * index;
        // Here red sits in the low byte, as in a Windows COLORREF, which is the reverse of the
        // order used for overview and line pixels.
        value = (ULONG{p[2]} << 16) | (ULONG{p[1]} << 8) | p[0];
    }
    ThrowIfFailed(color->SetRGBColor(value), color);
}

void CImportFilter7000::GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height)
{
    // The caller gets its own copy from the COM task allocator and frees it with CoTaskMemFree.
    // The results are written only after the allocation has succeeded.
    auto* copy = static_cast<unsigned int*>(CoTaskMemAlloc(kOverviewPixels * sizeof(unsigned int)));
    if (!copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, ModuleName(), __LINE__);
    std::memcpy(copy, m_overview.data(), kOverviewPixels * sizeof(unsigned int));
    *buffer = copy;
    *width = kOverviewSide;
    *height = kOverviewSide;
}

// ---- PreImportLines ---------------------------------------------------------------------------

void CImportFilter7000::FillInversionTable(std::array<uint16_t, 256>& table)
{
    // Maps 0 to 255, 200 to 55 and 255 to 0, so dark and light change places in grey lines.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(255 - i);
}

void CImportFilter7000::BuildPaletteTable()
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = m_palette.data() + 3 * i;
        // Packed as 0xRRGGBB, so DecodeLine can write a pixel with a single lookup.
        m_paletteTable[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
}

HRESULT CImportFilter7000::PreImportLines()
{
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        if (FileKind() == 9999)
            Raise(kErrorUnknownKind, __LINE__);
        // The line tables first: nothing after the first proxy call can fail on the file.
        if (m_kind == kGrt)
            FillInversionTable(m_greyTable);
        // ColorsInFile gives 32768 for kC15 and 16777216 for kC24, so in effect only kC08 files
        // with up to 256 indices get this table.
        if ((m_kind == kC08 || m_kind == kC15 || m_kind == kC24) && ColorsInFile() <= 256)
            BuildPaletteTable();
        // ImportLine tests this flag, which is why it is set only when the tables are complete.
        m_boTables = true;
        PatternSettings();
    });
}

// Sends everything but the line data to the proxy. Screen numbers start at 1, so a file with
// screen offset 2 fills screen 3. Opacity of grey and separation files and the remarks are sent
// only at offset 0, so that files combined later do not replace those of the first.
void CImportFilter7000::PatternSettings()
{
    IPatternProxy* proxy = NeedProxy();
    const int32_t offset = Owner().screenOffset;
    if (m_kind == kGrt || m_kind == kSep) {
        if (offset == 0)
            ThrowIfFailed(proxy->SetPatternOpacity(10, false), proxy);
    } else {
        ThrowIfFailed(proxy->SetPatternOpacity(0, false), proxy);
    }
    ScreensAndColours();
    const auto s = static_cast<unsigned short>(offset + 1);
    const bool sep = m_kind == kSep;
    // Serves both the header of a separation file and the output record of a grey file, since both
    // are held in m_sep. A device other than 0 selects the engraver values, otherwise the plotter
    // values are sent if present; with neither, nothing is sent.
    auto outputSettings = [&] {
        const Image7000SepHeader& o = m_sep;
        if (o.device != 0) {
            ThrowIfFailed(proxy->SetDevice(s, DeviceEngraver), proxy);
            ThrowIfFailed(proxy->SetOutputRepeatsInCircumference(s, static_cast<unsigned int>(o.repeats)), proxy);
            ThrowIfFailed(proxy->SetOutputCircumference(s, o.circumference), proxy);
            ThrowIfFailed(proxy->SetOutputRepeatWidth(s, o.repeatWidth), proxy);
            ThrowIfFailed(proxy->SetOutputRepeatHeight(s, o.repeatHeight), proxy);
            ThrowIfFailed(proxy->SetOutputHRes(s, o.engraverHRes), proxy);
            if (sep)
                ThrowIfFailed(proxy->SetOutputVRes(s, o.resY), proxy);
            ThrowIfFailed(proxy->SetOutputWidth(s, o.engraverWidth), proxy);
            // The height of an engraver's output is the circumference; the record has no separate
            // field for it.
            ThrowIfFailed(proxy->SetOutputHeight(s, o.circumference), proxy);
            ThrowIfFailed(proxy->SetOutputStart(s, o.engraverStart), proxy);
            ThrowIfFailed(proxy->SetOutputSpeed(s, o.engraverSpeed), proxy);
            ThrowIfFailed(proxy->SetOutputFocus(s, o.engraverFocus), proxy);
            ThrowIfFailed(proxy->SetOutputPower(s, o.engraverPower), proxy);
            if (!sep) {
                ThrowIfFailed(proxy->SetOutputPulseLength(s, o.pulseLength), proxy);
                // The divisor was checked when the output record was read. Separation files skip
                // this call because their drop is sent before this lambda runs.
                ThrowIfFailed(proxy->SetOutputDrop(s, o.drop / static_cast<double>(o.resY)), proxy);
            }
            // A mode outside 0 to 5 falls back to 2 so that the cast below yields only values in
            // that range.
            const int mode = o.engraverMode >= 0 && o.engraverMode <= 5 ? o.engraverMode : 2;
            ThrowIfFailed(proxy->SetEngraverOutputMode(s, static_cast<_EngraverMode>(mode)), proxy);
        } else if (o.plotterPresent != 0) {
            ThrowIfFailed(proxy->SetDevice(s, DevicePlotter), proxy);
            ThrowIfFailed(proxy->SetOutputRepeatWidth(s, o.plotterRepeatWidth), proxy);
            ThrowIfFailed(proxy->SetOutputRepeatHeight(s, o.plotterRepeatHeight), proxy);
            ThrowIfFailed(proxy->SetOutputHRes(s, o.plotterHRes), proxy);
            if (sep)
                ThrowIfFailed(proxy->SetOutputVRes(s, o.resY), proxy);
            ThrowIfFailed(proxy->SetOutputWidth(s, o.plotterWidth), proxy);
            ThrowIfFailed(proxy->SetOutputHeight(s, o.plotterHeight), proxy);
            ThrowIfFailed(proxy->SetOutputStart(s, o.plotterStart), proxy);
            ThrowIfFailed(proxy->SetOutputSpeed(s, o.plotterSpeed), proxy);
            ThrowIfFailed(proxy->SetOutputFocus(s, o.plotterFocus), proxy);
            ThrowIfFailed(proxy->SetOutputPower(s, o.plotterPower), proxy);
            ThrowIfFailed(proxy->SetOutputPulseLength(s, o.pulseLength), proxy);
            if (!sep)
                ThrowIfFailed(proxy->SetOutputDrop(s, o.drop / static_cast<double>(o.resY)), proxy);
            // Plotter modes run from 0 to 3, and others fall back to 0.
            const int mode = o.plotterMode >= 0 && o.plotterMode <= 3 ? o.plotterMode : 0;
            ThrowIfFailed(proxy->SetPlotterOutputMode(s, static_cast<_PlotterMode>(mode)), proxy);
        }
    };
    if (m_kind == kGrt) {
        if (m_boOutputRecord)
            outputSettings();
        // Comes after the output settings on purpose of order: both set the horizontal resolution
        // of the same screen, and the raster record's value is the one sent last.
        if (m_boRasterRecord) {
            const Image7000RasterRecord& r = m_raster;
            const int v = r.level;
            const bool correction = v == -2 || v == -3;
            int mode = 0;
            double level = 0;
            // A negative level selects a raster type from the mode code, with the level fixed at
            // 50. A level from 0 upwards keeps mode 0 and is turned into a reversed percentage: 0
            // gives 100 and 255 gives 0.
            if (v < 0) {
                level = 50;
                switch (r.modeCode) {
                case 0:
                    mode = 1;
                    break;
                case 1:
                case 2:
                    mode = 2;
                    break;
                case 3:
                    mode = 4;
                    break;
                case 4:
                    mode = 5;
                    break;
                case 5:
                    mode = 6;
                    break;
                default:
                    mode = 1;
                    break;
                }
            } else {
                // In integers, truncated: a level of 127 gives 51.
                level = 100 - v * 100 / 255;
            }
            ThrowIfFailed(proxy->SetRasterParameter(s, r.angle, r.size, static_cast<_RasterMode>(mode),
                                                    correction ? RasterCorrRaster : RasterCorrNone, level),
                          proxy);
            ThrowIfFailed(proxy->SetOutputHRes(s, r.hRes), proxy);
            ThrowIfFailed(proxy->SetOutputVRes(s, r.vRes), proxy);
            std::array<unsigned short, 256> graph{};
            for (int i = 0; i < 256; ++i) {
                // Stretches the 101 points over 256 entries and stores them back to front. For i =
                // 128, k is 12800 / 255 = 50, and a point value of 100 is stored in graph[127] as
                // 1612.
                const int k = i * 100 / 255;
                // Points above 4064 would not fit the 16-bit entry: they saturate.
                graph[255 - i] = static_cast<unsigned short>(std::min(r.graph[k] * kGraphScale, 65535.0));
            }
            // Overwrites the entry made from i = 255, the only one that uses point 100.
            graph[0] = 0;
            ThrowIfFailed(proxy->SetRasterGraph(s, graph.data(), 256), proxy);
        }
        ThrowIfFailed(proxy->SetOutputable(true, s), proxy);
    } else if (sep) {
        WithText(proxy, TextOf1252(m_sep.customer, 20), [&](BSTR t) { return proxy->SetCustomer(t); });
        WithText(proxy, TextOf1252(m_sep.date, 20), [&](BSTR t) { return proxy->SetDate(t); });
        WithText(proxy, TextOf1252(m_sep.chartRemarks, 28), [&](BSTR t) { return proxy->SetChartRemarks(t); });
        double angle = 0;
        double size = 0;
        _RasterCorr correction = RasterCorrNone;
        // The current angle, size and correction are fetched and passed straight back, so that the
        // call below changes only the raster type and the level.
        ThrowIfFailed(proxy->GetRasterAngle(s, &angle), proxy);
        ThrowIfFailed(proxy->GetRasterSize(s, &size), proxy);
        ThrowIfFailed(proxy->GetRasterCorr(s, &correction), proxy);
        ThrowIfFailed(proxy->SetRasterParameter(s, angle, size, RST_TYPE_TWOLEVEL, correction, 0), proxy);
        ThrowIfFailed(proxy->SetOutputHRes(s, m_sep.resX), proxy);
        ThrowIfFailed(proxy->SetOutputVRes(s, m_sep.resY), proxy);
        ThrowIfFailed(proxy->SetOutputDrop(s, DropMM()), proxy);
        // Runs after the header's own resolutions have been sent, so the horizontal resolution of
        // an engraver or plotter is the one sent last.
        outputSettings();
        ThrowIfFailed(proxy->SetOutputable(true, s), proxy);
    }
    if (offset == 0)
        ImportComments();
}

std::string CImportFilter7000::CommentText(const std::array<char, 1024>& block)
{
    // '$' or a NUL ends the text and '#' starts a new line: "AB#CD$xy" becomes two lines, AB and
    // CD. At most 1023 characters are taken, so with its terminator the result fits the 1024 bytes
    // that ImportComments passes on.
    std::string text;
    for (size_t i = 0; i < 1023; ++i) {
        const char c = block[i];
        if (c == '$' || c == 0)
            break;
        text += c == '#' ? '\n' : c;
    }
    return text;
}

void CImportFilter7000::ImportComments()
{
    IPatternProxy* proxy = NeedProxy();
    // Without a comment block an empty text is sent, not skipped, so the proxy still receives a
    // value for the remarks.
    const std::string text = m_boComment ? TextOf1252(CommentText(m_comment).c_str(), 1024) : std::string();
    WithText(proxy, text, [&](BSTR t) { return proxy->SetRemarks(t); });
}

// ---- ImportLine -------------------------------------------------------------------------------

short CImportFilter7000::LineBytesPerPixel() const
{
    // Must agree with the pointer types in DecodeLine, which writes bytes for these two kinds and
    // 32-bit values for the others.
    return m_kind == kGrt || m_kind == kSep ? 1 : 4;
}

void CImportFilter7000::CheckLine(ILineData* line, short bytesPerPixel) const
{
    if (!line)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    unsigned int pixels = 0;
    short bytes = 0;
    ThrowIfFailed(line->GetUncompressedSize(&pixels), line);
    ThrowIfFailed(line->GetBytesPerPixel(&bytes), line);
    // A line of another size or pixel width would be written past its end or left half stale.
    if (pixels != static_cast<unsigned int>(Height()) || bytes != bytesPerPixel)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
}

// The line is checked before it is expanded, and the pointer is fetched only after Uncompress. The
// buffer belongs to the line and is not freed here.
void* CImportFilter7000::LineBuffer(ILineData* line, short bytesPerPixel) const
{
    CheckLine(line, bytesPerPixel);
    ThrowIfFailed(line->Uncompress(), line);
    void* buffer = nullptr;
    ThrowIfFailed(line->GetLine(&buffer), line);
    if (!buffer)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    return buffer;
}

HRESULT CImportFilter7000::ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine, unsigned int,
                                      unsigned int, short)
{
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        const int kind = FileKind();
        if (kind != 1000 && kind != 1001 && kind != 1005 && kind != 1006)
            Raise(kErrorUnknownLineKind, __LINE__);
        // The tables are missing until PreImportLines has run after the latest ReadImportHeader.
        if (!m_boTables)
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        // Lines are numbered across the width, from 0 to Width - 1. This bound also protects the
        // lookups in m_sepSizes and m_sepStart.
        if (u_uiLineNr >= static_cast<unsigned int>(Width()))
            Raise(OMBRA_E_INDEX, __LINE__);
        void* pixels = LineBuffer(u_pIResultingLine, LineBytesPerPixel());
        DecodeLine(u_uiLineNr, pixels);
    });
}

// Expects a line number and a buffer that ImportLine has checked, and writes Height pixels from
// the file's own form. Each kind reads its line into m_read first, so the method is not reentrant.
void CImportFilter7000::DecodeLine(unsigned int lineNr, void* pixels)
{
    const auto height = static_cast<uint32_t>(Height());
    if (m_kind == kSep) {
        auto* out = static_cast<uint8_t*>(pixels);
        const uint32_t n = m_sepSizes[lineNr];
        // A size of 0 stands for a line without any set pixel.
        if (n == 0) {
            std::memset(out, 0, height);
            return;
        }
        Archiver().Seek(static_cast<LONGLONG>(m_sepStart[lineNr]), 0);
        Archiver().LoadBuffer(reinterpret_cast<char*>(m_read.data()), n);
        // ReadSepHeader has ensured that a bit map line holds at least (height + 7) / 8 bytes, so
        // the expansion cannot run past what was loaded.
        if ((m_flags & 1) == 0) {
            // Bytes beyond the line's pixels are ignored.
            detail::ExpandBitsMsbFirst(m_read.data(), out, height);
            return;
        }
        uint32_t p = 0;
        for (uint32_t i = 0; i < n && p < height; ++i) {
            const uint8_t run = m_read[i];
            // The high bit of a run byte is the pixel value and the low seven bits are the length:
            // 0x85 sets 5 pixels to 0xFF and 0x03 sets 3 to 0. A run that would pass the end of
            // the line is cut short.
            const uint32_t length = std::min<uint32_t>(run & 0x7F, height - p);
            std::memset(out + p, run & 0x80 ? 0xFF : 0, length);
            p += length;
        }
        return;
    }
    // The product is formed in 64 bits, as offsets in a large image exceed 32.
    Archiver().Seek(static_cast<LONGLONG>(m_lineOffset + int64_t{m_lineBytes} * lineNr), 0);
    Archiver().LoadBuffer(reinterpret_cast<char*>(m_read.data()), m_lineBytes);
    const uint8_t* in = m_read.data();
    if (m_kind == kGrt) {
        auto* out = static_cast<uint8_t*>(pixels);
        for (uint32_t i = 0; i < height; ++i)
            out[i] = static_cast<uint8_t>(m_greyTable[in[i]]);
        return;
    }
    auto* out = static_cast<uint32_t*>(pixels);
    const uint64_t c = ColorsInFile();
    if (m_kind == kX24) {
        for (uint32_t i = 0; i < height; ++i) {
            const uint8_t* p = in + 4 * i;
            // Scales each byte to the range 0 to 100, so 255 becomes 100.
            const float xyz[3] = {p[0] * 100.0f / 255.0f, p[1] * 100.0f / 255.0f, p[2] * 100.0f / 255.0f};
            float rgb[3];
            XYZToRGB(xyz, rgb);
            uint8_t* px = reinterpret_cast<uint8_t*>(out + i);
            for (int k = 0; k < 3; ++k) {
                // Converting a float outside the byte range, or a NaN, to an integer is undefined
                // in C++, so the value is limited first.
                const float v = std::isfinite(rgb[k]) ? std::clamp(rgb[k], 0.0f, 255.0f) : 0.0f;
                // Component 0 goes to byte 2, which on a little-endian machine gives the same
                // 0xRRGGBB order as the palette table.
                px[2 - k] = static_cast<uint8_t>(v);
            }
        }
        return;
    }
    if (m_kind == kC08 && c <= 256) {
        for (uint32_t i = 0; i < height; ++i) {
            uint32_t index = in[i];
            // Indices beyond the last colour take the last one: with 16 colours, 200 becomes 15. A
            // count of 0 or 1 gives no useful limit, and then any byte still fits the 256-entry
            // table.
            if (c >= 2 && index > c - 1)
                index = static_cast<uint32_t>(c - 1);
            out[i] = m_paletteTable[index];
        }
        return;
    }
    if (m_kind == kC08) {
        // A palette file with more than 256 colour indices stores each pixel as a 16-bit index:
        // it stays an index (clamped to the last one), never a 15-bit colour.
        for (uint32_t i = 0; i < height; ++i) {
            uint32_t index = in[2 * i] | (uint32_t{in[2 * i + 1]} << 8);
            // This branch is reached only with more than 256 colours, so c - 1 cannot wrap.
            if (index > c - 1)
                index = static_cast<uint32_t>(c - 1);
            out[i] = index;
        }
        return;
    }
    if (m_kind == kC15) {
        for (uint32_t i = 0; i < height; ++i) {
            const uint32_t w = in[2 * i] | (uint32_t{in[2 * i + 1]} << 8);
            // Spreads three 5-bit fields over three bytes, with the lowest field ending up in the
            // highest byte. Adding 4 to each byte puts it in the middle of its step of 8: 0
            // becomes 0x040404 and 0x7FFF becomes 0xFCFCFC.
            out[i] = ((w & 0x1F) << 19) + (((w >> 10) & 0x1F) << 3) + (((w >> 5) & 0x1F) << 11) + 0x040404;
        }
        return;
    }
    for (uint32_t i = 0; i < height; ++i) {
        uint8_t* px = reinterpret_cast<uint8_t*>(out + i);
        const uint8_t* p = in + 4 * i;
        // Bytes 0 and 2 change places, giving the same component order as the other colour kinds.
        // The fourth byte of the source pixel is not used.
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
    }
}

}  // namespace importkit
