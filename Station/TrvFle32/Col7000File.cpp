/*
 * Keeps design files whose uncompressed rows all have one length: header, overview, palette area
 * and info text come first, then the rows, and in grey files up to two blocks behind them.
 * CreateTRV or ReadHeader fills m_Header, m_dwDataStart and m_qwFileLength and sets
 * m_bHeaderValid, which row access depends on. HeaderToKGV spreads the header over numbered
 * parameters, KGVToHeader gathers them back in memory only, and WriteHeader brings the result to
 * disk. ReadRow and WriteRow compute a row's place from the data start and go through the caches
 * when these are switched on.
 */
#include "Station/TrvFle32/Col7000File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/GreyGraph.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/SepHeaderKGV.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WinError.h"
#include "platform/win32/crt.h"

namespace {

constexpr int kSetupAutoSaveTRVFiles = 80;
// Seek takes a signed 32-bit position, so everything a file holds must end below 2^31 =
// 2147483648.
constexpr uint64_t kPositionLimit = uint64_t{1} << 31;
constexpr int kGraphPoints = 101;
constexpr FILETYPE kGrt = 1, kC08 = 2, kC15 = 3, kC24 = 4, kX24 = 6;
// Offsets inside the raster block. The graph takes 101 points of two bytes from 32 on, 32 + 202 =
// 234, which is where the name begins; another number of points would shift the name.
constexpr size_t kAtRasterKind = 12, kAtRasterNumber = 14, kAtRasterFloat1 = 16, kAtRasterFloat2 = 20,
                 kAtRasterResX = 24, kAtRasterResY = 28, kAtRasterGraph = 32, kAtRasterName = 234;

uint32_t U32(const BYTE* bytes, size_t at) { return win32::ReadLittleEndian<uint32_t>(bytes + at); }
uint16_t U16(const BYTE* bytes, size_t at) { return win32::ReadLittleEndian<uint16_t>(bytes + at); }
int16_t S16(const BYTE* bytes, size_t at) { return win32::ReadLittleEndian<int16_t>(bytes + at); }
float F32(const BYTE* bytes, size_t at) { return win32::ReadLittleEndian<float>(bytes + at); }
void PutU32(BYTE* bytes, size_t at, uint32_t value) { win32::WriteLittleEndian(bytes + at, value); }
void PutU16(BYTE* bytes, size_t at, uint16_t value) { win32::WriteLittleEndian(bytes + at, value); }
void PutS16(BYTE* bytes, size_t at, int16_t value) { win32::WriteLittleEndian(bytes + at, value); }
void PutF32(BYTE* bytes, size_t at, float value) { win32::WriteLittleEndian(bytes + at, value); }

// The overview is 150 x 150 pixels: 22500 bytes with one byte each, 90000 with four.
DWORD OverviewBytesOf(FILETYPE type) { return type == kC24 || type == kX24 ? 90000 : 22500; }

// Field 0 plus the three signed random values, modulo 2^32, as 32-bit code adds them.
DWORD LayoutDataStart(const BYTE* header)
{
    // CreateTRV stores the data start less the sum of the random values, and this adds them back:
    // with 100, -50 and 200 a data start of 27047 is stored as 26797. Unsigned arithmetic lets a
    // negative sum wrap and come out right.
    uint32_t sum = U32(header, CCol7000File::kAtDataStartPart);
    for (size_t i = 0; i < 3; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(S16(header, CCol7000File::kAtRandom + 2 * i)));
    return sum;
}

// x + 0.5 truncated, when it fits an unsigned 32-bit field.
std::optional<DWORD> Rounded(double x)
{
    // So 4999.6 becomes 5000. Negative results, NaN and values from 2^32 on yield no value,
    // because converting them to DWORD would be undefined.
    const double r = std::trunc(x + 0.5);
    if (!std::isfinite(r) || r < 0 || r >= 4294967296.0)
        return std::nullopt;
    return static_cast<DWORD>(r);
}

// Stores a quotient, or marks the parameter when its divisor was 0 or not finite.
void StoreQuotient(CFileIO& file, KGVINDEX index, double value)
{
    // Division by 0 gives infinity, and 0 / 0 gives NaN; neither is stored, the parameter gets its
    // error flag instead.
    if (std::isfinite(value)) {
        file.SetParameter(index, value, 1, 0);
        return;
    }
    if (CKGVParameter* block = file.Parameters())
        block->SetFehlerFlag(index);
    TRVERROR_WriteToLOGFile("KGV %d not computed: divisor 0 or not finite\n", index);
}

}  // namespace

CCol7000File::CCol7000File(const char* fileName) : CFileIO(fileName)
{
    // Only .C08 files use this second buffer: GetOverviewBuffer expands their palette indexes into
    // it.
    m_pColorOverview = std::make_unique<CBuffer>(kOverviewBufferBytes);
    if (!m_pColorOverview->IsValid()) {
        TRVERROR_WriteToLOGFile("Fehler bei new\n");
        m_bValid = FALSE;
    }
    TRVERROR_WriteToLOGFile("called constructor of CCol7000File with %s\n", m_strTRVFileName.c_str());
}

CCol7000File::~CCol7000File()
{
    if (m_bOpen) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        CFileIO::CloseTRV();
    }
    TRVERROR_WriteToLOGFile("called destructor of CCol7000File\n");
}

DWORD CCol7000File::OverviewBytes() const { return OverviewBytesOf(m_nFileType); }
// The same for every row. The pixel limit checked by CreateTRV, ReadHeader and KGVToHeader keeps
// the product within 32 bits.
DWORD CCol7000File::RowBytes() const { return static_cast<DWORD>(m_nBitsPerPixel / 8) * Pixels(); }
bool CCol7000File::HasLayout() const { return (U16(m_Header, kAtFlags) & kFlagLayout) != 0; }
bool CCol7000File::IsGrey() const { return m_nFileType == kGrt; }
DWORD CCol7000File::Rows() const { return U32(m_Header, kAtRows); }
DWORD CCol7000File::Pixels() const { return U32(m_Header, kAtPixels); }
// The first position behind the rows, computed in 64 bits. It follows m_dwDataStart, which must be
// up to date before the call.
uint64_t CCol7000File::RowsEnd() const { return uint64_t{m_dwDataStart} + uint64_t{Rows()} * RowBytes(); }

