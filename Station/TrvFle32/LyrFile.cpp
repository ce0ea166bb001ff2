/*
 * Moves a layer file's parameters between a binary record and the KGV block, and turns stored rows
 * into output values. ReadHeader fills m_Record from the reader object and HeaderToKGV spreads it
 * over the KGV indices; KGVToHeader and WriteHeader go the other way. The reader works on one
 * current screen, so SetSchablonenindexEx writes the old screen back before it selects and loads
 * the next. ReadRow takes its row width from m_Record, so a header has to be read first, and it
 * maps grey values through a table built from KGV 71, 72 and the raster graph.
 */
#include "Station/TrvFle32/LyrFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Station/TrvFle32/GreyGraph.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ombrawrp/LayerFile.h"
#include "platform/ports/Trvasm32.h"

namespace {

constexpr int kPlotterGroup = 1;
// A screen mask is a 32-bit DWORD with one bit per screen, so screen 32 is the last one a mask can
// name.
constexpr int kMostScreens = 32;

}  // namespace

// The factory is needed just long enough to make the layer-file object and is released whether or
// not that worked. A failed creation sets the pointer back to null, the state the other methods
// test before they use the reader.
CLyrFile::CLyrFile(const char* fileName) : CFileIO(fileName)
{
    IOmbraFactory* factory = nullptr;
    if (DllGetClassFactory(&factory) && factory != nullptr) {
        if (!factory->CreateLayerFile(&m_pLayerFile))
            m_pLayerFile = nullptr;
        factory->Release();
    }
    if (m_pLayerFile == nullptr)
        TRVERROR_WriteToLOGFile("CLyrFile: no layer file reader for %s\n", m_strTRVFileName.c_str());
}

CLyrFile::~CLyrFile()
{
    if (m_pLayerFile != nullptr) {
        // Close has to come before Release, since the object may be gone once this reference is
        // given up.
        if (m_bOpen)
            m_pLayerFile->Close();
        m_pLayerFile->Release();
    }
    // Nothing of the class library's file was opened.
    m_bOpen = FALSE;
}

// Sets other than 2 and 3, set 0 included, take the engraver's kind.
int CLyrFile::KindOf(PARAMETERSET set)
{
    switch (set) {
    case 2:
        return 0;
    case 3:
        return 2;
    default:
        return 1;
    }
}

// Screens count from 1, so the 0 given without a reader stands for no screen; GetSchablonenindexEx
// turns it into an empty mask.
int CLyrFile::CurrentScreen() { return m_pLayerFile != nullptr ? m_pLayerFile->GetCurrentScreen() : 0; }

int CLyrFile::OpenTRV(int readOnly)
{
    m_nReadOnly = readOnly;
    if (m_pLayerFile == nullptr || !m_pLayerFile->Open(m_strTRVFileName.c_str(), readOnly)) {
        TRVFLE_RECORD_ERROR(1020);
        TRVERROR_WriteToLOGFile("Error in OpenTRV File: %s\n", m_strTRVFileName.c_str());
        m_bOpen = FALSE;
        return 0;
    }
    m_bOpen = TRUE;
    return 1;
}

int CLyrFile::CloseTRV()
{
    if (m_pLayerFile == nullptr)
        return 0;
    // Cleared before the call, so the destructor does not close a second time even when Close
    // fails.
    m_bOpen = FALSE;
    return m_pLayerFile->Close();
}

int CLyrFile::ReadHeader(PARAMETERSET set)
{
    if (m_pLayerFile == nullptr) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    const int screen = CurrentScreen();
    m_pLayerFile->SetParameterKind(screen, KindOf(set));
    // The record is fetched once. While this flag is down a call just sets the parameter kind and
    // gives 1, which keeps later calls from overwriting m_Record.
    if (!m_bHeaderToRead)
        return 1;
    int result = m_pLayerFile->ReadHeader(screen, m_Record.Bytes(), m_pOverview);
    if (result && set == 3 && m_Record.U8(CLayerRecord::kValidAt) == 0) {
        // No exposer parameters: the engraver's stand in for them.
        m_pLayerFile->SetParameterKind(screen, 1);
        result = m_pLayerFile->ReadHeader(screen, m_Record.Bytes(), m_pOverview);
        // Remembered because the record now holds engraver data although the set is still 3:
        // SetSchablonenindexEx has to write it back as kind 1.
        m_bEngraverFallback = TRUE;
    }
    m_bHeaderToRead = FALSE;
    if (result)
        m_bRecordRead = TRUE;
    return result;
}

// Writes m_Record as it stands, so changed KGV values reach the file only if KGVToHeader has run
// before.
int CLyrFile::WriteHeader()
{
    if (m_pLayerFile == nullptr) {
        TRVFLE_RECORD_ERROR(1022);
        return 0;
    }
    const int result = m_pLayerFile->WriteHeader(CurrentScreen(), m_Record.Bytes());
    if (!result)
        TRVFLE_RECORD_ERROR(1022);
    m_bHeaderToRead = TRUE;
    return result;
}

