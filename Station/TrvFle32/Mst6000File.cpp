/*
 * Reads a pattern spread over three files and presents it as KGV values, single rows and a small
 * overview picture. The order of calls matters: OpenTRV, then ReadHeader for the header image,
 * then ReadRowlenInfo, which expands the run table into a length and a position per row, then
 * HeaderToKGV, which needs the row total found there. ReadRow looks a row up in those two tables
 * and reads it from the main file. GenerateOverview samples rows through ReadRow and takes size
 * and resolution from the KGV block, so it comes last.
 */
#include "Station/TrvFle32/Mst6000File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/ByteOrder.h"

namespace {

// NaN passes through arithmetic, so whatever is derived from a missing value is itself
// recognisable as missing.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// The class library's file positions are signed 32-bit values.
constexpr uint64_t kLargestFilePosition = 0x7FFFFFFF;

}  // namespace

CMst6000File::CMst6000File(const char* fileName) : CFileIO(fileName) {}

CMst6000File::~CMst6000File()
{
    // One open file of the three is enough to need closing, as a failed OpenTRV can leave some of
    // them open.
    if (m_bOpen || m_bHd2Open || m_bHd1Open) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        CMst6000File::CloseTRV();
    }
}

WORD CMst6000File::HeaderWord(DWORD offset) const
{
    // Offset 48 is the last that holds a whole word; 49 gives 0. Before a header has been read the
    // image is all zeros, so words read as 0.
    if (offset + 1 >= kHeaderBytes)
        return 0;
    return win32::ReadLittleEndian<WORD>(m_Header + offset);
}

int CMst6000File::CreateTRV(const DWORD&, const DWORD&, WORD, PUBTYPE) { return 0; }

BOOL CMst6000File::OpenSideFile(CFile& file, const char* extension, int readOnly)
{
    std::string name = m_strTRVFileName;
    // The last four characters are replaced whatever they are: ROSE.MST becomes ROSE.HD2. A name
    // shorter than four characters is replaced entirely.
    name.replace(name.size() >= 4 ? name.size() - 4 : 0, std::string::npos, extension);
    const UINT flags = (readOnly ? CFile::modeRead : CFile::modeReadWrite) | CFile::shareDenyNone | CFile::typeBinary;
    BOOL opened = FALSE;
    try {
        // Open reports a failure through its return value or by throwing; both end in the same
        // error record below.
        CFileException error;
        opened = file.Open(name.c_str(), flags, &error);
    } catch (CException* e) {
        e->Delete();
        opened = FALSE;
    }
    if (!opened) {
        TRVFLE_RECORD_ERROR(1020);
        TRVERROR_WriteToLOGFile("Error in OpenTRV File: %s\n", name.c_str());
    }
    return opened;
}

int CMst6000File::OpenTRV(int readOnly)
{
    // Side files left from an earlier open are closed first, because the same CFile objects are
    // opened again.
    if (m_bHd2Open || m_bHd1Open)
        CloseSideFiles();
    const int opened = CFileIO::OpenTRV(readOnly);
    m_bHd2Open = OpenSideFile(m_Hd2, ".HD2", readOnly);
    m_bHd1Open = OpenSideFile(m_Hd1, ".HD1", readOnly);
    // Success needs all three files. Those that did open stay open after a failure until CloseTRV
    // or the destructor runs.
    return opened && m_bHd2Open && m_bHd1Open ? 1 : 0;
}

int CMst6000File::CloseSideFiles()
{
    int result = 1;
    // Each file is paired with its flag. The flag drops even when Close throws, so a failing file
    // is not closed twice and does not keep the other one open.
    for (auto [file, open] : {std::pair{&m_Hd2, &m_bHd2Open}, std::pair{&m_Hd1, &m_bHd1Open}}) {
        if (!*open)
            continue;
        try {
            file->Close();
        } catch (CException* e) {
            e->Delete();
            TRVFLE_RECORD_ERROR(1024);
            TRVERROR_WriteToLOGFile("Fehler bei Close\n");
            result = 0;
        }
        *open = FALSE;
    }
    return result;
}

int CMst6000File::CloseTRV()
{
    const int result = CFileIO::CloseTRV();
    CloseSideFiles();
    // The result is that of the main file; trouble with a side file shows in the error record and
    // the log.
    return result;
}

int CMst6000File::ReadHeader(PARAMETERSET)
{
    // Cleared before the read, so a header that fails to load does not leave the picture of an
    // earlier one behind.
    if (m_pOverview != nullptr)
        m_pOverview->Fill(kOverviewBytes, 0);
    // Read into a local copy first, so m_Header keeps its old contents when the read fails.
    BYTE bytes[kHeaderBytes] = {};
    UINT got = 0;
    if (m_bHd2Open) {
        try {
            m_Hd2.Seek(0, CFile::begin);
            got = m_Hd2.Read(bytes, sizeof bytes);
        } catch (CException* e) {
            e->Delete();
            got = 0;
        }
    }
    if (got < sizeof bytes) {
        // A header cut short is not taken: none of its words would be what the file meant.
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile("CMst6000File::ReadHeader: %u of %u header bytes\n", got, kHeaderBytes);
        return 0;
    }
    std::memcpy(m_Header, bytes, sizeof bytes);
    return 1;
}