int CCol7000File::CreateTRV(const DWORD& rows, const DWORD& pixels, WORD, PUBTYPE)
{
    const DWORD s = OverviewBytes();
    // A random gap of 0 to 5000 bytes between info text and rows: a draw of 16383 gives 2499, and
    // with s = 22500 the rows then start at 22500 + 2048 + 2499 = 27047.
    const DWORD gap = static_cast<DWORD>(std::trunc(crt::rand() * 5000.0 / 32767.0));
    const DWORD dataStart = s + 2048 + gap;
    // Taken in 64 bits so that the limit below sees the true size: 50000 rows of 50000 one-byte
    // pixels make 2500000000 bytes and are refused instead of wrapping.
    const uint64_t rowBytes = uint64_t{static_cast<DWORD>(m_nBitsPerPixel / 8)} * pixels;
    // A file whose rows the reader would refuse, or whose positions a signed 32-bit file
    // position cannot reach, is not created.
    if (rows < 1 || pixels < 1 || pixels > kLargestPixelCount ||
        dataStart + uint64_t{rows} * rowBytes >= kPositionLimit) {
        TRVERROR_WriteToLOGFile("CreateTRV: %lu rows of %lu pixels refused\n", rows, pixels);
        TRVFLE_RECORD_ERROR(2109);
        return 0;
    }
    BYTE header[kHeaderBytes] = {};
    int16_t random[3];
    int32_t sum = 0;
    for (int16_t& value : random) {
        value = static_cast<int16_t>(crt::rand());
        sum += value;
    }
    PutU32(header, kAtDataStartPart, dataStart - static_cast<uint32_t>(sum));
    for (size_t i = 0; i < 3; ++i)
        PutS16(header, kAtRandom + 2 * i, random[i]);
    PutU32(header, kAtRows, rows);
    PutU32(header, kAtPixels, pixels);
    // Resolutions are stored in thousandths; HeaderToKGV turns 5000 into 5.0.
    PutU32(header, kAtResX, 5000);
    PutU32(header, kAtResY, 5000);
    // An unknown type is only logged: its colour count stays 0 and the file is still made.
    WORD colours = 0;
    switch (m_nFileType) {
    case kGrt: colours = 256; break;
    case kC08: colours = 200; break;
    case kC15: colours = 32768; break;
    case kC24:
    case kX24: colours = 16384; break;
    default: TRVERROR_WriteToLOGFile("Illegal File Type in CreateTRV()\n"); break;
    }
    PutU16(header, kAtColours, colours);
    PutU16(header, kAtFlags, kFlagLayout);

    // Only the fixed front part is written. Neither the gap nor the rows exist yet, so the file
    // ends at s + 2048 until something is written behind that.
    const DWORD error = trvfle::detail::WriteNewFile(m_strTRVFileName.c_str(), [&](trvfle::detail::NewFileSink& sink) {
        if (!sink.Write(header, sizeof header))
            return false;
        // One block of s zeros serves for all three areas, since even the smaller overview of
        // 22500 bytes is longer than the palette or the info text.
        const std::string zeros(s, '\0');
        if (!sink.Write(zeros.data(), s)) {
            TRVERROR_WriteToLOGFile("Fehler beim Schreiben des Uebersichtbildes\n");
            return false;
        }
        if (!sink.Write(zeros.data(), kPaletteBytes)) {
            TRVERROR_WriteToLOGFile("Fehler beim Schreiben der Palette\n");
            return false;
        }
        if (!sink.Write(zeros.data(), kInfoTextBytes)) {
            TRVERROR_WriteToLOGFile("Fehler beim Schreiben des Infotextes\n");
            return false;
        }
        return true;
    });
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        TRVFLE_RECORD_ERROR(87);
        return 0;
    }
    if (error == ERROR_WRITE_FAULT || error == ERROR_DISK_FULL) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in CreateTRV()\n");
        return 0;
    }
    if (error != 0) {
        TRVFLE_RECORD_ERROR(1020);
        return 0;
    }
    // The members change only after the file has been made; a failed call leaves the object with
    // the header it had.
    std::memcpy(m_Header, header, sizeof header);
    std::memset(m_RasterBlock, 0, sizeof m_RasterBlock);
    m_SepHeader = SepHeader();
    std::memset(m_Palette, 0, sizeof m_Palette);
    m_dwDataStart = dataStart;
    m_qwFileLength = uint64_t{s} + 2048;
    m_bHeaderValid = true;
    return 1;
}

