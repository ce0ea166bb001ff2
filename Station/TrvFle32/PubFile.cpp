/*
 * Creates, reads and writes uncompressed raster files in which the place of every row, of the
 * palette and of the parameter block follows from the sizes in the header. ReadHeader comes first
 * on an open file: it fills the header copy, palette and block in memory and notes the file length
 * that ReadRow checks against. HeaderToKGV then spreads those values into the KGV parameters,
 * KGVToHeader takes changed parameters back into memory, and WriteHeader puts them on disk. Rows
 * do not pass through that chain; they go straight between the caller's buffer and their place in
 * the file.
 */
#include "Station/TrvFle32/PubFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/GreyGraph.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/FileKinds.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/WinError.h"

namespace {

// Byte offsets into the header. Each field is a DWORD except the type, which is read and written
// as a WORD.
constexpr DWORD kRowsAt = 4, kPixelsAt = 8, kDropAt = 12, kResolutionXAt = 16, kResolutionYAt = 20,
                kBlockAt = 28, kTypeAt = 32;
constexpr WORD kLastType = 4;
// The class library's file positions are signed 32-bit values.
constexpr uint64_t kFileLimit = 0x80000000ull;

// The FILETYPE a file of each PUBTYPE reports once its header is read.
constexpr FILETYPE kFileTypeOfPubType[kLastType + 1] = {3, 1, 2, 0, 4};

// A resolution in thousandths, cut to the header's 32 bits.
DWORD Thousandths(double perMillimetre)
{
    // Cut, not rounded: 12.3456 per mm becomes 12345. The range test comes before the cast because
    // converting a double outside the DWORD range is undefined.
    const double value = std::trunc(perMillimetre * 1000.0);
    return value <= 0 ? 0 : (value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(value));
}

}  // namespace

CPubFile::CPubFile(const char* fileName) : CFileIO(fileName) {}

CPubFile::~CPubFile()
{
    // A file still open when its object dies is closed here. The call names the base class version
    // directly, since virtual dispatch no longer reaches derived classes in a destructor.
    if (m_bOpen) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        CFileIO::CloseTRV();
    }
}

// The offset is not checked; it must be at most 96 so that four bytes lie inside the header.
DWORD CPubFile::HeaderDWord(DWORD offset) const { return win32::ReadLittleEndian<DWORD>(m_Header + offset); }

void CPubFile::SetHeaderDWord(DWORD offset, DWORD value) { win32::WriteLittleEndian<DWORD>(m_Header + offset, value); }

// Returns the stored word as it is, which can be above 4 after ReadHeader, so compare it with
// kLastType before using it as a table index.
WORD CPubFile::GetPubFileType() { return win32::ReadLittleEndian<WORD>(m_Header + kTypeAt); }

// Calculated in 64 bits so that four bytes per pixel cannot wrap. One-bit rows are rounded up to
// whole bytes: 9 pixels give (9 + 7) / 8 = 2. The result 0 is how ReadRow and WriteRow recognise a
// type without rows.
uint64_t CPubFile::RowBytes(WORD pubType, uint64_t pixels)
{
    switch (pubType) {
    case 0:
        return 2 * pixels;
    case 1:
    case 2:
        return pixels;
    case 3:
        return (pixels + 7) / 8;
    case 4:
        return 4 * pixels;
    default:
        return 0;
    }
}

// Example for type 2 with 500 rows of 1000 pixels: 500000 + 100 + 768 = 500868. For a type above 4
// the row bytes are 0 and the result is just 100.
uint64_t CPubFile::BlockPositionBehindRows(const BYTE* header)
{
    const WORD type = win32::ReadLittleEndian<WORD>(header + kTypeAt);
    const uint64_t rows = win32::ReadLittleEndian<DWORD>(header + kRowsAt);
    return RowBytes(type, win32::ReadLittleEndian<DWORD>(header + kPixelsAt)) * rows + kFirstRow +
           (type == 2 ? kPaletteBytes : 0);
}

bool CPubFile::SizesAllowed(const BYTE* header)
{
    const DWORD pixels = win32::ReadLittleEndian<DWORD>(header + kPixelsAt);
    const DWORD rows = win32::ReadLittleEndian<DWORD>(header + kRowsAt);
    // The pixel limit has to be tested before the position is formed. With at most 120000 pixels
    // the product stays below 480000 times 2^32 and fits 64 bits; an unchecked pixel count could
    // wrap it and slip under the file limit.
    return pixels >= 1 && pixels <= kLargestPixelCount && rows >= 1 &&
           BlockPositionBehindRows(header) + CPubParameterBlock::kSize < kFileLimit;
}