int CMst6000File::ReadRowlenInfo()
{
    // The old tables go first: on an early return GetRowlen and GetRowpos give 0 and ReadRow
    // refuses, instead of serving stale rows.
    m_pRowlen.reset();
    m_pRowpos.reset();
    m_dwTableRows = 0;
    m_dwTotalRows = 0;
    const DWORD pairs = HeaderWord(2);
    const DWORD rowBytes = BytesPerRow();
    if (rowBytes < 1 || rowBytes > kLargestRowBytes) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CMst6000File::ReadRowlenInfo: %lu bytes per row\n", rowBytes);
        return 0;
    }
    // The run table; values the file does not hold read as 0.
    CBuffer runs(std::max<DWORD>(4 * pairs, 4));
    if (!runs.IsValid()) {
        TRVFLE_RECORD_ERROR(5);
        return 0;
    }
    int result = 1;
    DWORD got = 0;
    if (pairs != 0) {
        got = m_bHd1Open ? runs.ReadFromFile(&m_Hd1, 0, 4 * pairs) : 0;
        if (got < 4 * pairs) {
            TRVFLE_RECORD_ERROR(1021);
            TRVERROR_WriteToLOGFile("CMst6000File::ReadRowlenInfo: run table cut short\n");
            // The whole buffer is zeroed and the part that exists is read again. With 3 pairs (12
            // bytes) and 10 bytes in the file, the last count becomes 0. The tables are still
            // built from this, but the result is 0.
            runs.Fill(4 * pairs, 0);
            if (got != 0 && m_bHd1Open)
                runs.ReadFromFile(&m_Hd1, 0, got);
            result = 0;
        }
    }
    // The sum in 64 bits: the 16-bit header field cannot hold a long pattern, and the limit is
    // checked before any table is made.
    uint64_t total = 0;
    // Two counts per pair. At most 131070 counts of 65535 come to about 8.6 billion, more than 32
    // bits hold.
    for (DWORD i = 0; i < 2 * pairs; ++i)
        total += runs.GetWord(i);
    if (total > kLargestRowCount) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CMst6000File::ReadRowlenInfo: %llu rows\n", static_cast<unsigned long long>(total));
        return 0;
    }
    const DWORD rows = static_cast<DWORD>(total);
    // At least one entry is allocated, so a pattern without rows still gets valid tables.
    m_pRowlen = std::make_unique<CBuffer>(std::max<DWORD>(2 * rows, 2));
    m_pRowpos = std::make_unique<CBuffer>(std::max<DWORD>(4 * rows, 4));
    if (!m_pRowlen->IsValid() || !m_pRowpos->IsValid()) {
        m_pRowlen.reset();
        m_pRowpos.reset();
        TRVFLE_RECORD_ERROR(5);
        return 0;
    }
    DWORD row = 0;
    // 384000 rows of 8000 bytes end at 3072000000, which still fits a DWORD.
    DWORD position = 0;
    // Position advances over stored rows only. With 100 bytes per row, the pair (2, 3) puts rows 0
    // and 1 at 0 and 100; rows 2 to 4 get length 0 and position 200, where the next pair's first
    // stored row begins.
    for (DWORD i = 0; i < pairs; ++i) {
        const DWORD stored = runs.GetWord(2 * i), empty = runs.GetWord(2 * i + 1);
        for (DWORD k = 0; k < stored; ++k, ++row) {
            m_pRowlen->SetWord(row, static_cast<WORD>(rowBytes));
            m_pRowpos->SetDWord(row, position);
            position += rowBytes;
        }
        for (DWORD k = 0; k < empty; ++k, ++row) {
            m_pRowlen->SetWord(row, 0);
            m_pRowpos->SetDWord(row, position);
        }
    }
    m_dwTableRows = rows;
    m_dwTotalRows = rows;
    // The header image keeps the sum as its own field can hold it.
    win32::WriteLittleEndian<WORD>(m_Header + 24, static_cast<WORD>(rows));
    try {
        // Taken once here; ReadRow checks rows against this value and not against the file's
        // current length.
        m_qwMstLength = m_bOpen ? GetLength() : 0;
    } catch (CException* e) {
        e->Delete();
        m_qwMstLength = 0;
    }
    return result;
}