// Everything but the overview is collected in locals and taken over at the end. An unreadable or
// unusable header returns early and leaves the earlier one in force. A fault in a later block only
// turns the result to 0: the header is still taken and m_bHeaderValid set, so 0 does not mean that
// no header is there.
int CCol7000File::ReadHeader(PARAMETERSET)
{
    BYTE header[kHeaderBytes] = {};
    uint64_t fileLength = 0;
    UINT got = 0;
    try {
        fileLength = GetLength();
        Seek(0, CFile::begin);
        got = Read(header, sizeof header);
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile("Fehler bei Read Header");
        return 0;
    }
    const bool layout = got >= kOldHeaderBytes && (U16(header, kAtFlags) & kFlagLayout) != 0;
    if (got < kOldHeaderBytes || (layout && got < kHeaderBytes)) {
        // Half a header is no header: nothing of it is taken.
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile("Fehler CCol7000File::ReadHeader() Read Byteheader\n");
        return 0;
    }
    // Without the layout flag the header ends at 100: what follows is the overview.
    if (!layout)
        std::memset(header + kOldHeaderBytes, 0, kHeaderBytes - kOldHeaderBytes);
    // The file type, not the header, decides the overview size s, and with it where all that
    // follows lies.
    const DWORD s = OverviewBytes();
    const DWORD rows = U32(header, kAtRows), pixels = U32(header, kAtPixels);
    const DWORD dataStart = layout ? LayoutDataStart(header) : U32(header, kAtDataStartPart);
    // The rows may not start before the info text ends. For s = 22500 that is 24548 with the
    // layout flag and 24392 without it, the older header being shorter.
    const uint64_t infoTextEnd = layout ? uint64_t{s} + 2048 : uint64_t{s} + 1892;
    const uint64_t rowBytes = uint64_t{static_cast<DWORD>(m_nBitsPerPixel / 8)} * pixels;
    if (rows < 1 || pixels < 1 || pixels > kLargestPixelCount || dataStart < infoTextEnd ||
        dataStart + uint64_t{rows} * rowBytes >= kPositionLimit) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CCol7000File::ReadHeader(): %lu rows of %lu pixels from %lu not usable\n", rows,
                                pixels, dataStart);
        return 0;
    }
    int result = 1;
    // Reads one appended block and tells whether it arrived whole. After an exception read is
    // still 0, so both kinds of failure take the same path.
    auto readBlock = [&](DWORD position, BYTE* target, const char* failure) {
        UINT read = 0;
        try {
            Seek(static_cast<LONG>(position), CFile::begin);
            read = Read(target, kBlockBytes);
        } catch (CException* e) {
            e->Delete();
        }
        if (read == kBlockBytes)
            return true;
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile(failure);
        result = 0;
        return false;
    };

    BYTE raster[kBlockBytes] = {};
    const bool grey = m_nFileType == kGrt;
    if (layout && grey && (U16(header, kAtFlags2) & kFlag2Raster)) {
        // A pointer behind the end of the file counts as no block: flag and pointer are cleared in
        // the local header and the result stays 1. Later code then sees a consistent header
        // without raster data.
        if (U32(header, kAtRasterPointer) >= fileLength) {
            TRVERROR_WriteToLOGFile("Fehler CCol7000File::ReadHeader() dwRstDatenPointer >= dwFileLength\n");
            PutU16(header, kAtFlags2, static_cast<WORD>(U16(header, kAtFlags2) & ~kFlag2Raster));
            PutU32(header, kAtRasterPointer, 0);
        } else if (!readBlock(U32(header, kAtRasterPointer), raster,
                              "Fehler CCol7000File::ReadHeader() Read Rasterdaten\n")) {
            // Bytes of a partial read must not pass for raster data.
            std::memset(raster, 0, sizeof raster);
        }
    } else {
        PutU32(header, kAtRasterPointer, 0);
    }

    SepHeader sep;
    if (layout && (U16(header, kAtFlags) & kFlagSepHeader)) {
        BYTE bytes[kBlockBytes] = {};
        // The same rule as for the raster pointer: a block outside the file is dropped without
        // making the call fail.
        if (U32(header, kAtSepPointer) >= fileLength) {
            TRVERROR_WriteToLOGFile("Fehler CCol7000File::ReadHeader() dwSepDatenPointer >= dwFileLength\n");
            PutU16(header, kAtFlags, static_cast<WORD>(U16(header, kAtFlags) & ~kFlagSepHeader));
            PutU32(header, kAtSepPointer, 0);
        } else if (readBlock(U32(header, kAtSepPointer), bytes,
                             "Fehler CCol7000File::ReadHeader() Read Ssepheader\n")) {
            sep.Parse(bytes);
            if (!CheckSepHeader(&sep)) {
                TRVFLE_RECORD_ERROR(1028);
                result = 0;
            }
        }
    } else {
        PutU32(header, kAtSepPointer, 0);
    }

    const DWORD overviewPosition = layout ? kHeaderBytes : kOldHeaderBytes;
    if (m_pOverview != nullptr) {
        // Cleared first, so that a short read does not leave parts of an earlier picture. A
        // missing overview is only logged, since GenerateOverview can make it anew from the rows.
        m_pOverview->Fill(kOverviewBufferBytes, 0);
        if (m_pOverview->ReadFromFile(this, overviewPosition, s) != s)
            TRVERROR_WriteToLOGFile("Fehler CCol7000File::ReadHeader() Read Overview\n");
    }
    // Only .C08 files store a palette, as red, green and blue bytes for each of 256 entries. Grey
    // files get a ramp in which entry i is (i, i, i); the other kinds keep black entries.
    Srgb palette[256] = {};
    if (m_nFileType == kC08) {
        BYTE bytes[kPaletteBytes] = {};
        UINT read = 0;
        try {
            Seek(static_cast<LONG>(overviewPosition + s), CFile::begin);
            read = Read(bytes, sizeof bytes);
        } catch (CException* e) {
            e->Delete();
        }
        if (read != sizeof bytes) {
            TRVFLE_RECORD_ERROR(1021);
            TRVERROR_WriteToLOGFile("Fehler CCol7000File::ReadHeader() Read Palette\n");
            result = 0;
        }
        for (int i = 0; i < 256; ++i)
            palette[i] = Srgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    } else if (grey) {
        for (int i = 0; i < 256; ++i)
            palette[i] = Srgb{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)};
    }
    std::memcpy(m_Header, header, sizeof header);
    std::memcpy(m_RasterBlock, raster, sizeof raster);
    m_SepHeader = sep;
    std::memcpy(m_Palette, palette, sizeof palette);
    m_dwDataStart = dataStart;
    m_qwFileLength = fileLength;
    m_bHeaderValid = true;
    return result;
}

