/*
 * Creates, reads and writes separation files laid out as a header, a table of 16-bit row lengths,
 * a small overview picture and the row data, where dwPixelX counts rows and dwPixelY the pixels in
 * a row. Reading goes through ReadHeader, then ReadRowlenInfo, which turns the lengths into file
 * positions, and then ReadRow, directly or through a read cache. Writing takes rows strictly in
 * order through WriteRow, which changes the tables only in memory until WriteRowlenInfo stores
 * them. HeaderToKGV and KGVToHeader carry values between m_Header and the numbered parameter
 * block, on which GenerateOverview also relies.
 */
#include "Station/TrvFle32/Sep7000File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WinError.h"

namespace {

constexpr int kSetupAutoSaveTRVFiles = 80;
// Counted in rows (dwPixelX), while the next limit counts pixels in one row (dwPixelY). At this
// limit the length table takes 768000 bytes and the position table in memory twice that.
constexpr DWORD kLargestRowCount = 384000;
constexpr DWORD kLargestPixelCount = 64000;

// Copies at most size - 1 characters, so a longer text is cut and the zero from the memset always
// ends the field. Clearing the whole field also keeps leftover bytes out of the file.
void CopyText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The whole-number form of a parameter, as the block's getters give it.
DWORD WholeParameter(const CFileIO& file, KGVINDEX index)
{
    // Starts at 0 so that the result is defined even if the getter stores nothing; the status it
    // returns is not looked at.
    DWORD value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

WORD WordParameter(const CFileIO& file, KGVINDEX index)
{
    WORD value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

float FloatParameter(const CFileIO& file, KGVINDEX index)
{
    float value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

// Both ends of the range count, and a single invalid parameter fails the whole group.
bool AllValid(const CKGVParameter& block, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (!block.GetValid(i))
            return false;
    }
    return true;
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

// Gives the upper limit in bytes for one stored row. Bitmap rows pack eight pixels to a byte,
// rounded up: 1001 pixels need (1001 + 7) / 8 = 126 bytes.
DWORD CSep7000File::LargestRow() const
{
    return RunLengthRows() ? kLargestRunLengthRow : (m_Header.dwPixelY + 7) / 8;
}

// Writes a complete but empty file: header, a row table of zeros and a zeroed overview. Zero
// lengths make each row read back as empty until rows are written. m_Header takes the new header
// only once the file exists, so a failed call leaves the old one in place.
int CSep7000File::CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE)
{
    // A separation the header check would refuse is not created: its row table and positions
    // could not even be addressed.
    if (width < 1 || width > kLargestRowCount || height < 1 || height > kLargestPixelCount) {
        TRVFLE_RECORD_ERROR(1020);
        return 0;
    }
    SepHeader header;
    // Row data starts behind header, table and overview. With 1000 rows the table ends at 2 * 1000
    // + 256 = 2256, which is the overview position, and the rows begin kOverviewBytes later.
    header.lData = static_cast<LONG>(2 * width + 256 + kOverviewBytes);
    header.fRevnr = 4.0f;
    CopyText(header.customer, sizeof header.customer, "No Customer");
    CopyText(header.date, sizeof header.date, "No Date");
    header.dwPixelX = width;
    header.dwPixelY = height;
    header.fResx = header.fResy = 10.0f;
    // Only the lowest bit of screenCount reaches the flags; higher bits would otherwise spill into
    // flags with other meanings.
    header.flags = static_cast<WORD>((screenCount & 1) | SepHeader::kFlagOverview);
    header.overviewPosition = 2 * width + 256;
    CopyText(header.remark, sizeof header.remark, "No Remark");

    const DWORD error = trvfle::detail::WriteNewFile(m_strTRVFileName.c_str(), [&](trvfle::detail::NewFileSink& sink) {
        BYTE bytes[SepHeader::kSize] = {};
        header.Serialize(bytes);
        if (!sink.Write(bytes, sizeof bytes))
            return false;
        // One block serves both writes, so it is sized for the larger of the table and the
        // overview.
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

// Loads the header and, if its flag says there is one, the overview. A failed overview read
// returns 0 although the header fields have been accepted and stay in m_Header.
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
        // The overview flag stays clear here, which is how KGVToHeader later knows that it still
        // has to choose a place for the picture.
        m_Header.overviewPosition = 0;
        if (m_pOverview != nullptr)
            m_pOverview->Fill(kOverviewBytes, 0);
        TRVERROR_WriteToLOGFile("no Overview inside, filled now with black \n");
    }
    return result;
}

// Stores m_Header at the start of the file and then the overview at its recorded position. When
// the auto-save setup value is 0 nothing is written and the result is still 1, so success does not
// prove that the file changed.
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

// Loads the stored lengths and derives each row's position from them, since the file holds no
// positions. It needs the header first, because dwPixelX sizes both tables and lData is where the
// first row starts.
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
        // Compares with the count of the earlier call, so m_dwTableRows must not be updated before
        // both tables have been checked.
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
    // Both tables are dropped together, so that one never exists without the other after a failed
    // allocation.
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
        // Zero lengths make all rows empty, so a partly read table cannot send ReadRow to
        // arbitrary places.
        m_pRowlen->Fill(2 * rows, 0);
        result = 0;
    }
    // Running sum of the lengths: with lData = P and lengths 10, 0 and 5 the positions become P, P
    // + 10 and P + 10. It is kept in 64 bits and capped when stored, because a wrapped position
    // would point back into the front of the file.
    uint64_t position = static_cast<DWORD>(m_Header.lData);
    for (DWORD i = 0; i < rows; ++i) {
        m_pRowpos->SetDWord(i, static_cast<DWORD>(std::min<uint64_t>(position, 0xFFFFFFFFu)));
        position += m_pRowlen->GetWord(i);
    }
    try {
        // A snapshot of the file size, against which RowInsideFile and EnableReadCache measure the
        // rows. If the size cannot be found it becomes 0.
        m_qwFileLength = GetLength();
    } catch (CException* e) {
        e->Delete();
        m_qwFileLength = 0;
    }
    return result;
}

// Stores only the lengths; ReadRowlenInfo rebuilds the positions by adding them up. Call it after
// the last WriteRow, which by itself updates the table in memory only.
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

// Fills the parameter block from m_Header. The common values are set for each set, the engraver
// group only for sets 0 and 3, the plotter group only for set 2, and both groups only if the
// header marks their data as valid. Having no block counts as success.
int CSep7000File::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 1;
    m_nParameterSet = set;
    // Must come before the first SetParameter, so that no validity mark from an earlier header
    // survives for a value not set this time.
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
    // A drop in whole pixels can only approximate a fraction such as one third. With 1000 pixels
    // at resolution 10, a drop of 333 that IsNear accepts as 1/3 gives 33.33 from the exact
    // fraction, not 33.3 from the pixels. The first match wins.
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

    // strnlen bounds the text by the field, because a remark read from a file may fill it without
    // a closing zero.
    const std::string remark = win32::Cp1252ToUtf8(std::string_view(h.remark, strnlen(h.remark, sizeof h.remark)));
    // The values for KGV 28, 43 and 44 are taken from the header only with this flag; otherwise 0
    // is handed on.
    const bool sep4 = (h.flags & SepHeader::kFlagSep4Data) != 0;
    if ((set == 0 || set == 3) && h.engraverDataValid != 0) {
        SetParameter(16, h.fBas, 1, 0);
        SetParameter(17, h.fHas, 1, 0);
        // The drop is scaled to the height fHas. Without a matching fraction, 100 of 1000 pixels
        // at fHas 640 give 64, which dropFrom in KGVToHeader turns back into 100 pixels.
        SetParameter(18, dropFound ? drop * h.fHas : h.dwDrop / static_cast<double>(h.dwPixelY) * h.fHas, 1, 0);
        SetParameter(19, h.repeats, 1, 0);
        SetParameter(20, h.fGhres, 1, 0);
        SetParameter(21, h.dwPixelY / static_cast<double>(h.fHas), 1, 0);
        SetParameter(22, h.fGravurbeginn, 1, 0);
        SetParameter(23, h.fDruckbreite, 1, 0);
        SetParameter(24, h.engravingMode, 1, 0);
        SetParameter(25, h.fCutspeed, 1, 0);
        SetParameter(26, h.fEngrfokus, 1, 0);
        SetParameter(27, h.fLaserpower, 1, 0);
        SetParameter(12, remark.c_str(), 1, 0);
        SetParameter(28, sep4 ? static_cast<double>(h.fPulsverlaeng) : 0.0, 1, 0);
        // The third argument is width times resolution cut to a whole number, so 1000.5 at
        // resolution 10 gives 10005.
        SetParameter(29,
                     EngravingTime(h.fCutspeed, h.fSumfang,
                                   std::trunc(static_cast<double>(h.fDruckbreite) * static_cast<double>(h.fGhres)),
                                   h.engravingMode),
                     1, 0);
        SetParameter(79, h.fSumfang, 1, 0);
        SetParameter(30, WORD{1}, 1, 0);
        SetParameter(31, h.engraverWord, 1, 0);
    }
    if (set == 2 && h.plotterDataValid != 0) {
        SetParameter(34, h.fBaf, 1, 0);
        SetParameter(35, h.fHaf, 1, 0);
        SetParameter(36, dropFound ? drop * h.fHaf : h.dwDrop / static_cast<double>(h.dwPixelY) * h.fHaf, 1, 0);
        SetParameter(37, h.fPlhres, 1, 0);
        SetParameter(38, h.dwPixelY / static_cast<double>(h.fHaf), 1, 0);
        SetParameter(39, h.fPlotbreite, 1, 0);
        SetParameter(40, h.fPlothoehe, 1, 0);
        SetParameter(41, h.fPlotbeginn, 1, 0);
        SetParameter(42, h.plotMode, 1, 0);
        SetParameter(45, h.fPlotpower, 1, 0);
        SetParameter(46, h.fPlotspeed, 1, 0);
        SetParameter(47, h.fPlotfokus, 1, 0);
        SetParameter(12, remark.c_str(), 1, 0);
        SetParameter(43, sep4 ? static_cast<double>(h.fStartDeltaX) : 0.0, 1, 0);
        SetParameter(44, sep4 ? static_cast<double>(h.fStartDeltaY) : 0.0, 1, 0);
        const double drum = m_pKGV->GetDefault(80);
        SetParameter(48,
                     PlottingTime(h.fPlotspeed, drum,
                                  std::trunc(static_cast<double>(h.fPlotbreite) * static_cast<double>(h.fPlhres)),
                                  h.plotMode),
                     1, 0);
        SetParameter(80, drum, 1, 0);
        SetParameter(49, WORD{1}, 1, 0);
        SetParameter(50, h.plotterWord, 1, 0);
    }
    return 1;
}

// Builds the header from the parameter block, the reverse of HeaderToKGV. It changes memory only;
// WriteHeader brings the result into the file. KGV 1 to 10 must all be valid.
int CSep7000File::KGVToHeader(PARAMETERSET requested)
{
    if (!m_pKGV)
        return 0;
    // The set remembered by HeaderToKGV overrides the caller's, except when it is 1.
    const PARAMETERSET set = m_nParameterSet == 1 ? requested : m_nParameterSet;
    if (!AllValid(*m_pKGV, 1, 10)) {
        TRVERROR_WriteToLOGFile("KGV Parameterblock unvollstaendig");
        return 0;
    }
    // The remark goes into the file as Windows-1252; a text that code page cannot hold is
    // refused rather than altered.
    const std::optional<std::string> remark = win32::Utf8ToCp1252(m_pKGV->Text(12));
    if (!remark) {
        TRVERROR_WriteToLOGFile("KGVToHeader: remark cannot be stored in the file's code page\n");
        return 0;
    }
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    // All changes go into a copy that replaces m_Header at the very end, so a failure on the way
    // leaves the header as it was.
    SepHeader h = m_Header;
    h.dwPixelX = WholeParameter(*this, 2);
    h.dwPixelY = WholeParameter(*this, 3);
    h.dwDrop = WholeParameter(*this, 4);
    h.fResx = FloatParameter(*this, 5);
    h.fResy = FloatParameter(*this, 6);
    if (KGV(10) != 0)
        h.flags |= SepHeader::kFlagRunLength;
    else
        h.flags &= static_cast<WORD>(~SepHeader::kFlagRunLength);
    std::memset(h.remark, 0, sizeof h.remark);
    // Longer remarks are cut one byte short of the field to keep a closing zero. Windows-1252 uses
    // one byte per character, so the cut cannot split one.
    std::memcpy(h.remark, remark->data(), std::min(remark->size(), sizeof h.remark - 1));
    h.fOparea = FloatParameter(*this, 11);
    h.fBas = FloatParameter(*this, 16);
    h.fHas = FloatParameter(*this, 17);

    // The repeat drop in pixels from a millimetre ratio; a ratio that cannot be formed keeps
    // the drop and marks the parameter.
    auto dropFrom = [&](KGVINDEX drop, KGVINDEX height, bool intoKGV4) {
        // Needs h.dwPixelY already set from KGV 3. Adding 0.5 rounds to the nearest pixel: 1000 *
        // 64 / 640 + 0.5 is cut to 100. A zero height gives an infinite or undefined ratio, which
        // the next test catches before the cast to DWORD.
        const double ratio = h.dwPixelY * KGV(drop) / KGV(height) + 0.5;
        if (!std::isfinite(ratio) || h.dwPixelY == 0 || ratio < 0 || ratio >= 4294967296.0) {
            m_pKGV->SetFehlerFlag(4);
            TRVERROR_WriteToLOGFile("KGV 4 not computed: divisor 0 or not finite\n");
            return;
        }
        // The remainder keeps the drop below one repeat, so a drop of the full height, 1000 of
        // 1000 pixels, becomes 0.
        h.dwDrop = static_cast<DWORD>(ratio) % h.dwPixelY;
        if (intoKGV4)
            SetParameter(4, h.dwDrop, 1, 0);
    };
    if (set == 0 || set == 3)
        dropFrom(18, 17, true);
    h.repeats = WholeParameter(*this, 19);
    h.fGhres = FloatParameter(*this, 20);
    h.fGravurbeginn = FloatParameter(*this, 22);
    h.fDruckbreite = FloatParameter(*this, 23);
    h.engravingMode = WordParameter(*this, 24);
    h.fCutspeed = FloatParameter(*this, 25);
    h.fEngrfokus = FloatParameter(*this, 26);
    h.fLaserpower = FloatParameter(*this, 27);
    h.fPulsverlaeng = FloatParameter(*this, 28);
    h.fStartDeltaX = h.fStartDeltaY = 0;
    // Without this flag HeaderToKGV would report 0 in place of the stored KGV 28, 43 and 44.
    h.flags |= SepHeader::kFlagSep4Data;
    h.engravingTime = WordParameter(*this, 29);
    h.fSumfang = FloatParameter(*this, 79);
    // One invalid value among KGV 16 to 31 marks the engraver data as not valid, and HeaderToKGV
    // then skips the whole group. The plotter data follows the same rule with KGV 34 to 50.
    if (AllValid(*m_pKGV, 16, 31)) {
        h.engraverDataValid = 1;
        h.engraverWord = WordParameter(*this, 31);
    } else {
        h.engraverDataValid = 0;
        h.engraverWord = 0;
    }
    h.fBaf = FloatParameter(*this, 34);
    h.fHaf = FloatParameter(*this, 35);
    if (set == 2)
        dropFrom(36, 35, true);
    h.fPlhres = FloatParameter(*this, 37);
    h.fPlotbreite = FloatParameter(*this, 39);
    h.fPlothoehe = FloatParameter(*this, 40);
    h.fPlotbeginn = FloatParameter(*this, 41);
    h.fPlotfokus = FloatParameter(*this, 47);
    h.fPlotpower = FloatParameter(*this, 45);
    h.fPlotspeed = FloatParameter(*this, 46);
    h.plotMode = WordParameter(*this, 42);
    h.plottingTime = WordParameter(*this, 48);
    h.fStartDeltaX = FloatParameter(*this, 43);
    h.fStartDeltaY = FloatParameter(*this, 44);
    h.flags |= SepHeader::kFlagSep4Data;
    if (AllValid(*m_pKGV, 34, 50)) {
        h.plotterDataValid = 1;
        h.plotterWord = WordParameter(*this, 50);
    } else {
        h.plotterDataValid = 0;
        h.plotterWord = 0;
    }
    // Has to follow the two group checks and the first use of KGV 5 and 6, because it overrides
    // their results: both groups are marked not valid and the resolutions come from KGV 57 and 58.
    // The new drop is not copied back to KGV 4.
    if (set == 1) {
        dropFrom(56, 55, false);
        h.engraverDataValid = h.plotterDataValid = 0;
        h.engraverWord = h.plotterWord = 0;
        h.fResx = FloatParameter(*this, 57);
        h.fResy = FloatParameter(*this, 58);
    }
    if (!(h.flags & SepHeader::kFlagOverview)) {
        const uint64_t behindTable = 2 * uint64_t{h.dwPixelX} + 256;
        // The overview goes between table and row data if that gap is large enough; for 1000 rows
        // it starts at 2256 and lData must be at least 2256 + kOverviewBytes. Otherwise it is
        // placed at the present end of the file, behind the rows.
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

// Returns 0 for a row outside the table as well as for an empty row, so callers that must tell
// them apart check the row number first, as ReadRow does.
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
    // Adds in 64 bits, since a position capped at 0xFFFFFFFF plus a length would wrap in 32 bits
    // and seem to lie inside the file.
    return WithinFile(uint64_t{GetRowpos(row)} + GetRowlen(row), m_qwFileLength);
}

// Reads the stored bytes of one row without decoding them. An empty row succeeds with length 0 and
// leaves the buffer alone, so the caller must look at length before using the contents. After a
// refusal length may still hold the table's value.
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

// Appends one row and records its position and length. The first call fixes the start position and
// the row limit from the header, so the header must be complete by then. A row that fails leaves
// the counters unchanged, and the same row number is expected next.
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
            // A cache that cannot be set up is not an error: the rows then go straight to the
            // file.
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
    // Positions are stored as 32-bit values, so the end of the row has to fit into 32 bits too.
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
    // The tables change only after the write has succeeded. An empty row is recorded as well and
    // leaves the write position where it is, matching the sums ReadRowlenInfo forms later.
    m_pRowpos->SetDWord(row, m_dwWritePosition);
    m_pRowlen->SetWord(row, static_cast<WORD>(length));
    m_dwWritePosition += length;
    ++m_dwNextWriteRow;
    return 1;
}

// Reads the header again on each call, which also reloads the overview and replaces m_Header.
// Width is the number of rows and height the pixels per row of the design, not the size of the
// picture; either pointer may be null.
CBuffer* CSep7000File::GetOverviewBufferEx(DWORD* width, DWORD* height)
{
    ReadHeader(4);
    if (width != nullptr)
        *width = m_Header.dwPixelX;
    if (height != nullptr)
        *height = m_Header.dwPixelY;
    return m_pOverview;
}

// Draws the design into the overview square by sampling one stored row per picture column. The
// parameter block must describe the design and the row tables must be loaded. The picture changes
// only in memory, and a row that cannot be read leaves it partly drawn.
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
    // 239 is the background value; parts of the square the design does not cover keep it.
    m_pOverview->Fill(m_pOverview->GetSize(), 239);
    const double rows = KGV(2), pixels = KGV(3);
    // The ratio of the sides in real size. 2000 rows by 1000 pixels, both at resolution 10, give
    // 2, hence 150 columns and 75 lines; a ratio of 0.5 gives 75 columns and 150 lines. Very thin
    // designs still get one column or line.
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
    // The earlier test that rows is at least 1 keeps this subtraction from wrapping.
    const DWORD lastRow = static_cast<DWORD>(std::min(rows, 4294967295.0)) - 1;
    BYTE* overview = m_pOverview->GetData();
    for (DWORD c = 0; c < columns; ++c) {
        // With 2000 rows and 150 columns the step is 13.33, so column 149 samples row 1986. The
        // limit guards against rounding past the last row.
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
            // The zoomed pixels overwrite the stored code in row, which is no longer needed
            // because the next ReadRow fills it again.
            expanded.Zoom(row, lines);
        } else {
            // ReadRow left the buffer alone, so it still holds the previous column's pixels, which
            // would otherwise be drawn twice.
            row.Fill(kOverviewSide, 0);
        }
        const BYTE* zoomed = row.GetData();
        for (DWORD g = 0; g < lines; ++g)
            overview[c + kOverviewSide * g] = zoomed[lines - 1 - g] != 0 ? 0 : 239;
    }
    return 1;
}

