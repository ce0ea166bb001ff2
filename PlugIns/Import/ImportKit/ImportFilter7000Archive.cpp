/*
 * Imports designs from an archive in which all parts sit at fixed offsets, except the line data,
 * which is found through an offset table. ReadImportHeader must run first: it settles the kind
 * from the image record, loads the colour data and turns the table into checked line offsets.
 * PreImportLines then builds the decoder, the colour or grey table, the scratch line and the
 * flipper, all sized from those results. ImportLine seeks to a line's bytes and decodes them,
 * straight into the host's line for separations, by way of the scratch line and the flipper for
 * the other kinds.
 */
#include "PlugIns/Import/ImportKit/ImportFilter7000Archive.h"

#include <algorithm>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraException.h"
#include "platform/com/Activation.h"

namespace importkit {

namespace {

constexpr int64_t kOverviewAt = 256;
constexpr int64_t kPaletteAt = 22756;
constexpr int64_t kColourRecordAt = 26624;
constexpr int64_t kRasterRecordAt = 37888;
constexpr int64_t kCommentAt = 40964;
constexpr int64_t kImageRecordAt = 45836;
constexpr double kOneIn238 = 0.004201680672268907;

}  // namespace

CImportFilter7000Archive::CImportFilter7000Archive(ImportOwner& owner, std::string lowerFileName)
    : CImportFilter7000(owner, std::move(lowerFileName), "ImportFilter7000Archive")
{
}

CImportFilter7000Archive::~CImportFilter7000Archive()
{
    m_pScratch.Release();
    m_pFlipper.Release();
}

_ECompressMode CImportFilter7000Archive::CompressModeOfColor(int) const
{
    return CompressMode_Compressed;
}

HRESULT CImportFilter7000Archive::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                               _ECompressMode* u_peCompressMode)
{
    // Null pointers are answered before the body starts, so no exception is built for them. Inside
    // it, a kind other than the three below, such as kNone before a header has been read, raises
    // and leaves the compress mode unwritten.
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    return NumberOnlyBody(__LINE__, [&] {
        switch (m_kind) {
        case kC08:
            *u_peHalftoneMode = HalftoneMode_0;
            break;
        case kGrt:
            *u_peHalftoneMode = HalftoneMode_256;
            break;
        case kSep:
            *u_peHalftoneMode = HalftoneMode_2;
            break;
        default:
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        *u_peCompressMode = CompressMode_Compressed;
    });
}

// ---- ReadImportHeader -------------------------------------------------------------------------

HRESULT CImportFilter7000Archive::ReadImportHeader()
{
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        // A repeated call must not see state from the last file. With m_boTables cleared,
        // ImportLine refuses until PreImportLines has run again, since the old decoder was set up
        // for the old height and longest line.
        m_lab.clear();
        m_offsets.clear();
        m_boTables = false;
        m_boOutputRecord = false;
        m_boRasterRecord = false;
        m_kind = kNone;
        m_fileLength = Archiver().GetLength();
        {
            RecordReader header(Archiver(), 0, 256, ModuleName());
            ReadImage7000ArchiveHeader(header, m_header);
            RecordReader image(Archiver(), kImageRecordAt, 68, ModuleName());
            ReadImage7000ArchiveImageRecord(image, m_image);
        }
        // Only the low byte selects the kind: 0x0102 counts as 2, grey.
        switch (m_image.kind & 0xFF) {
        case 0:
            m_kind = kC08;
            break;
        case 2:
            m_kind = kGrt;
            break;
        case 3:
            m_kind = kSep;
            break;
        default:
            // An unknown image kind would import an empty design as if it had succeeded.
            Raise(kErrorUnknownKind, __LINE__);
        }
        // The header holds resolutions in thousandths. A stored resY of 10000 becomes 10.0, and a
        // drop of 500 divided by it becomes 50. CheckGeometry has to come before SetGeometry,
        // because the drop is divided by resY there.
        const double resX = m_header.resX * 0.001;
        const double resY = m_header.resY * 0.001;
        CheckGeometry(m_header.width, m_header.height, resX, resY);
        SetGeometry(m_header.width, m_header.height, m_header.drop / resY, resX, resY);
        m_flags = m_header.flags;
        m_boDefined = (m_flags & 2) != 0;
        m_paletteCount = static_cast<uint16_t>(m_header.paletteCount);
        m_rasterWord = m_header.rasterWord;

        // This needs m_kind, which decides how pixels are coloured, and must come before
        // ReadLabColorTable, which takes its first colour from the m_palette filled here.
        ReadOverview();
        {
            RecordReader record(Archiver(), kColourRecordAt, Image7000ColorRecord::kBytes, ModuleName());
            ReadImage7000ColorRecord(record, m_colours);
        }
        if (m_boDefined)
            CheckDefinedColours();
        // For grey designs the count read from the record is replaced, so whatever reads
        // m_colours.shades later gets 125.
        if (m_kind == kGrt)
            m_colours.shades = 125;
        ReadLabColorTable();
        if ((m_kind == kGrt || m_kind == kSep) && m_rasterWord == 2) {
            RecordReader raster(Archiver(), kRasterRecordAt, 256, ModuleName());
            ReadImage7000RasterRecord(raster, m_raster);
            // Set only once the record has been read, so a read that throws leaves the flag false.
            m_boRasterRecord = true;
        }
        {
            RecordReader comment(Archiver(), kCommentAt, 1024, ModuleName());
            comment.Bytes(0, m_comment.data(), 1024);
            m_boComment = true;
        }

        // The line offset table: every entry within the file, none before the one in front of
        // it, and no line longer than any encoder writes; the read buffer fits the longest.
        const auto width = static_cast<uint32_t>(m_header.width);
        const auto height = static_cast<uint32_t>(m_header.height);
        std::vector<int32_t> table(width);
        {
            RecordReader offsets(Archiver(), m_image.tableOffset, uint64_t{4} * width, ModuleName());
            offsets.I32Array(0, table.data(), width);
        }
        // One entry more than there are lines: the extra one is the end of the data, so the size
        // of every line, the last included, is the next offset minus its own.
        m_offsets.resize(size_t{width} + 1);
        for (uint32_t x = 0; x < width; ++x) {
            if (!WithinFile(table[x], 0, m_fileLength))
                RaiseBeyondFile(Archiver(), ModuleName(), __LINE__);
            m_offsets[x] = static_cast<uint64_t>(table[x]);
        }
        // The sum is made in 64 bits so that a large offset plus size cannot wrap before the
        // check. With offsets 1000, 1040 and 1100 and a data size of 150, the end is 1150 and the
        // lines take 40, 60 and 50 bytes.
        const int64_t last = int64_t{table[0]} + m_image.dataSize;
        if (!WithinFile(last, 0, m_fileLength))
            RaiseBeyondFile(Archiver(), ModuleName(), __LINE__);
        m_offsets[width] = static_cast<uint64_t>(last);
        // Four bytes per pixel plus 16: a height of 1000 allows 4016 bytes.
        const uint64_t longestAllowed = uint64_t{4} * height + 16;
        m_longest = 0;
        for (uint32_t x = 0; x < width; ++x) {
            // Must come before the subtraction, which is unsigned and would turn a falling offset
            // into a huge size. Equal offsets pass and give a line of zero bytes.
            if (m_offsets[x + 1] < m_offsets[x])
                Raise(OMBRA_E_INVALIDVALUE, __LINE__);
            const uint64_t n = m_offsets[x + 1] - m_offsets[x];
            if (n > longestAllowed)
                Raise(OMBRA_E_INVALIDVALUE, __LINE__);
            m_longest = std::max(m_longest, static_cast<uint32_t>(n));
        }
    });
}