int CCol7000File::WriteHeader()
{
    // With the setup value at 0 grey files are left untouched on disk, and the caller is still
    // told 1.
    if (IsGrey() && HDWSETUP_GetSetupValue(kSetupAutoSaveTRVFiles) == 0)
        return 1;
    if (!m_bHeaderValid) {
        // Nothing was read or made: a header of zeros would replace the file's own.
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("CCol7000File::WriteHeader() without a header\n");
        return 0;
    }
    const DWORD s = OverviewBytes();
    const bool layout = HasLayout();
    const DWORD overviewPosition = layout ? kHeaderBytes : kOldHeaderBytes;
    const DWORD palettePosition = overviewPosition + s;
    // Overview and palette lie in front: 100 header bytes, s and 768 palette bytes give s + 868 in
    // the older layout. These places must agree with the ones ReadHeader uses.
    const DWORD infoTextPosition = layout ? s + 1024 : s + 868;
    const DWORD dataStart = layout ? LayoutDataStart(m_Header) : U32(m_Header, kAtDataStartPart);
    // Writing the info text must not reach into the rows; ending exactly at the data start is
    // allowed.
    if (uint64_t{infoTextPosition} + kInfoTextBytes > dataStart) {
        TRVFLE_RECORD_ERROR(4792);
        TRVERROR_WriteToLOGFile("CCol7000File::WriteHeader() wrong pattern startposition \n");
        return 0;
    }
    // Set before the blocks are appended, because RowsEnd computes from it.
    m_dwDataStart = dataStart;
    auto failed = [] {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler bei WriteHeader");
        return 0;
    };
    try {
        // The appended blocks first, flushed, so the header never names an incomplete one; a
        // block that would lie over the rows is not written.
        if (IsGrey() && layout) {
            bool appended = false;
            auto append = [&](bool present, DWORD position, const BYTE* bytes) {
                // A block is written only when its flag is set and its pointer is not 0.
                // KGVToHeader is where both get their values, so it has to run first when
                // parameters have changed.
                if (!present || position == 0)
                    return;
                if (position < RowsEnd()) {
                    TRVERROR_WriteToLOGFile("CCol7000File::WriteHeader(): block at %lu lies over the rows\n",
                                            position);
                    return;
                }
                Seek(static_cast<LONG>(position), CFile::begin);
                Write(bytes, kBlockBytes);
                appended = true;
            };
            append((U16(m_Header, kAtFlags2) & kFlag2Raster) != 0, U32(m_Header, kAtRasterPointer), m_RasterBlock);
            BYTE sep[kBlockBytes] = {};
            m_SepHeader.Serialize(sep);
            append((U16(m_Header, kAtFlags) & kFlagSepHeader) != 0, U32(m_Header, kAtSepPointer), sep);
            if (appended)
                Flush();
        }
        Seek(0, CFile::begin);
        // An older header is written with its own length only; more bytes would land on the
        // overview that follows it directly.
        Write(m_Header, layout ? kHeaderBytes : kOldHeaderBytes);
    } catch (CException* e) {
        e->Delete();
        return failed();
    }
    if (m_pOverview == nullptr || m_pOverview->WriteToFile(this, overviewPosition, s) != s)
        return failed();
    try {
        if (m_nFileType == kC08) {
            BYTE bytes[kPaletteBytes];
            for (int i = 0; i < 256; ++i) {
                bytes[3 * i] = m_Palette[i].red;
                bytes[3 * i + 1] = m_Palette[i].green;
                bytes[3 * i + 2] = m_Palette[i].blue;
            }
            Seek(static_cast<LONG>(palettePosition), CFile::begin);
            Write(bytes, sizeof bytes);
        }
        // The info text is overwritten with zeros each time the header is written; nothing of an
        // earlier text is kept.
        const BYTE zeros[kInfoTextBytes] = {};
        Seek(static_cast<LONG>(infoTextPosition), CFile::begin);
        Write(zeros, sizeof zeros);
        // Appended blocks can have made the file longer, and RowInsideFile and KGVToHeader work
        // with the noted length.
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
        return failed();
    }
    return 1;
}