// Without a KGV block there is nothing to fill and the call counts as done; without a reader it
// fails. Values are taken from fixed byte offsets of the record, which have to match those
// KGVToHeader writes.
int CLyrFile::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 1;
    if (m_pLayerFile == nullptr)
        return 0;
    m_nParameterSet = set;
    const CLayerRecord& r = m_Record;
    CalcDefaultMaschineParameter();
    CalcDefaultScanningParameter();
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, r.U32(0), 1, 0);
    SetParameter(3, r.U32(4), 1, 0);
    // KGV 4 is the product of KGV 9 and KGV 6: 320 at 10 gives 3200.
    StoreComputed(4, r.F64(8) * r.F64(24));
    StoreComputed(5, r.F64(16));
    StoreComputed(6, r.F64(24));
    // A resolution of 0 leaves the sizes unformed: flagged, never infinite.
    StoreComputed(7, r.U32(0) / r.F64(16));
    StoreComputed(8, r.U32(4) / r.F64(24));
    StoreComputed(9, r.F64(8));
    SetParameter(10, WORD{0}, 1, 0);
    SetParameter(13, WORD{0}, 1, 0);
    const WORD valid = r.U8(CLayerRecord::kValidAt);
    // The value at offset 104 times KGV 5, cut to whole rows for the time formulas: 100.05 at 10
    // gives 1000.
    const double rows = std::trunc(r.F64(104) * r.F64(16));
    // The machine group, not the parameter set, picks the KGV indices. Both branches share record
    // offsets: offset 40 goes to KGV 34 here and to KGV 16 below. KGVToHeader must therefore run
    // with the same group, or it would write from indices this pass did not fill.
    if (m_nMachineGroup == kPlotterGroup) {
        StoreComputed(34, r.F64(40));
        StoreComputed(35, r.F64(48));
        // Pixels per millimetre that cannot be formed leave the drop unformed too, rather
        // than a quotient over an infinity that would pass for 0.
        const double perMillimetre = r.U32(4) / r.F64(24);
        // The divisor is the same quotient as KGV 8. With 6400 pixels and 10 at offset 24 it is
        // 640, so 320 at offset 56 and 640 at offset 48 give 320 * 640 / 640 = 320.
        StoreComputed(36, std::isfinite(perMillimetre) ? r.F64(56) * r.F64(48) / perMillimetre
                                                       : std::numeric_limits<double>::quiet_NaN());
        StoreComputed(37, r.F64(64));
        StoreComputed(38, r.F64(72));
        SetParameter(49, valid, 1, 0);
        SetParameter(50, r.U32(84), 1, 0);
        const std::pair<KGVINDEX, size_t> doubles[] = {{39, 104}, {40, 112}, {41, 120}, {43, 128},
                                                       {44, 136}, {46, 144}, {47, 152}, {45, 160}};
        for (const auto& [index, offset] : doubles)
            StoreComputed(index, r.F64(offset));
        SetParameter(42, r.U16(178), 1, 0);
        // The plotter reads its plotting time from KGV 48; KGV 29 keeps it for callers that
        // look there.
        const double time = PlottingTime(r.F64(144), r.F64(88), rows, r.U16(178));
        StoreComputed(29, time);
        StoreComputed(48, time);
        StoreComputed(80, r.F64(96));
    } else {
        const std::pair<KGVINDEX, size_t> doubles[] = {{16, 40},  {17, 48},  {18, 56},  {20, 64},  {21, 72},
                                                       {23, 104}, {22, 120}, {25, 144}, {26, 152}, {27, 160},
                                                       {28, 168}};
        for (const auto& [index, offset] : doubles)
            StoreComputed(index, r.F64(offset));
        SetParameter(30, valid, 1, 0);
        SetParameter(19, r.U32(80), 1, 0);
        SetParameter(31, r.U32(84), 1, 0);
        SetParameter(24, r.U16(176), 1, 0);
        // The time is derived and KGVToHeader does not write it, so it is computed anew on each
        // load.
        StoreComputed(29, EngravingTime(r.F64(144), r.F64(88), rows, r.U16(176)));
        StoreComputed(79, r.F64(88));
    }
    SetParameter(71, r.U16(180), 1, 0);
    SetParameter(72, r.U16(182), 1, 0);
    StoreComputed(73, r.F64(184));
    StoreComputed(74, r.F64(192));
    SetParameter(76, r.Text(CLayerRecord::kText76At, CLayerRecord::kText76Bytes).c_str(), 1, 0);
    StoreComputed(11, r.F64(200));
    for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
        m_pKGV->SetRastergraph(i, r.U16(CLayerRecord::kGraphAt + 2 * i), 1);
    // Has to follow KGV 71, KGV 72 and the graph entries, because the translation table is built
    // from them.
    SetGraphValues();
    const std::string remark = r.Text(CLayerRecord::kText92At, CLayerRecord::kText92Bytes);
    // An empty text leaves KGV 92 as it was.
    if (!remark.empty())
        SetParameter(92, remark.c_str(), 1, 0);
    // Runs last, when the values are in place, and covers the indices of both machine groups.
    for (KGVINDEX i = 1; i <= 93; ++i)
        MakeParameterInrange(i);
    return 1;
}