// Replaces any existing cache and returns the size granted, or 0 if there is none. It needs the
// tables from ReadRowlenInfo. After a failure ReadRow goes on reading directly from the file.
DWORD CSep7000File::EnableReadCache(DWORD size, int)
{
    DropReadCache();
    m_dwReadCacheSize = 0;
    if (size == 0 || !HasRowTables())
        return 0;
    ReadCacheDescription d;
    d.file = this;
    d.runLength = KGV(10) != 0 ? 1 : 0;
    // Run-length rows differ in size, so 0 is passed instead of a fixed row size.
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
    m_pReadCache = new CReadCache(d);
    if (!m_pReadCache->IsValid()) {
        DropReadCache();
        return 0;
    }
    m_dwReadCacheSize = size;
    return size;
}

// Only notes the size; the cache itself is built by the first WriteRow, so the size has to be set
// before writing starts.
DWORD CSep7000File::EnableWriteCache(DWORD size, int)
{
    if (size == 0 || size == m_dwWriteCacheSize)
        DropWriteCache();
    m_dwWriteCacheSize = size;
    return size;
}

// Adds up the stored bytes of the rows, not their pixels. The row count comes from KGV 2 but never
// exceeds the loaded table, and a sum beyond 32 bits is reported as 0xFFFFFFFF.
DWORD CSep7000File::GetRealPatternLength()
{
    const DWORD rows = std::min<DWORD>(WholeParameter(*this, 2), m_dwTableRows);
    uint64_t sum = 0;
    for (DWORD i = 0; i < rows; ++i)
        sum += GetRowlen(i);
    return static_cast<DWORD>(std::min<uint64_t>(sum, 0xFFFFFFFFu));
}