// The first argument is stored as the number of rows and the second as the pixels per row. The new
// file holds the header alone, with block position 0, and this object's own m_Header is not
// touched: a later ReadHeader takes the sizes from the file.
int CPubFile::CreateTRV(const DWORD& width, const DWORD& height, WORD, PUBTYPE pubType)
{
    BYTE header[kHeaderBytes] = {};
    win32::WriteLittleEndian<DWORD>(header + kRowsAt, width);
    win32::WriteLittleEndian<DWORD>(header + kPixelsAt, height);
    // 0x1388 is 5000 thousandths, so a new file starts with 5 pixels per mm in both directions.
    win32::WriteLittleEndian<DWORD>(header + kResolutionXAt, 0x1388);
    win32::WriteLittleEndian<DWORD>(header + kResolutionYAt, 0x1388);
    win32::WriteLittleEndian<WORD>(header + kTypeAt, static_cast<WORD>(pubType));
    // A kind without rows, or sizes no reader would take, is not created.
    if (pubType < 0 || pubType > kLastType || !SizesAllowed(header)) {
        TRVFLE_RECORD_ERROR(2109);
        TRVERROR_WriteToLOGFile("CPubFile::CreateTRV: type %d with %lu rows of %lu pixels refused\n", pubType, width,
                                height);
        return 0;
    }
    const DWORD error = trvfle::detail::WriteNewFile(m_strTRVFileName.c_str(), [&](trvfle::detail::NewFileSink& sink) {
        return sink.Write(header, sizeof header);
    });
    // A target that is locked or denied is recorded under a different number from other write
    // failures, so callers can tell the two apart.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        TRVFLE_RECORD_ERROR(87);
        return 0;
    }
    if (error != 0) {
        TRVFLE_RECORD_ERROR(1020);
        return 0;
    }
    return 1;
}

// A file that is not open counts as success and changes nothing. The header is read into a local
// array and tested first, so a short or refused header leaves the previous one in place.
int CPubFile::ReadHeader(PARAMETERSET)
{
    if (!m_bOpen)
        return 1;
    BYTE header[kHeaderBytes] = {};
    try {
        Seek(0, CFile::begin);
        // CFile::Read reports the end of the file by a smaller count, not by an exception, so both
        // ways of failing are handled.
        if (Read(header, sizeof header) != sizeof header) {
            TRVFLE_RECORD_ERROR(1021);
            TRVERROR_WriteToLOGFile("CPubFile::ReadHeader: header cut short\n");
            return 0;
        }
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and have to be released with Delete.
        e->Delete();
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    if (!SizesAllowed(header)) {
        // Sizes outside the limits would place rows, palette and block where no file position
        // reaches; nothing of such a header is kept.
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CPubFile::ReadHeader: %lu rows of %lu pixels refused\n",
                                win32::ReadLittleEndian<DWORD>(header + kRowsAt),
                                win32::ReadLittleEndian<DWORD>(header + kPixelsAt));
        return 0;
    }
    // From here on the object carries the new header, even if the palette or block below turns out
    // short and the call returns 0.
    std::memcpy(m_Header, header, sizeof header);
    try {
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
        // With length 0 the palette step below takes the file as ending before its palette and
        // does not try to read one.
        m_qwFileLength = 0;
    }
    const WORD type = GetPubFileType();
    // A type above 4 leaves file type and bits per pixel as they were, because the table has no
    // entry for it.
    if (type <= kLastType) {
        m_nFileType = kFileTypeOfPubType[type];
        m_nBitsPerPixel = trvfle::BitsPerPixelOf(m_nFileType);
    }
    // Grey files store no palette, so a ramp is built: entry 200 is the bytes 600 to 602, each
    // 200.
    if (type == 1) {
        for (int i = 0; i < 256; ++i)
            std::memset(m_Palette + 3 * i, i, 3);
    } else if (type == 2) {
        const uint64_t at = kFirstRow + uint64_t{HeaderDWord(kPixelsAt)} * Rows();
        // A file that ends before its palette is still being filled (as right after its create):
        // its palette is black until the header is written. One that ends inside it is cut short.
        std::memset(m_Palette, 0, sizeof m_Palette);
        // Presetting the full size skips the read and passes the check below. With the palette due
        // at 500100, a file of 500100 bytes gets black, while one of 500500 bytes is read and
        // refused as short.
        UINT got = m_qwFileLength <= at ? static_cast<UINT>(sizeof m_Palette) : 0;
        if (got == 0) {
            try {
                Seek(static_cast<LONG>(at), CFile::begin);
                got = Read(m_Palette, sizeof m_Palette);
            } catch (CException* e) {
                e->Delete();
            }
        }
        if (got != sizeof m_Palette) {
            TRVFLE_RECORD_ERROR(1021);
            TRVERROR_WriteToLOGFile("CPubFile::ReadHeader: palette cut short\n");
            return 0;
        }
    }
    const DWORD blockAt = HeaderDWord(kBlockAt);
    // The stored position must equal the calculated one. Types above 4 are excluded since without
    // a row length there is nothing to compare with. The position is zeroed in memory only.
    if (blockAt != 0 && (type > kLastType || blockAt != BlockPositionBehindRows())) {
        // A block that does not sit right behind the rows is not this file's.
        SetHeaderDWord(kBlockAt, 0);
    } else if (blockAt != 0) {
        UINT got = 0;
        try {
            Seek(static_cast<LONG>(blockAt), CFile::begin);
            got = Read(m_Block.Bytes(), CPubParameterBlock::kSize);
        } catch (CException* e) {
            e->Delete();
        }
        if (got != CPubParameterBlock::kSize) {
            // A partly read block is emptied and its position dropped, so HeaderToKGV does not
            // hand out half of it.
            m_Block.Clear();
            SetHeaderDWord(kBlockAt, 0);
            TRVFLE_RECORD_ERROR(1021);
            TRVERROR_WriteToLOGFile("CPubFile::ReadHeader: parameter block cut short\n");
            return 0;
        }
    }
    return 1;
}

