#include "Station/TrvFle32/Sep7000File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/SepHeaderKGV.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/WinError.h"

namespace {

constexpr int kSetupAutoSaveTRVFiles = 80;
constexpr DWORD kLargestRowCount = 384000;
constexpr DWORD kLargestPixelCount = 64000;

void CopyText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

}  // namespace

CSep7000File::CSep7000File(const char* fileName) : CFileIO(fileName) {}

CSep7000File::~CSep7000File()
{
    if (m_bOpen) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        CFileIO::CloseTRV();
    }
}

DWORD CSep7000File::LargestRow() const
{
    return RunLengthRows() ? kLargestRunLengthRow : (m_Header.dwPixelY + 7) / 8;
}

int CSep7000File::CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE)
{
    // A separation the header check would refuse is not created: its row table and positions
    // could not even be addressed.
    if (width < 1 || width > kLargestRowCount || height < 1 || height > kLargestPixelCount) {
        TRVFLE_RECORD_ERROR(1020);
        return 0;
    }
    SepHeader header;
    header.lData = static_cast<LONG>(2 * width + 256 + kOverviewBytes);
    header.fRevnr = 4.0f;
    CopyText(header.customer, sizeof header.customer, "No Customer");
    CopyText(header.date, sizeof header.date, "No Date");
    header.dwPixelX = width;
    header.dwPixelY = height;
    header.fResx = header.fResy = 10.0f;
    header.flags = static_cast<WORD>((screenCount & 1) | SepHeader::kFlagOverview);
    header.overviewPosition = 2 * width + 256;
    CopyText(header.remark, sizeof header.remark, "No Remark");

    const DWORD error = trvfle::detail::WriteNewFile(m_strTRVFileName.c_str(), [&](trvfle::detail::NewFileSink& sink) {
        BYTE bytes[SepHeader::kSize] = {};
        header.Serialize(bytes);
        if (!sink.Write(bytes, sizeof bytes))
            return false;
        const std::string zeros(std::max<size_t>(2 * size_t{width}, kOverviewBytes), '\0');
        return sink.Write(zeros.data(), 2 * size_t{width}) && sink.Write(zeros.data(), kOverviewBytes);
    });
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        TRVFLE_RECORD_ERROR(87);
        return 0;
    }
    if (error == ERROR_WRITE_FAULT || error == ERROR_DISK_FULL) {
        TRVFLE_RECORD_ERROR(1022);
        return 0;
    }
    if (error != 0) {
        TRVFLE_RECORD_ERROR(1020);
        return 0;
    }
    m_Header = header;
    return 1;
}

int CSep7000File::ReadHeader(PARAMETERSET)
{
    BYTE bytes[SepHeader::kSize] = {};
    UINT got = 0;
    try {
        Seek(0, CFile::begin);
        got = Read(bytes, sizeof bytes);
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile("Fehler in CSep7000::ReadHeader()\n");
        return 0;
    }
    if (got < sizeof bytes) {
        // Half a header is no header: nothing of it is taken.
        TRVFLE_RECORD_ERROR(1021);
        m_Header = SepHeader();
        return 0;
    }
    m_Header.Parse(bytes);
    if (!CheckSepHeader(&m_Header)) {
        TRVFLE_RECORD_ERROR(1028);
        return 0;
    }
    int result = 1;
    if (m_Header.flags & SepHeader::kFlagOverview) {
        if (m_pOverview == nullptr ||
            m_pOverview->ReadFromFile(this, m_Header.overviewPosition, kOverviewBytes) != kOverviewBytes) {
            TRVFLE_RECORD_ERROR(1021);
            result = 0;
        }
    } else {
        m_Header.overviewPosition = 0;
        if (m_pOverview != nullptr)
            m_pOverview->Fill(kOverviewBytes, 0);
        TRVERROR_WriteToLOGFile("no Overview inside, filled now with black \n");
    }
    return result;
}

int CSep7000File::WriteHeader()
{
    if (HDWSETUP_GetSetupValue(kSetupAutoSaveTRVFiles) == 0)
        return 1;
    const bool overview = (m_Header.flags & SepHeader::kFlagOverview) != 0;
    // An overview placed over the header or the row table would overwrite them.
    if (overview && m_Header.overviewPosition < SepHeader::kSize + 2 * uint64_t{m_Header.dwPixelX}) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in WriteHeader()\n");
        return 0;
    }
    try {
        BYTE bytes[SepHeader::kSize] = {};
        m_Header.Serialize(bytes);
        Seek(0, CFile::begin);
        Write(bytes, sizeof bytes);
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in WriteHeader()\n");
        return 0;
    }
    if (overview) {
        if (m_pOverview == nullptr ||
            m_pOverview->WriteToFile(this, m_Header.overviewPosition, kOverviewBytes) != kOverviewBytes) {
            TRVFLE_RECORD_ERROR(1022);
            TRVERROR_WriteToLOGFile("Fehler in WriteHeader()\n");
            return 0;
        }
    }
    return 1;
}