void CImportFilter7000Archive::ReadOverview()
{
    std::vector<uint8_t> source(kOverviewPixels);
    {
        RecordReader view(Archiver(), kOverviewAt, kOverviewPixels, ModuleName());
        view.Bytes(0, source.data(), kOverviewPixels);
    }
    std::vector<int32_t> palette(768);
    {
        RecordReader values(Archiver(), kPaletteAt, 3072, ModuleName());
        values.I32Array(0, palette.data(), 768);
    }
    // The file keeps each component as a 32-bit value, 768 of them in 3072 bytes; only the low
    // byte is used.
    for (size_t i = 0; i < 768; ++i)
        m_palette[i] = static_cast<uint8_t>(palette[i] & 0xFF);
    // Separations ignore the stored colours for the first two entries: 0 becomes white and 1
    // black, in step with the overview pixels below.
    if (m_kind == kSep) {
        m_palette[0] = m_palette[1] = m_palette[2] = 255;
        m_palette[3] = m_palette[4] = m_palette[5] = 0;
    }
    for (int r = 0; r < kOverviewSide; ++r) {
        // Source row 0 lands in the last row, at index 149 x 150 = 22350. m_overview must already
        // hold all 22500 pixels, as nothing here resizes it.
        uint32_t* row = m_overview.data() + (kOverviewSide - 1 - r) * kOverviewSide;
        const uint8_t* in = source.data() + static_cast<size_t>(r) * kOverviewSide;
        for (int c = 0; c < kOverviewSide; ++c) {
            const uint8_t b = in[c];
            if (m_kind == kSep) {
                row[c] = b == 0 ? 0xFFFFFFu : 0u;
            } else {
                const uint8_t* p = m_palette.data() + 3 * b;
                // Palette bytes 16, 32, 48 give 0x102030.
                row[c] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        }
    }
}

void CImportFilter7000Archive::ReadLabColorTable()
{
    m_lab.clear();
    // The value 253 in this slot marks a record that carries the second colour. Without it m_lab
    // stays empty, which means no Lab table.
    if ((m_kind != kGrt && m_kind != kSep) || m_colours.entries[2][5] != 253)
        return;
    m_lab.resize(2);
    const float rgb[3] = {static_cast<float>(m_palette[0]), static_cast<float>(m_palette[1]),
                          static_cast<float>(m_palette[2])};
    float xyz[3];
    RGBToXYZ(rgb, xyz);
    XYZToLab(xyz, m_lab[0].lab);
    // The second colour is stored as XYZ in hundredths, so 9505 becomes 95.05 and needs no RGB
    // step, unlike the first.
    const float second[3] = {static_cast<float>(m_colours.entries[1][0] * 0.01),
                             static_cast<float>(m_colours.entries[1][1] * 0.01),
                             static_cast<float>(m_colours.entries[1][2] * 0.01)};
    XYZToLab(second, m_lab[1].lab);
}

void CImportFilter7000Archive::FillInversionTable(std::array<uint16_t, 256>& table)
{
    table[0] = 0;
    // Entries 1 to 239 fall from 255 towards 0, with the scaled part cut to a whole number: entry
    // 120 gives 119 x 255 / 238 = 127.5, cut to 127, so 128. Entry 0 and those from 240 up are 0.
    for (int i = 1; i < 240; ++i)
        table[i] = static_cast<uint16_t>(255 - static_cast<int>((i - 1) * 255 * kOneIn238));
    for (int i = 240; i < 256; ++i)
        table[i] = 0;
}

// ---- PreImportLines ---------------------------------------------------------------------------

HRESULT CImportFilter7000Archive::PreImportLines()
{
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        if (FileKind() == 9999)
            Raise(kErrorUnknownKind, __LINE__);
        const bool separation = m_kind == kSep;
        const auto height = static_cast<unsigned int>(Height());
        // Everything the lines need, before the first call on the proxy.
        CComPtr<IOmbraCreate> create;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_LineData, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                              reinterpret_cast<void**>(&create)),
                             create);
        LineDataCreateInfo info{m_kind == kC08 ? 4 : 1, 1};
        ThrowIfFailed(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), create);
        // QueryInterface overwrites the pointer, so a scratch line from an earlier call has to be
        // released first or its reference would leak.
        m_pScratch.Release();
        ThrowIfFailedChecked(create->QueryInterface(IID_ILineData, reinterpret_cast<void**>(&m_pScratch)), create);
        ThrowIfFailed(m_pScratch->InitLine(height, false), m_pScratch);
        // Stays null when neither case applies, for instance with more than 256 colours, and the
        // decoder is then handed no table. Otherwise it points into a member array of this filter,
        // so it stays valid between ImportLine calls.
        m_pTable = nullptr;
        if (FileKind() == 1000 && ColorsInFile() <= 256) {
            BuildPaletteTable();
            m_pTable = m_paletteTable.data();
        } else if (FileKind() == 1005) {
            FillInversionTable(m_greyTable);
            m_pTable = m_greyTable.data();
        }
        m_pFlipper.Release();
        // Separations get no flipper; ImportLine returns before it would use one.
        if (!separation) {
            CComPtr<IOmbraCreate> flipper;
            ThrowIfFailedChecked(CoCreateInstance(CLSID_LineFlipper, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                                  reinterpret_cast<void**>(&flipper)),
                                 flipper);
            int32_t type = PixmapType();
            ThrowIfFailed(flipper->Create(reinterpret_cast<BYTE*>(&type), sizeof(type)), flipper);
            ThrowIfFailedChecked(flipper->QueryInterface(IID_ILineFlipper, reinterpret_cast<void**>(&m_pFlipper)),
                                 flipper);
        }
        m_pDecoder = MakeArchiveLineDecoder(PixmapType());
        if (!m_pDecoder)
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        // m_longest comes from the checked offset table, so no line later asks the decoder for
        // more bytes than it was told here.
        m_pDecoder->Init(height, m_longest, separation);
        m_boTables = true;
        PatternSettings();
    });
}