int CCol7000File::HeaderToKGV(PARAMETERSET set)
{
    // Without a parameter block there is nothing to fill, which counts as success here;
    // KGVToHeader has nothing to read from in that case and returns 0.
    if (!m_pKGV)
        return 1;
    if (!m_bHeaderValid) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CCol7000File::HeaderToKGV() without a header\n");
        return 0;
    }
    m_nParameterSet = set;
    // All parameters lose their validity first, so none from a file read before can pass for one
    // of this file.
    ClearValidAll();
    const DWORD rows = Rows(), pixels = Pixels(), drop = U32(m_Header, kAtDrop);
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, rows, 1, 0);
    SetParameter(3, pixels, 1, 0);
    SetParameter(4, drop, 1, 0);
    const double resX = U32(m_Header, kAtResX) * 0.001, resY = U32(m_Header, kAtResY) * 0.001;
    SetParameter(5, resX, 1, 0);
    SetParameter(6, resY, 1, 0);
    // Size is count divided by resolution: 1000 rows at 5.0 give 200. A resolution of 0 marks the
    // parameter as wrong.
    StoreQuotient(*this, 7, rows / resX);
    StoreQuotient(*this, 8, pixels / resY);
    // The drop is stored in whole pixels and cannot express a third exactly. When IsNear accepts
    // 333 of 1000 pixels as 1/3, the length at resolution 5.0 becomes 66.67 instead of 66.6. The
    // first match wins, and 0 means that none fitted.
    double fraction = 0;
    for (double k : {0.5, 0.25, 0.75, 1.0 / 3.0, 2.0 / 3.0}) {
        if (IsNear(pixels, drop, k)) {
            fraction = k;
            break;
        }
    }
    StoreQuotient(*this, 9, fraction > 0 ? fraction * (pixels / resY) : drop / resY);
    SetParameter(10, WORD{0}, 1, 0);
    SetParameter(11, 0.0, 1, 0);
    SetParameter(13, U16(m_Header, kAtColours), 1, 0);
    // Defaults come before the appended blocks, so that values stored in the file have the last
    // word.
    CalcDefaultMaschineParameter();
    CalcDefaultRasterParameter();
    CalcDefaultScanningParameter();
    CalcDefaultPlottingParameter();
    CalcDefaultEngravingParameter();

    if (IsGrey() && (U16(m_Header, kAtFlags) & kFlagSepHeader))
        trvfle::SepHeaderToKGV(*this, m_SepHeader, set, fraction, true);
    if (IsGrey() && (U16(m_Header, kAtFlags2) & kFlag2Raster)) {
        // A number from 0 on is taken as it stands with parameter 71 at 0. A negative one marks
        // that the kind counts: 72 becomes 127 and 71 the stored kind plus one. KGVToHeader does
        // the reverse, so 71 = 7 is stored as kind 6 with number -2 and comes back as 7.
        const int number = S16(m_RasterBlock, kAtRasterNumber);
        if (number >= 0) {
            SetParameter(72, number, 1, 0);
            SetParameter(71, 0, 1, 0);
        } else {
            SetParameter(72, 127, 1, 0);
            SetParameter(71, S16(m_RasterBlock, kAtRasterKind) + 1, 1, 0);
        }
        SetParameter(73, F32(m_RasterBlock, kAtRasterFloat1), 1, 0);
        SetParameter(74, F32(m_RasterBlock, kAtRasterFloat2), 1, 0);
        // A name belongs to kind 7 only; for the others an empty one replaces whatever was set.
        // The field need not end with a zero when the name fills it, hence strnlen.
        std::string name;
        if (KGV(71) == 7) {
            const char* field = reinterpret_cast<const char*>(m_RasterBlock + kAtRasterName);
            name = win32::Cp1252ToUtf8(std::string_view(field, strnlen(field, kRasterNameBytes)));
        }
        SetParameter(76, name.c_str(), 1, 0);
        // The block holds one pair of resolutions, which goes to both parameter pairs, 20/21 and
        // 37/38.
        const float outX = F32(m_RasterBlock, kAtRasterResX), outY = F32(m_RasterBlock, kAtRasterResY);
        SetParameter(20, outX, 1, 0);
        SetParameter(37, outX, 1, 0);
        SetParameter(21, outY, 1, 0);
        SetParameter(38, outY, 1, 0);
        // Stored points are signed and could lie outside the range of the curve, so they are held
        // to 0..255 before the 101 points are stretched to the full table.
        WORD points[kGraphPoints];
        for (int i = 0; i < kGraphPoints; ++i)
            points[i] = static_cast<WORD>(std::clamp<int>(S16(m_RasterBlock, kAtRasterGraph + 2 * i), 0, 255));
        WORD table[CKGVParameter::kGraphEntries];
        HELPER_LinearInterpolation(points, kGraphPoints, table, CKGVParameter::kGraphEntries, 0, 255);
        for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
            m_pKGV->SetRastergraph(i, table[i], 1);
    }
    // Comes last because the translation table is filled from this object, whose parameters must
    // be complete by then.
    SetGraphValues();
    return 1;
}