int CSep7000File::ReadRowlenInfo()
{
    const DWORD rows = m_Header.dwPixelX;
    if (rows == 0 || rows > kLargestRowCount) {
        TRVERROR_WriteToLOGFile("Fehler in CSep7000::ReadRowlenInfo\n");
        return 0;
    }
    // Tables of another row count (a header read again) are made anew: they would not cover
    // the rows the header now names.
    if (m_pRowlen) {
        TRVERROR_WriteToLOGFile("Warning: m_pRowlen nochmals angefordert\n");
        if (m_dwTableRows != rows)
            m_pRowlen.reset();
    }
    if (m_pRowpos) {
        TRVERROR_WriteToLOGFile("Warning: m_pRowpos nochmals angefordert\n");
        if (m_dwTableRows != rows)
            m_pRowpos.reset();
    }
    if (!m_pRowlen)
        m_pRowlen = std::make_unique<CBuffer>(2 * rows);
    if (!m_pRowpos)
        m_pRowpos = std::make_unique<CBuffer>(4 * rows);
    m_dwTableRows = rows;
    if (!m_pRowlen->IsValid() || !m_pRowpos->IsValid()) {
        m_pRowlen.reset();
        m_pRowpos.reset();
        m_dwTableRows = 0;
        TRVFLE_RECORD_ERROR(5);
        return 0;
    }
    int result = 1;
    if (m_pRowlen->ReadFromFile(this, SepHeader::kSize, 2 * rows) != 2 * rows) {
        TRVERROR_WriteToLOGFile("Fehler beim Lesen der Reihenlaengeninformationen\n");
        TRVFLE_RECORD_ERROR(1021);
        m_pRowlen->Fill(2 * rows, 0);
        result = 0;
    }
    uint64_t position = static_cast<DWORD>(m_Header.lData);
    for (DWORD i = 0; i < rows; ++i) {
        m_pRowpos->SetDWord(i, static_cast<DWORD>(std::min<uint64_t>(position, 0xFFFFFFFFu)));
        position += m_pRowlen->GetWord(i);
    }
    try {
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
        m_qwFileLength = 0;
    }
    return result;
}

int CSep7000File::WriteRowlenInfo()
{
    if (!HasRowTables()) {
        TRVERROR_WriteToLOGFile("Fehler in CSep7000::WriteRowlenReadRowlenInfo\n");
        return 0;
    }
    if (m_pRowlen->WriteToFile(this, SepHeader::kSize, 2 * m_dwTableRows) != 2 * m_dwTableRows) {
        TRVERROR_WriteToLOGFile("Fehler in CSep7000::WriteRowlenReadRowlenInfo\n");
        return 0;
    }
    return 1;
}

int CSep7000File::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 1;
    m_nParameterSet = set;
    ClearValidAll();
    const SepHeader& h = m_Header;
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, h.dwPixelX, 1, 0);
    SetParameter(3, h.dwPixelY, 1, 0);
    SetParameter(4, h.dwDrop, 1, 0);
    SetParameter(5, h.fResx, 1, 0);
    SetParameter(6, h.fResy, 1, 0);
    SetParameter(7, h.dwPixelX / static_cast<double>(h.fResx), 1, 0);
    SetParameter(8, h.dwPixelY / static_cast<double>(h.fResy), 1, 0);
    double drop = 0;
    bool dropFound = false;
    for (double k : {0.5, 0.25, 0.75, 1.0 / 3.0, 2.0 / 3.0}) {
        if (IsNear(h.dwPixelY, h.dwDrop, k)) {
            drop = k;
            dropFound = true;
            break;
        }
    }
    if (dropFound)
        SetParameter(9, drop * (h.dwPixelY / static_cast<double>(h.fResy)), 1, 0);
    else
        SetParameter(9, h.dwDrop / static_cast<double>(h.fResy), 1, 0);
    SetParameter(10, static_cast<WORD>(h.flags & SepHeader::kFlagRunLength), 1, 0);
    SetParameter(11, h.fOparea, 1, 0);
    SetParameter(13, WORD{1}, 1, 0);
    CalcDefaultMaschineParameter();
    CalcDefaultEngravingParameter();
    CalcDefaultScanningParameter();
    CalcDefaultPlottingParameter();

    trvfle::SepHeaderToKGV(*this, h, set, dropFound ? drop : 0.0, false);
    return 1;
}