// A closed or read-only file returns 1 with nothing written. The parts are written one after the
// other, so a failure at the palette or block leaves the earlier parts already on disk.
int CPubFile::WriteHeader()
{
    if (!m_bOpen || m_nReadOnly)
        return 1;
    try {
        Seek(0, CFile::begin);
        Write(m_Header, sizeof m_Header);
        if (GetPubFileType() == 2) {
            Seek(static_cast<LONG>(kFirstRow + uint64_t{HeaderDWord(kPixelsAt)} * Rows()), CFile::begin);
            Write(m_Palette, sizeof m_Palette);
        }
        const DWORD blockAt = HeaderDWord(kBlockAt);
        if (blockAt != 0) {
            Seek(static_cast<LONG>(blockAt), CFile::begin);
            Write(m_Block.Bytes(), CPubParameterBlock::kSize);
        }
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in CPubFile::WriteHeader()\n");
        return 0;
    }
    try {
        // Palette and block may have lengthened the file, and ReadRow measures rows against this
        // length. If it cannot be had, the previous length stays.
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
    }
    return 1;
}

// The order matters: sizes and resolutions first, because the defaults are computed from KGV 2 to
// 9, then the defaults, then the block, whose stored values replace them.
int CPubFile::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 1;
    m_nParameterSet = set;
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, HeaderDWord(kRowsAt), 1, 0);
    SetParameter(3, HeaderDWord(kPixelsAt), 1, 0);
    SetParameter(4, HeaderDWord(kDropAt), 1, 0);
    // Thousandths become pixels per mm: 5000 gives 5.0, and 1000 rows at 5.0 give 200 mm in KGV 7.
    StoreComputed(5, HeaderDWord(kResolutionXAt) * 0.001);
    StoreComputed(6, HeaderDWord(kResolutionYAt) * 0.001);
    // A resolution of 0 leaves the sizes in millimetres unformed (flagged, not infinite).
    StoreComputed(7, HeaderDWord(kRowsAt) / (HeaderDWord(kResolutionXAt) * 0.001));
    StoreComputed(8, HeaderDWord(kPixelsAt) / (HeaderDWord(kResolutionYAt) * 0.001));
    StoreComputed(9, HeaderDWord(kDropAt) / (HeaderDWord(kResolutionYAt) * 0.001));
    CalcDefaultEngravingParameter();
    CalcDefaultPlottingParameter();
    CalcDefaultRasterParameter();
    CalcDefaultScanningParameter();
    CalcDefaultMaschineParameter();
    if (HeaderDWord(kBlockAt) != 0)
        m_Block.ToKGV(*this, TRVDEVIC_MaschineIstPlotter() != FALSE);
    // Comes last, after the defaults and the block have set the raster graph.
    SetGraphValues();
    return 1;
}