// Overwrites just the fields listed here; the rest of the record keeps what was read, such as
// offset 88 for the plotter group and offset 96 for the others. The record should therefore have
// been read first, which SetSchablonenindexEx checks with m_bRecordRead.
int CLyrFile::KGVToHeader(PARAMETERSET)
{
    if (!m_pKGV || m_pLayerFile == nullptr)
        return 0;
    CLayerRecord& r = m_Record;
    DWORD rows = 0, pixels = 0;
    GetParameter(2, rows, 0);
    GetParameter(3, pixels, 0);
    r.SetU32(0, rows);
    r.SetU32(4, pixels);
    r.SetF64(16, KGV(5));
    r.SetF64(24, KGV(6));
    auto word = [&](KGVINDEX index) {
        WORD value = 0;
        GetParameter(index, value, 0);
        return value;
    };
    auto whole = [&](KGVINDEX index) {
        DWORD value = 0;
        GetParameter(index, value, 0);
        return value;
    };
    if (m_nMachineGroup == kPlotterGroup) {
        const std::pair<size_t, KGVINDEX> doubles[] = {{40, 34},  {48, 35},  {56, 36},  {64, 37},  {72, 38},
                                                       {104, 39}, {112, 40}, {120, 41}, {128, 43}, {136, 44},
                                                       {144, 46}, {152, 47}, {160, 45}, {96, 80}};
        for (const auto& [offset, index] : doubles)
            r.SetF64(offset, KGV(index));
        r.SetU16(CLayerRecord::kValidAt, word(49));
        r.SetU32(84, whole(50));
        r.SetU16(178, word(42));
    } else {
        const std::pair<size_t, KGVINDEX> doubles[] = {{40, 16},  {48, 17},  {56, 18},  {64, 20},  {72, 21},
                                                       {104, 23}, {120, 22}, {144, 25}, {152, 26}, {160, 27},
                                                       {168, 28}, {88, 79}};
        for (const auto& [offset, index] : doubles)
            r.SetF64(offset, KGV(index));
        r.SetU16(CLayerRecord::kValidAt, word(30));
        r.SetU32(80, whole(19));
        r.SetU32(84, whole(31));
        r.SetU16(176, word(24));
    }
    r.SetU16(180, word(71));
    r.SetU16(182, word(72));
    r.SetF64(184, KGV(73));
    r.SetF64(192, KGV(74));
    r.SetText(CLayerRecord::kText76At, CLayerRecord::kText76Bytes, m_pKGV->Text(76));
    r.SetF64(200, KGV(11));
    for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
        r.SetU16(CLayerRecord::kGraphAt + 2 * i, m_pKGV->GetRastergraph(i));
    r.SetText(CLayerRecord::kText92At, CLayerRecord::kText92Bytes, m_pKGV->Text(92));
    return 1;
}