// Works on copies of header, raster block and separation header, and takes them over only at the
// end, so that each failure leaves the object as it was. Nothing goes to disk here.
int CCol7000File::KGVToHeader(PARAMETERSET requested)
{
    if (!m_pKGV)
        return 0;
    if (!m_bHeaderValid) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CCol7000File::KGVToHeader() without a header\n");
        return 0;
    }
    // The requested set counts only when set 1 is the current one; otherwise the set already
    // chosen stays in force.
    const PARAMETERSET set = m_nParameterSet == 1 ? requested : m_nParameterSet;
    SepHeader sep = m_SepHeader;
    if (!trvfle::KGVToSepHeader(*this, sep, set))
        return 0;
    BYTE header[kHeaderBytes];
    std::memcpy(header, m_Header, sizeof header);
    // Set 1 has its resolutions in 57 and 58, the others in 5 and 6. Back in thousandths, 5.0004
    // becomes 5000.
    const std::optional<DWORD> resX = Rounded((set == 1 ? KGV(57) : KGV(5)) * 1000);
    const std::optional<DWORD> resY = Rounded((set == 1 ? KGV(58) : KGV(6)) * 1000);
    // Rows and pixels come from the filled separation header, and the same limits as in ReadHeader
    // apply, so that a header made here can be read again.
    const DWORD rows = sep.dwPixelX, pixels = sep.dwPixelY;
    const uint64_t rowBytes = uint64_t{static_cast<DWORD>(m_nBitsPerPixel / 8)} * pixels;
    if (!resX || !resY || rows < 1 || pixels < 1 || pixels > kLargestPixelCount ||
        m_dwDataStart + uint64_t{rows} * rowBytes >= kPositionLimit) {
        TRVERROR_WriteToLOGFile("Fehler in KGVToHeader()\n");
        return 0;
    }
    PutU32(header, kAtRows, rows);
    PutU32(header, kAtPixels, pixels);
    PutU32(header, kAtDrop, sep.dwDrop);
    PutU32(header, kAtResX, *resX);
    PutU32(header, kAtResY, *resY);
    PutU16(header, kAtColours, trvfle::WordParameter(*this, 13));

    BYTE raster[kBlockBytes];
    std::memcpy(raster, m_RasterBlock, sizeof raster);
    // The appended blocks belong to grey files of the current layout; older files keep their
    // flags and pointers at 0.
    if (IsGrey() && (header[kAtFlags] & kFlagLayout)) {
        // Each block is wanted only when its data are valid. Set 1 never stores raster data.
        const bool withSep = sep.engraverDataValid == 1 || sep.plotterDataValid == 1;
        const bool withRaster = trvfle::AllValid(*m_pKGV, 71, 75) && set != 1;
        if (withRaster) {
            // The first 12 bytes, up to the kind, are the mark of the block: eight letters, their
            // closing zero and three more zeros.
            std::memset(raster, 0, 12);
            std::memcpy(raster, "RSTDATEN", 9);
            const WORD kind = trvfle::WordParameter(*this, 71);
            PutS16(raster, kAtRasterKind, static_cast<int16_t>(std::max(kind - 1, 0)));
            const int16_t number = static_cast<int16_t>(trvfle::WordParameter(*this, 72));
            PutS16(raster, kAtRasterNumber, kind != 0 ? int16_t{-2} : number);
            PutF32(raster, kAtRasterFloat1, static_cast<float>(KGV(73)));
            PutF32(raster, kAtRasterFloat2, static_cast<float>(KGV(74)));
            std::string name;
            if (kind == 7) {
                char folder[MAX_PATH] = {};
                HDWSETUP_GetDefaultPath(folder, sizeof folder);
                const std::string& text = m_pKGV->Text(76);
                // The name is kept only when the file is found in the default folder; otherwise
                // the field stays empty and the call goes on. A name that code page 1252 cannot
                // hold makes the call fail, and a longer one is cut to the field.
                if (HELPER_IsFileAvailable((std::string(folder) + text).c_str())) {
                    const std::optional<std::string> cp1252 = win32::Utf8ToCp1252(text);
                    if (!cp1252) {
                        TRVERROR_WriteToLOGFile("KGVToHeader: raster name cannot be stored in the file's code page\n");
                        return 0;
                    }
                    name = cp1252->substr(0, kRasterNameBytes);
                }
            }
            // Cleared in full first, or the end of a longer earlier name would remain behind a
            // shorter one.
            std::memset(raster + kAtRasterName, 0, kRasterNameBytes);
            std::memcpy(raster + kAtRasterName, name.data(), name.size());
            float outX = 10.0f, outY = 10.0f;
            // Sets 0 and 3 take the resolutions from 20 and 21, set 2 from 37 and 38; a set
            // outside these keeps 10.
            if (set == 0 || set == 3) {
                outX = static_cast<float>(KGV(20));
                outY = static_cast<float>(KGV(21));
            } else if (set == 2) {
                outX = static_cast<float>(KGV(37));
                outY = static_cast<float>(KGV(38));
            }
            PutF32(raster, kAtRasterResX, outX);
            PutF32(raster, kAtRasterResY, outY);
            // The reverse of the step in HeaderToKGV: the full table is reduced to the 101 points
            // of the file.
            WORD table[CKGVParameter::kGraphEntries];
            for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
                table[i] = m_pKGV->GetRastergraph(i);
            WORD points[kGraphPoints];
            HELPER_LinearInterpolation(table, CKGVParameter::kGraphEntries, points, kGraphPoints, 0, 255);
            for (int i = 0; i < kGraphPoints; ++i)
                PutS16(raster, kAtRasterGraph + 2 * i, static_cast<int16_t>(points[i]));
        }
        // The blocks go behind the rows, also when the rows are still to be written, or behind
        // the end of the file when that lies further; a block already placed there stays.
        uint64_t fileLength = m_qwFileLength;
        // When the length cannot be asked, the last noted one has to do.
        try {
            fileLength = GetLength();
        } catch (CException* e) {
            e->Delete();
        }
        const uint64_t rowsEnd = m_dwDataStart + uint64_t{rows} * rowBytes;
        const WORD flags = U16(header, kAtFlags), flags2 = U16(header, kAtFlags2);
        // A block keeps its place only while it lies behind the rows. If the pattern has grown
        // over it, the pointer fails this test and the block gets a new place.
        const bool rasterPlaced = (flags2 & kFlag2Raster) && U32(header, kAtRasterPointer) >= rowsEnd;
        const bool sepPlaced = (flags & kFlagSepHeader) && U32(header, kAtSepPointer) >= rowsEnd;
        uint64_t free = std::max(rowsEnd, fileLength);
        // The free space must also lie behind a block that stays, which may itself not have been
        // written yet.
        if (withRaster && rasterPlaced)
            free = std::max<uint64_t>(free, uint64_t{U32(header, kAtRasterPointer)} + kBlockBytes);
        if (withSep && sepPlaced)
            free = std::max<uint64_t>(free, uint64_t{U32(header, kAtSepPointer)} + kBlockBytes);
        // Both places are checked even if only one or neither is needed. The raster block takes
        // the first, the separation header the second, so the two cannot overlap.
        if (free + 2 * kBlockBytes >= kPositionLimit) {
            TRVERROR_WriteToLOGFile("Fehler in KGVToHeader()\n");
            return 0;
        }
        // For a block no longer wanted, flag and pointer go together; its bytes in the file are
        // not touched.
        if (!withRaster) {
            PutU32(header, kAtRasterPointer, 0);
            PutU16(header, kAtFlags2, static_cast<WORD>(flags2 & ~kFlag2Raster));
        } else if (!rasterPlaced) {
            PutU32(header, kAtRasterPointer, static_cast<DWORD>(free));
            PutU16(header, kAtFlags2, static_cast<WORD>(flags2 | kFlag2Raster));
        }
        if (!withSep) {
            PutU32(header, kAtSepPointer, 0);
            PutU16(header, kAtFlags, static_cast<WORD>(flags & ~kFlagSepHeader));
        } else if (!sepPlaced) {
            PutU32(header, kAtSepPointer, static_cast<DWORD>(free + kBlockBytes));
            PutU16(header, kAtFlags, static_cast<WORD>(flags | kFlagSepHeader));
        }
    }
    std::memcpy(m_Header, header, sizeof header);
    std::memcpy(m_RasterBlock, raster, sizeof raster);
    m_SepHeader = sep;
    return 1;
}