// All or nothing: header and block are prepared as copies and taken over together once sizes and
// text have passed. Nothing reaches the disk until WriteHeader. Without KGV parameters it returns
// 0, where HeaderToKGV returns 1.
int CPubFile::KGVToHeader(PARAMETERSET)
{
    if (!m_pKGV)
        return 0;
    BYTE header[kHeaderBytes];
    std::memcpy(header, m_Header, sizeof header);
    DWORD rows = 0, pixels = 0, drop = 0;
    GetParameter(2, rows, 0);
    GetParameter(3, pixels, 0);
    GetParameter(4, drop, 0);
    win32::WriteLittleEndian<DWORD>(header + kRowsAt, rows);
    win32::WriteLittleEndian<DWORD>(header + kPixelsAt, pixels);
    win32::WriteLittleEndian<DWORD>(header + kDropAt, drop);
    win32::WriteLittleEndian<DWORD>(header + kResolutionXAt, Thousandths(KGV(5)));
    win32::WriteLittleEndian<DWORD>(header + kResolutionYAt, Thousandths(KGV(6)));
    // Sizes the format cannot hold would put the palette and the block out of reach.
    if (!SizesAllowed(header)) {
        TRVERROR_WriteToLOGFile("CPubFile::KGVToHeader: %lu rows of %lu pixels refused\n", rows, pixels);
        return 0;
    }
    CPubParameterBlock block = m_Block;
    if (!block.FromKGV(*this, TRVDEVIC_MaschineIstPlotter() != FALSE)) {
        TRVERROR_WriteToLOGFile("KGVToHeader: text cannot be stored in the file's code page\n");
        return 0;
    }
    m_Block = block;
    std::memcpy(m_Header, header, sizeof header);
    // A header without a block gets its position here, which makes WriteHeader write the block.
    if (HeaderDWord(kBlockAt) == 0)
        SetHeaderDWord(kBlockAt, static_cast<DWORD>(BlockPositionBehindRows()));
    return 1;
}

// All rows are equally long, so the row number is ignored. The cast loses nothing, as a row has at
// most 480000 bytes.
DWORD CPubFile::GetRowlen(DWORD) { return static_cast<DWORD>(RowBytes(GetPubFileType(), HeaderDWord(kPixelsAt))); }

// With rows of 1000 bytes, row 3 starts at 100 + 3000 = 3100. A position beyond 32 bits is held at
// the maximum, because a wrapped one would point into an earlier row.
DWORD CPubFile::GetRowpos(DWORD row)
{
    const uint64_t position = kFirstRow + uint64_t{row} * GetRowlen(row);
    return static_cast<DWORD>(std::min<uint64_t>(position, 0xFFFFFFFFu));
}

int CPubFile::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    // Set before the checks, so the caller learns the needed size even when the buffer is refused
    // as too small.
    length = GetRowlen(row);
    if (length == 0) {
        TRVFLE_RECORD_ERROR(1028);
        return 0;
    }
    // A row outside the file's rows, one larger than the caller's buffer or one the file does
    // not hold whole is not read: the buffer stays as it was.
    if (row >= Rows() || length > buffer.GetSize() || !buffer.IsValid() ||
        !EndsInsideFile(uint64_t{GetRowpos(row)} + length, m_qwFileLength)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    if (buffer.ReadFromFile(this, GetRowpos(row), length) != length) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // Row type 0 alone goes through the translation table; with other row types the caller gets
    // the bytes as stored.
    if (rowType == 0)
        ASM_GrtReiheTransformieren(buffer.GetData(), m_GraphTranslationTable, static_cast<int>(length));
    return 1;
}

// A length of 0 is accepted and writes nothing, but only for a type that has rows. The noted file
// length is not renewed here; WriteHeader does that.
int CPubFile::WriteRow(DWORD row, CBuffer& buffer, DWORD length)
{
    const DWORD rowBytes = GetRowlen(row);
    if (rowBytes == 0) {
        TRVFLE_RECORD_ERROR(1028);
        return 0;
    }
    if (length == 0)
        return 1;
    // Every row has its own place; a row of another length would shift or overwrite others.
    if (row >= Rows() || length != rowBytes || length > buffer.GetSize() || !buffer.IsValid()) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("WriteRow: row %lu with %lu bytes refused\n", row, length);
        return 0;
    }
    if (buffer.WriteToFile(this, GetRowpos(row), length) != length) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in CPubFile::WriteRow()\n");
        return 0;
    }
    return 1;
}

Srgb CPubFile::GetPalettenEintrag(WORD index)
{
    const WORD type = GetPubFileType();
    if ((type != 1 && type != 2) || index > 255)
        return Srgb{0, 0, 0};
    return Srgb{m_Palette[3 * index], m_Palette[3 * index + 1], m_Palette[3 * index + 2]};
}

// Only indexed files can be changed; the grey ramp of type 1 is fixed. The change stays in memory
// until WriteHeader.
void CPubFile::SetPalettenEintrag(WORD index, const Srgb& entry)
{
    if (GetPubFileType() != 2 || index > 255)
        return;
    m_Palette[3 * index] = entry.red;
    m_Palette[3 * index + 1] = entry.green;
    m_Palette[3 * index + 2] = entry.blue;
}

void CPubFile::SetGraphValues() { GenerateGraphTranslationTable(); }

void CPubFile::GenerateGraphTranslationTable() { trvfle::FillGreyTranslationTable(*this); }