// A result of 0 may also be the length of an empty row; the recorded 1021 is what marks a failure.
DWORD CLyrFile::GetRowlen(DWORD row)
{
    DWORD length = 0;
    if (m_pLayerFile == nullptr || !m_pLayerFile->GetRowLength(CurrentScreen(), row, &length)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    return length;
}

int CLyrFile::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    // The layer file writes up to the record's pixels per row into the buffer it is given and
    // knows nothing of its size: a smaller buffer is never handed over.
    const DWORD pixels = m_Record.U32(4);
    if (m_pLayerFile == nullptr || !buffer.IsValid() || pixels > buffer.GetSize()) {
        length = 0;
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    BYTE* destination = buffer.GetData();
    // The reader may fill the caller's buffer or point this at memory of its own; the code below
    // copes with both.
    BYTE* delivered = destination;
    DWORD got = 0;
    const int result = m_pLayerFile->ReadRow(CurrentScreen(), row, &delivered, &got);
    if (!result) {
        length = 0;
        TRVFLE_RECORD_ERROR(1021);
        return result;
    }
    // Rebuilt for each row, so a change of KGV 71, KGV 72 or the graph between two rows takes
    // effect.
    GenerateGraphTranslationTable();
    // A row without data counts as a full row of zeros and still passes through the table: with
    // KGV 71 at 0 and a threshold of 128 its pixels come out as 255.
    if (got == 0) {
        std::memset(destination, 0, pixels);
        got = pixels;
    } else if (got > buffer.GetSize() || delivered == nullptr) {
        length = 0;
        TRVFLE_RECORD_ERROR(1021);
        TRVERROR_WriteToLOGFile("CLyrFile::ReadRow: row %lu of %lu bytes does not fit\n", row, got);
        return 0;
    } else if (delivered != destination) {
        // The reader's memory may overlap the destination, which memcpy would not allow.
        std::memmove(destination, delivered, got);
    }
    // Other row types get the stored values untranslated.
    if (rowType == 0)
        ASM_GrtReiheTransformieren(destination, m_GraphTranslationTable, static_cast<int>(got));
    length = got;
    return result;
}

WORD CLyrFile::GetSchablonenanzahl()
{
    if (m_pLayerFile == nullptr)
        return 0;
    return static_cast<WORD>(std::clamp(m_pLayerFile->GetScreenCount(), 0, 0xFFFF));
}

void CLyrFile::SetSchablonenindexEx(DWORD mask)
{
    if (mask == 0) {
        TRVERROR_WriteToLOGFile("SetSchablonenindexEx: no screen in mask 0, nothing selected\n");
        return;
    }
    if (m_pLayerFile == nullptr)
        return;
    const PARAMETERSET set = m_nParameterSet;
    // The record belongs to the screen that is still selected, so it is written before
    // SelectScreen; afterwards it would land in the new screen. If no record was read, nothing is
    // written.
    if (m_bRecordRead) {
        KGVToHeader(set);
        // The kind is set again because a repeated ReadHeader for set 3 puts the reader back on
        // kind 2, although the fallback record is engraver data.
        if (set == 0 || (set == 3 && m_bEngraverFallback))
            m_pLayerFile->SetParameterKind(CurrentScreen(), 1);
        else if (set == 2)
            m_pLayerFile->SetParameterKind(CurrentScreen(), 0);
        WriteHeader();
    }
    // Bit 0 is screen 1 and the lowest set bit wins: mask 6 (binary 110) selects screen 2.
    const int screen = std::countr_zero(mask) + 1;
    m_pLayerFile->SelectScreen(screen);
    // Goes to the reader directly, since this class's ReadHeader would change the parameter kind
    // and can skip the read.
    m_bRecordRead = m_pLayerFile->ReadHeader(CurrentScreen(), m_Record.Bytes(), m_pOverview) ? TRUE : FALSE;
    m_bHeaderToRead = FALSE;
    HeaderToKGV(set);
    if (set == 0 && m_pKGV != nullptr && KGV(79) != m_pKGV->GetDefault(79))
        CalcEngravingParameterReaktion(79);
}

DWORD CLyrFile::GetSchablonenindexEx()
{
    // Screens beyond 32 have no bit of their own in the mask.
    const int screen = CurrentScreen();
    if (screen < 1 || screen > kMostScreens)
        return 0;
    // The inverse of the selection: screen 3 gives mask 4, screen 32 the top bit.
    return DWORD{1} << (screen - 1);
}

const char* CLyrFile::GetScreenName(int screen)
{
    const char* name = m_pLayerFile != nullptr ? m_pLayerFile->GetScreenName(screen) : nullptr;
    return name != nullptr ? name : "";
}

Srgb CLyrFile::GetPalettenEintrag(WORD index)
{
    if (index > 255)
        return Srgb{0, 0, 0};
    // The scale is inverted: index 0 shows as white, 255 as black.
    const BYTE value = static_cast<BYTE>(255 - index);
    return Srgb{value, value, value};
}

void CLyrFile::Recalculate2LVGraph(WORD threshold, unsigned char* table)
{
    if (table != nullptr)
        trvfle::FillTwoLevelTable(threshold, table);
}

void CLyrFile::SetGraphValues() { GenerateGraphTranslationTable(); }

// Maps a stored grey value to an output value. The 255 fill is the final table when there is no
// KGV block, and the part below the threshold in two-level mode.
void CLyrFile::GenerateGraphTranslationTable()
{
    BYTE* table = m_GraphTranslationTable;
    std::memset(table, 255, 256);
    if (!m_pKGV)
        return;
    WORD rasterType = 0, threshold = 0;
    GetParameter(71, rasterType, 0);
    GetParameter(72, threshold, 0);
    if (rasterType == 0) {
        const int t = std::min<int>(threshold, 255);
        // A threshold of 128 sends 0 to 127 to 255 and 128 to 255 to 0. From 255 upwards only
        // entry 255 becomes 0.
        std::memset(table + t, 0, 256 - t);
        return;
    }
    // Graph entries are capped at 255 before the subtraction, so it cannot wrap: 55 gives 200, 300
    // gives 0.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(255 - std::min<WORD>(m_pKGV->GetRastergraph(i), 255));
}