DWORD CCol7000File::GetRowlen(DWORD) { return m_bHeaderValid ? RowBytes() : 0; }

DWORD CCol7000File::GetRowpos(DWORD row)
{
    if (!m_bHeaderValid)
        return 0;
    // For a data start of 27047 and 1000-byte rows, row 3 lies at 30047. Clamping keeps a row
    // number far too large from wrapping to a place inside the file.
    return static_cast<DWORD>(std::min<uint64_t>(m_dwDataStart + uint64_t{row} * RowBytes(), 0xFFFFFFFFu));
}

bool CCol7000File::RowInsideFile(DWORD row)
{
    // It is the end of the row that counts: row 3 of the example above ends at 31047. The length
    // is the one last noted, not asked anew for each row.
    return EndsInsideFile(m_dwDataStart + (uint64_t{row} + 1) * RowBytes(), m_qwFileLength);
}

int CCol7000File::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    // The length is set before any check, so the caller gets it even when the row is refused and
    // can size a buffer by it.
    length = GetRowlen(row);
    // A row outside the file or the header, or one larger than the caller's buffer, is not
    // read: the buffer stays as it was.
    if (!m_bHeaderValid || row >= Rows() || !buffer.IsValid() || buffer.GetSize() < length ||
        !RowInsideFile(row)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // The cache copies the row out of its window, so the conversion below changes the caller's
    // buffer and not the cached bytes.
    if (m_pReadCache != nullptr) {
        if (!m_pReadCache->ReadRow(row, buffer))
            return 0;
    } else if (buffer.ReadFromFile(this, GetRowpos(row), length) != length) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // Row type 0 asks for values sent through the translation table, changed in place; any other
    // type gets the bytes as stored.
    if (rowType == 0)
        ASM_GrtReiheTransformieren(buffer.GetData(), m_GraphTranslationTable, static_cast<int>(length));
    return 1;
}

int CCol7000File::WriteRow(DWORD row, CBuffer& buffer, DWORD length)
{
    if (length == 0)
        return 1;
    // Every row has its own place: a row of another length or beyond the header's rows
    // would land over its neighbours.
    if (!m_bHeaderValid || row >= Rows() || length != RowBytes() || !buffer.IsValid() || buffer.GetSize() < length) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("WriteRow: row %lu with %lu bytes refused\n", row, length);
        return 0;
    }
    m_bWritingStarted = TRUE;
    const DWORD position = GetRowpos(row);
    // The cache is made with the first row written. Rows 5, 6 and 7 share one; a jump to row 20
    // drops it and makes a new one at the position of row 20.
    if (m_dwWriteCacheSize != 0 && (m_pWriteCache == nullptr || row != m_dwNextCacheRow)) {
        // The cache writes at consecutive positions: another row starts it anew at its own.
        if (!DropWriteCache())
            return 0;
        m_pWriteCache = new CWriteCache(this, Rows(), position, length, m_dwWriteCacheSize, m_nCacheBufferFlag);
        // Without memory for a cache the row is written directly, and the next row tries again to
        // make one.
        if (!m_pWriteCache->IsValid()) {
            delete m_pWriteCache;
            m_pWriteCache = nullptr;
        }
    }
    // With a cache, success can mean that the row was only gathered; it reaches the file with a
    // later flush.
    const int written = m_pWriteCache != nullptr ? m_pWriteCache->WriteRow(row, buffer, length)
                                                 : (buffer.WriteToFile(this, position, length) == length ? 1 : 0);
    if (!written) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in WriteRow()\n");
        return 0;
    }
    m_dwNextCacheRow = row + 1;
    return 1;
}

CBuffer* CCol7000File::GetOverviewBuffer()
{
    // Other kinds hand out the overview as it is, which may be null. For .C08 each index becomes
    // four bytes, red, green, blue and 0, in a buffer that stays with this object and is filled
    // anew on each call.
    if (m_nFileType != kC08 || m_pOverview == nullptr)
        return m_pOverview;
    const BYTE* indexes = m_pOverview->GetData();
    BYTE* colours = m_pColorOverview->GetData();
    for (DWORD i = 0; i < kOverviewSide * kOverviewSide; ++i) {
        const Srgb entry = GetPalettenEintrag(indexes[i]);
        colours[4 * i] = entry.red;
        colours[4 * i + 1] = entry.green;
        colours[4 * i + 2] = entry.blue;
        colours[4 * i + 3] = 0;
    }
    return m_pColorOverview.get();
}

CBuffer* CCol7000File::GetOverviewBufferEx(DWORD* rows, DWORD* pixels)
{
    // Reads the header from disk again, so header changes not yet written are replaced. The result
    // is not looked at; m_bHeaderValid decides whether sizes are given.
    ReadHeader(4);
    if (rows != nullptr)
        *rows = m_bHeaderValid ? Rows() : 0;
    if (pixels != nullptr)
        *pixels = m_bHeaderValid ? Pixels() : 0;
    return GetOverviewBuffer();
}