// ---- ImportLine -------------------------------------------------------------------------------

HRESULT CImportFilter7000Archive::ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine, unsigned int,
                                             unsigned int, short)
{
    return NumberOnlyBody(__LINE__, [&] {
        ThrowIfNotOpen();
        if (FileKind() == 9999)
            Raise(kErrorUnknownLineKind, __LINE__);
        if (!m_boTables || !m_pDecoder)
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        // This bound also covers the read of entry u_uiLineNr + 1 below, because m_offsets has a
        // closing entry.
        if (u_uiLineNr >= static_cast<unsigned int>(Width()))
            Raise(OMBRA_E_INDEX, __LINE__);
        const bool separation = m_kind == kSep;
        CheckLine(u_pIResultingLine, LineBytesPerPixel());
        const uint64_t at = m_offsets[u_uiLineNr];
        const auto n = static_cast<uint32_t>(m_offsets[u_uiLineNr + 1] - at);
        const auto height = static_cast<uint32_t>(Height());
        // Seeking for each line lets the host ask in any order. The archive position, decoder and
        // scratch line are shared by all calls, so two calls must not overlap.
        Archiver().Seek(static_cast<LONGLONG>(at), 0);
        if (separation) {
            m_pDecoder->Decode(Archiver(), u_pIResultingLine, height, n, nullptr, true);
            return;
        }
        m_pDecoder->Decode(Archiver(), m_pScratch, height, n, m_pTable, false);
        ThrowIfFailed(m_pFlipper->Do(m_pScratch, u_pIResultingLine, 0, static_cast<int>(height), 0), m_pFlipper);
    });
}

}  // namespace importkit