int CSep7000File::KGVToHeader(PARAMETERSET requested)
{
    if (!m_pKGV)
        return 0;
    const PARAMETERSET set = m_nParameterSet == 1 ? requested : m_nParameterSet;
    SepHeader h = m_Header;
    if (!trvfle::KGVToSepHeader(*this, h, set))
        return 0;
    if (!(h.flags & SepHeader::kFlagOverview)) {
        const uint64_t behindTable = 2 * uint64_t{h.dwPixelX} + 256;
        if (h.lData >= 0 && static_cast<uint64_t>(h.lData) >= behindTable + kOverviewBytes) {
            h.overviewPosition = static_cast<DWORD>(behindTable);
        } else {
            try {
                h.overviewPosition = GetLength();
            } catch (CException* e) {
                e->Delete();
                TRVERROR_WriteToLOGFile("Fehler in CSep7000File::KGVToHeader()\n");
                return 0;
            }
        }
        h.flags |= SepHeader::kFlagOverview;
    }
    m_Header = h;
    return 1;
}

DWORD CSep7000File::GetRowlen(DWORD row)
{
    return m_pRowlen && row < m_dwTableRows ? m_pRowlen->GetWord(row) : 0;
}

DWORD CSep7000File::GetRowpos(DWORD row)
{
    return m_pRowpos && row < m_dwTableRows ? m_pRowpos->GetDWord(row) : 0;
}

bool CSep7000File::RowInsideFile(DWORD row)
{
    return EndsInsideFile(uint64_t{GetRowpos(row)} + GetRowlen(row), m_qwFileLength);
}

int CSep7000File::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE)
{
    if (!HasRowTables() || row >= m_dwTableRows) {
        length = 0;
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    length = GetRowlen(row);
    if (length == 0)
        return 1;
    // A stored length the format cannot hold, a row beyond the end of the file or one larger
    // than the caller's buffer is not read: the buffer stays as it was.
    if (length > LargestRow() || length > buffer.GetSize() || !buffer.IsValid() || !RowInsideFile(row)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    if (m_pReadCache != nullptr) {
        if (!m_pReadCache->ReadRow(row, buffer))
            return 0;
        return 1;
    }
    if (buffer.ReadFromFile(this, GetRowpos(row), length) != length) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    return 1;
}

int CSep7000File::WriteRow(DWORD row, CBuffer& buffer, DWORD length)
{
    if (!m_bWritingStarted) {
        m_dwWritePosition = m_Header.lData >= 0 ? static_cast<DWORD>(m_Header.lData) : 0;
        m_bWritingStarted = TRUE;
        m_dwNextWriteRow = 0;
        m_dwLargestWriteRow = LargestRow();
        if (m_dwWriteCacheSize != 0 && m_pWriteCache == nullptr) {
            m_pWriteCache = new CWriteCache(this, m_Header.dwPixelX, m_dwWritePosition, m_dwLargestWriteRow,
                                            m_dwWriteCacheSize, m_nCacheBufferFlag);
            if (!m_pWriteCache->IsValid()) {
                delete m_pWriteCache;
                m_pWriteCache = nullptr;
            }
        }
    }
    // Rows go to the file in order, each within what the row table and the format can hold;
    // anything else would put a row over another or wrap its 16-bit length.
    if (!HasRowTables() || row != m_dwNextWriteRow || row >= m_dwTableRows || length > m_dwLargestWriteRow ||
        length > buffer.GetSize() || (length != 0 && !buffer.IsValid())) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("WriteRow: row %lu with %lu bytes refused\n", row, length);
        return 0;
    }
    if (uint64_t{m_dwWritePosition} + length > 0xFFFFFFFFu) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in WriteRow()\n");
        return 0;
    }
    int result = 1;
    if (m_pWriteCache != nullptr) {
        result = m_pWriteCache->WriteRow(row, buffer, length);
    } else if (length != 0) {
        result = buffer.WriteToFile(this, m_dwWritePosition, length) == length ? 1 : 0;
    }
    if (!result) {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler in WriteRow()\n");
        return 0;
    }
    m_pRowpos->SetDWord(row, m_dwWritePosition);
    m_pRowlen->SetWord(row, static_cast<WORD>(length));
    m_dwWritePosition += length;
    ++m_dwNextWriteRow;
    return 1;
}