// Takes n evenly spaced rows, shrinks each to d pixels and sets it upright into column i of the
// 150 x 150 picture. The proportions come from parameters 5 and 6, so these must be filled
// beforehand.
int CCol7000File::GenerateOverview()
{
    if (m_pOverview == nullptr || !m_bHeaderValid)
        return 0;
    const DWORD pixelBytes = static_cast<DWORD>(m_nBitsPerPixel / 8);
    // The row buffer takes a whole row of the kind (4 x 120000 bytes for .C24) and at least
    // the 150 zoomed pixels.
    CBuffer row(std::max(RowBytes(), kOverviewSide * pixelBytes));
    CBuffer line(1200);
    if (!row.IsValid() || !line.IsValid()) {
        TRVFLE_RECORD_ERROR(5);
        TRVERROR_WriteToLOGFile("Insufficient Memory to generate overview\n");
        return 0;
    }
    // 239 is the background wherever the design does not fill the square.
    m_pOverview->Fill(m_pOverview->GetSize(), 239);
    const double rows = Rows(), pixels = Pixels();
    // Length divided by width: 3000 rows and 1500 pixels at equal resolutions give x = 2, so n =
    // 150 and d = 75. With x = 0.5 it is n = 75 and d = 150. A resolution of 0 ends in infinity,
    // NaN or 0 and is refused.
    const double x = (rows / KGV(5)) / (pixels / KGV(6));
    if (!std::isfinite(x) || x <= 0) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("GenerateOverview: the design has no size\n");
        return 0;
    }
    DWORD n, d;
    if (x > 1) {
        n = kOverviewSide;
        // At least 1, because an extremely long design would otherwise get no pixel at all, and d
        // is a divisor below.
        d = std::max<DWORD>(static_cast<DWORD>(std::trunc(150.0 / x)), 1);
    } else {
        n = std::max<DWORD>(static_cast<DWORD>(std::trunc(x * 150.0)), 1);
        d = kOverviewSide;
    }
    // In the example 1500 / 75 = 20 stored pixels fall on one pixel of the overview.
    row.SetZoomFactor(pixels / d);
    row.SetPixelBytes(static_cast<WORD>(pixelBytes));
    BYTE* overview = m_pOverview->GetData();
    const BYTE* zoomed = line.GetData();
    for (DWORD i = 0; i < n; ++i) {
        // With 3000 rows and n = 150 every 20th row is read, the last being 149 * 20 = 2980. A
        // design with fewer rows than n repeats them.
        const DWORD r = std::min(static_cast<DWORD>(std::trunc(i * rows / n)), Rows() - 1);
        DWORD length = 0;
        // Row type 1 brings the bytes as stored, without the translation table.
        if (!ReadRow(r, row, length, 1)) {
            TRVFLE_RECORD_ERROR(1021);
            return 0;
        }
        row.Zoom(line, d);
        if (m_nFileType == kX24)
            ASM_ConvertXYZToRGB(reinterpret_cast<DWORD*>(line.GetData()), static_cast<int>(d));
        for (DWORD k = 0; k < d; ++k) {
            const DWORD source = d - k - 1, target = i + kOverviewSide * k;
            switch (m_nFileType) {
            // Grey is squeezed into 0..239: 255 * 240 / 256 gives 239.
            case kGrt: overview[target] = static_cast<BYTE>(zoomed[source] * 240 / 256); break;
            case kC08: overview[target] = zoomed[source]; break;
            case kC15: {
                // Five bits for each colour, red lowest, widened to 0..248 and weighed into one
                // grey value. White gives 69 + 139 + 23 = 231.
                const WORD p = win32::ReadLittleEndian<uint16_t>(zoomed + 2 * source);
                const int red = (p & 0x1F) << 3, green = ((p >> 5) & 0x1F) << 3, blue = ((p >> 10) & 0x1F) << 3;
                const int grey = red * 72 / 256 + green * 144 / 256 + blue * 24 / 256;
                overview[target] = static_cast<BYTE>(std::min(grey, 239));
                break;
            }
            default: std::memcpy(overview + 4 * target, zoomed + 4 * source, 4); break;
            }
        }
    }
    return 1;
}

Srgb CCol7000File::GetPalettenEintrag(WORD index) { return index < 256 ? m_Palette[index] : Srgb{0, 0, 0}; }

// Changes the entry in memory only; WriteHeader stores it for .C08 files. An index from 256 on is
// ignored, and reading one gives black.
void CCol7000File::SetPalettenEintrag(WORD index, const Srgb& entry)
{
    if (index < 256)
        m_Palette[index] = entry;
}

DWORD CCol7000File::EnableReadCache(DWORD size, int)
{
    DropReadCache();
    // Set to 0 before the checks, so that an early return leaves read caching switched off.
    m_dwReadCacheSize = 0;
    if (size == 0 || !m_bHeaderValid)
        return 0;
    try {
        // Rows may have been written since the length was last noted, and the limit below depends
        // on it.
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    ReadCacheDescription d;
    d.file = this;
    d.rowBytes = RowBytes();
    d.size = size;
    d.firstPosition = m_dwDataStart;
    // Rows beyond the end of the file are never cached: the window would read past it.
    const uint64_t stored = m_qwFileLength > m_dwDataStart ? m_qwFileLength - m_dwDataStart : 0;
    // If the header promises 100 rows of 1000 bytes but only 40500 bytes are stored, the total is
    // 40500, and CReadCache cuts a window of that size to 40 whole rows.
    d.totalLength = static_cast<DWORD>(std::min<uint64_t>(RowsEnd() - m_dwDataStart, stored));
    d.rows = Rows();
    d.runLength = 0;
    d.fixedMemory = 1;
    return InstallReadCache(d);
}

DWORD CCol7000File::EnableWriteCache(DWORD size, int) { return SwitchWriteCache(size); }

DWORD CCol7000File::GetRealPatternLength()
{
    // Computed from parameters 2 and 3, not from the header, and in floating point, so that a
    // product beyond 32 bits is held at the largest DWORD instead of wrapping.
    const double bytes = (m_nBitsPerPixel / 8) * std::trunc(KGV(3) + 0.5) * std::trunc(KGV(2) + 0.5);
    return static_cast<DWORD>(std::clamp(bytes, 0.0, 4294967295.0));
}

void CCol7000File::Recalculate2LVGraph(WORD threshold, unsigned char* out)
{
    if (out != nullptr)
        trvfle::FillTwoLevelTable(threshold, out);
}

void CCol7000File::SetGraphValues() { GenerateGraphTranslationTable(); }

void CCol7000File::GenerateGraphTranslationTable() { trvfle::FillGreyTranslationTable(*this); }