int CMst6000File::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 1;
    m_nParameterSet = set;
    // The default goes into the header image itself, so the height is not 0 when it serves as a
    // divisor below.
    if (HeaderWord(32) == 0)
        win32::WriteLittleEndian<WORD>(m_Header + 32, 640);
    const double R = m_dwTotalRows;
    const DWORD pixels = 8 * BytesPerRow();
    const double P = pixels;
    const DWORD drop = HeaderWord(6);
    const double d = drop;
    // A row pitch of 0 gives no resolution: every value formed from it is refused.
    const double pitch = HeaderWord(12);
    // Micrometres per row become rows per millimetre: a pitch of 100 gives 10.
    const double rx = pitch != 0 ? 1000.0 / pitch : kNoValue;
    const double w = HeaderWord(32);
    // Pixels per millimetre across the height: 800 bytes are 6400 pixels, and over 640 mm that
    // gives 10.
    const double ry = P / w;
    const double lengthValue = HeaderWord(14);
    const WORD mode = HeaderWord(16);

    ClearValidAll();
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    StoreComputed(2, R);
    StoreComputed(3, P);
    StoreComputed(4, d);
    StoreComputed(5, rx);
    StoreComputed(6, ry);
    double f = 0;
    bool fractionFound = false;
    // The drop is stored in whole pixels, so a third of 6400 can be held only as 2133. When IsNear
    // accepts a fraction, the drop is formed from it: 640 / 3 = 213.33 mm instead of 213.3. The
    // first match ends the search.
    for (double k : {0.5, 0.25, 0.75, 1.0 / 3.0, 2.0 / 3.0}) {
        if (IsNear(pixels, drop, k)) {
            f = k;
            fractionFound = true;
            break;
        }
    }
    StoreComputed(7, R / rx);
    StoreComputed(8, w);
    StoreComputed(9, fractionFound ? f * w : d / ry);
    // GenerateOverview reads this 0 as rows of plain pixels, not run lengths.
    StoreComputed(10, 0);

    // Has to run before the GetDefault calls below.
    CalcDefaultMaschineParameter();
    const double speed = m_pKGV->GetDefault(25);
    // Hundredths to units: 1500 gives 15.
    StoreComputed(11, HeaderWord(36) * 0.01);
    StoreComputed(16, R / rx);
    StoreComputed(17, w);
    // The same length as KGV 9, since d / P * w equals d / ry.
    const double engravedDrop = (fractionFound ? f : d / P) * w;
    StoreComputed(18, engravedDrop);
    StoreComputed(19, 1);
    StoreComputed(20, rx);
    StoreComputed(21, ry);
    StoreComputed(22, 0);
    StoreComputed(23, lengthValue / rx);
    StoreComputed(24, mode);
    StoreComputed(25, speed);
    StoreComputed(26, pitch + 25);
    StoreComputed(27, m_pKGV->GetDefault(27));
    StoreComputed(28, m_pKGV->GetDefault(28));
    // Takes the length in rows, whereas KGV 23 holds it in millimetres.
    StoreComputed(29, EngravingTime(speed, w, lengthValue, mode));
    StoreComputed(79, w);
    StoreComputed(30, 1);
    StoreComputed(31, 1);

    // The second group of indices is filled as well, whatever the machine group is.
    const double drum = m_pKGV->GetDefault(80);
    StoreComputed(80, drum);
    StoreComputed(34, R / rx);
    StoreComputed(35, w);
    StoreComputed(36, engravedDrop);
    StoreComputed(37, rx);
    StoreComputed(38, ry);
    StoreComputed(39, lengthValue / rx);
    StoreComputed(40, w);
    StoreComputed(41, 0);
    StoreComputed(42, 1);
    StoreComputed(43, 0);
    StoreComputed(44, 0);
    StoreComputed(45, m_pKGV->GetDefault(45));
    StoreComputed(46, m_pKGV->GetDefault(46));
    StoreComputed(47, PlottingFocus(rx));
    SetParameter(12, "No Remark", 1, 0);
    // Needs KGV 16 from above. Without a resolution the row count is passed on as missing.
    const double plottedRows = std::isfinite(rx) ? std::trunc(KGV(16) * rx) : kNoValue;
    StoreComputed(48, PlottingTime(m_pKGV->GetDefault(46), drum, plottedRows, 1));
    StoreComputed(49, 1);
    StoreComputed(50, 1);
    return 1;
}

DWORD CMst6000File::GetRowlen(DWORD row)
{
    return m_pRowlen && row < m_dwTableRows ? m_pRowlen->GetWord(row) : 0;
}

DWORD CMst6000File::GetRowpos(DWORD row)
{
    // 0 is also the position of the first row, so it does not by itself mean a failure.
    return m_pRowpos && row < m_dwTableRows ? m_pRowpos->GetDWord(row) : 0;
}