CBuffer* CSep7000File::GetOverviewBufferEx(DWORD* width, DWORD* height)
{
    ReadHeader(4);
    if (width != nullptr)
        *width = m_Header.dwPixelX;
    if (height != nullptr)
        *height = m_Header.dwPixelY;
    return m_pOverview;
}

int CSep7000File::GenerateOverview()
{
    if (m_pOverview == nullptr)
        return 0;
    // The row buffer takes the largest stored row (run-length rows reach 31999 bytes) and at
    // least the 150 zoomed pixels.
    CBuffer row(std::max(LargestRow(), kOverviewSide));
    CBuffer expanded(kLargestPixelCount);
    if (!row.IsValid() || !expanded.IsValid()) {
        TRVFLE_RECORD_ERROR(5);
        TRVERROR_WriteToLOGFile("Insufficient Memory to generate overview\n");
        return 0;
    }
    m_pOverview->Fill(m_pOverview->GetSize(), 239);
    const double rows = KGV(2), pixels = KGV(3);
    const double x = (rows / KGV(5)) / (pixels / KGV(6));
    if (!std::isfinite(x) || x <= 0 || rows < 1 || pixels < 1) {
        TRVERROR_WriteToLOGFile("GenerateOverview: the design has no size\n");
        return 0;
    }
    DWORD columns, lines;
    if (x > 1) {
        columns = kOverviewSide;
        lines = std::max<DWORD>(1, static_cast<DWORD>(std::min(150.0 / x, 150.0)));
    } else {
        columns = std::max<DWORD>(1, static_cast<DWORD>(std::min(150.0 * x, 150.0)));
        lines = kOverviewSide;
    }
    const double step = rows / columns;
    expanded.SetZoomFactor(pixels / lines);
    const bool runLength = KGV(10) != 0;
    const DWORD pixelsToClear = static_cast<DWORD>(std::min(pixels, static_cast<double>(expanded.GetSize())));
    const DWORD lastRow = static_cast<DWORD>(std::min(rows, 4294967295.0)) - 1;
    BYTE* overview = m_pOverview->GetData();
    for (DWORD c = 0; c < columns; ++c) {
        const DWORD r = std::min(static_cast<DWORD>(c * step), lastRow);
        DWORD length = 0;
        if (!ReadRow(r, row, length, 1)) {
            TRVFLE_RECORD_ERROR(1021);
            return 0;
        }
        if (length != 0) {
            // The zoom reads the first KGV 3 pixels only; a short code leaves none of an
            // earlier row among them.
            expanded.Fill(pixelsToClear, 0);
            if (runLength)
                row.BitByteCodierungLL(expanded, length, 239);
            else
                row.BitByteCodierungPX(expanded, length, 239);
            expanded.Zoom(row, lines);
        } else {
            row.Fill(kOverviewSide, 0);
        }
        const BYTE* zoomed = row.GetData();
        for (DWORD g = 0; g < lines; ++g)
            overview[c + kOverviewSide * g] = zoomed[lines - 1 - g] != 0 ? 0 : 239;
    }
    return 1;
}

DWORD CSep7000File::EnableReadCache(DWORD size, int)
{
    DropReadCache();
    m_dwReadCacheSize = 0;
    if (size == 0 || !HasRowTables())
        return 0;
    ReadCacheDescription d;
    d.file = this;
    d.runLength = KGV(10) != 0 ? 1 : 0;
    d.rowBytes = d.runLength ? 0 : (m_Header.dwPixelY + 7) / 8;
    d.size = size;
    d.firstPosition = GetRowpos(0);
    uint64_t total = 0;
    for (DWORD i = 0; i < m_dwTableRows; ++i)
        total += GetRowlen(i);
    // Rows beyond the end of the file are never cached: the window would read past it.
    if (total > 0xFFFFFFFFu || uint64_t{d.firstPosition} + total > m_qwFileLength)
        total = m_qwFileLength > d.firstPosition ? m_qwFileLength - d.firstPosition : 0;
    d.totalLength = static_cast<DWORD>(total);
    d.rows = m_dwTableRows;
    d.fixedMemory = 1;
    return InstallReadCache(d);
}

DWORD CSep7000File::EnableWriteCache(DWORD size, int) { return SwitchWriteCache(size); }

DWORD CSep7000File::GetRealPatternLength()
{
    const DWORD rows = std::min<DWORD>(trvfle::WholeParameter(*this, 2), m_dwTableRows);
    uint64_t sum = 0;
    for (DWORD i = 0; i < rows; ++i)
        sum += GetRowlen(i);
    return static_cast<DWORD>(std::min<uint64_t>(sum, 0xFFFFFFFFu));
}