int CMst6000File::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE)
{
    if (!m_pRowlen || row >= m_dwTableRows) {
        length = 0;
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    length = GetRowlen(row);
    // An empty row succeeds without touching the buffer, so callers have to look at length before
    // using the data.
    if (length == 0)
        return 1;
    // A row larger than the caller's buffer, or one the .MST file does not hold whole, is not
    // read: the buffer stays as it was.
    const uint64_t end = uint64_t{GetRowpos(row)} + length;
    if (length > buffer.GetSize() || !buffer.IsValid() || end > kLargestFilePosition || !EndsInsideFile(end, m_qwMstLength)) {
        // length still holds the row's stored length here, so the result has to be checked first.
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    if (buffer.ReadFromFile(this, GetRowpos(row), length) != length) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    return 1;
}

CBuffer* CMst6000File::GetOverviewBufferEx(DWORD* width, DWORD* height)
{
    // This also zeroes the overview, so the buffer returned holds no picture until
    // GenerateOverview has run.
    ReadHeader(4);
    if (width != nullptr)
        *width = m_dwTotalRows;
    if (height != nullptr)
        *height = 8 * BytesPerRow();
    return m_pOverview;
}

int CMst6000File::GenerateOverview()
{
    if (m_pOverview == nullptr)
        return 0;
    const double R = KGV(2), P = KGV(3), rx = KGV(5), ry = KGV(6);
    // The buffers hold the longest stored row and its pixels (at least the 150 zoomed ones).
    const DWORD rowBytes = std::clamp<DWORD>(BytesPerRow(), 1, kLargestRowBytes);
    CBuffer rowBuffer(std::max(rowBytes, kOverviewSide));
    CBuffer work(std::max(8 * rowBytes, kOverviewSide));
    if (!rowBuffer.IsValid() || !work.IsValid()) {
        TRVFLE_RECORD_ERROR(5);
        TRVERROR_WriteToLOGFile("Insufficient Memory to generate overview\n");
        return 0;
    }
    // 239 is the background; the part of the square the pattern does not cover keeps it.
    m_pOverview->Fill(m_pOverview->GetSize(), 239);
    // Ratio of length to height in real size. A missing resolution makes it non-finite and is
    // caught by the next test.
    const double a = (R / rx) / (P / ry);
    if (!std::isfinite(a) || a <= 0 || R < 1 || P < 1) {
        TRVERROR_WriteToLOGFile("GenerateOverview: the pattern has no size\n");
        return 0;
    }
    DWORD n, m;
    // The longer side gets 150 and the other shrinks in proportion: 1280 by 640 mm gives a = 2, so
    // n = 150 and m = 75. A ratio of 400 would cut m to 0, hence the lower limit of 1.
    if (a > 1) {
        n = kOverviewSide;
        m = std::max<DWORD>(1, static_cast<DWORD>(std::min(150.0 / a, 150.0)));
    } else {
        n = std::max<DWORD>(1, static_cast<DWORD>(std::min(a * 150.0, 150.0)));
        m = kOverviewSide;
    }
    work.SetZoomFactor(P / m);
    const bool runLength = KGV(10) != 0;
    // The cap comes before the cast, because converting a double outside the DWORD range is
    // undefined.
    const DWORD lastRow = static_cast<DWORD>(std::min(R, 4294967295.0)) - 1;
    const DWORD pixelsToClear = std::min(static_cast<DWORD>(std::min(P, 4294967295.0)), work.GetSize());
    BYTE* overview = m_pOverview->GetData();
    int result = 1;
    for (DWORD i = 0; i < n; ++i) {
        // Samples evenly spaced rows: with 12800 rows and n = 150, column 149 takes row 12714.
        // Patterns with fewer rows than columns repeat rows.
        const DWORD r = std::min(static_cast<DWORD>(i * (R / n)), lastRow);
        DWORD length = 0;
        if (!ReadRow(r, rowBuffer, length, 1)) {
            TRVFLE_RECORD_ERROR(1021);
            result = 0;
            // The column keeps the background and the remaining rows are still drawn, but the
            // result is 0.
            continue;
        }
        if (length != 0) {
            // Cleared so that pixels of the previous row do not show through.
            work.Fill(pixelsToClear, 0);
            if (runLength)
                rowBuffer.BitByteCodierungLL(work, length, 239);
            else
                rowBuffer.BitByteCodierungPX(work, length, 239);
            work.Zoom(rowBuffer, m);
        } else {
            // ReadRow left the buffer untouched, so it still holds the previous zoomed row.
            rowBuffer.Fill(kOverviewSide, 0);
        }
        const BYTE* zoomed = rowBuffer.GetData();
        for (DWORD l = 0; l < m; ++l)
            overview[i + kOverviewSide * l] = zoomed[m - 1 - l] != 0 ? 0 : 239;
    }
    return result;
}
