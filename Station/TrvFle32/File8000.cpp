/*
 * Reads and writes design files built from tagged, linked records, and delivers their pixel rows
 * translated through lookup tables of the selected screen. ReadHeader follows the record links and
 * then selects a screen; that selection copies the records into the numbered KGV parameters and
 * builds the mask and gradation tables. KGVToHeader carries parameters back into the records in
 * memory, and WriteHeader saves them. Init must run before ReadHeader, since it creates the header
 * and the scanner. The row methods share one work row and the current design, screen and table
 * pointers, so calls on one object must not overlap.
 */
#include "Station/TrvFle32/File8000.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/SepHeaderKGV.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/buffer/RowDecoders.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/CodePage.h"

namespace {

// The two file types whose pixels take two bytes; m_bWide is derived from them.
constexpr FILETYPE kD16 = 8, kG16 = 10;
// Counted in 16-bit elements, so the largest row fits as words, and a row of byte pixels has twice
// the room it needs.
constexpr DWORD kWorkRowPixels = CFile8000::kLargestPixelCount;
// The work row starts this many elements into its block: buffers of whole pages and the work row
// would otherwise share their addresses modulo 4 KiB, and the stores of a translation would stall
// the loads of the next pixels.
constexpr DWORD kWorkRowShift = 200;

// KGV 71 from the stored raster type, and back.
int RasterTypeToKGV(int32_t stored)
{
    // The codes are permuted, not shifted: 1 and 2 change places, 3 and 4 become 4 and 3, and 5
    // becomes 0. An unknown stored type reads as 1, which is written back as 2.
    switch (stored) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 5: return 0;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    default: return 1;
    }
}

// The table is the inverse of the switch above and must change along with it: stored 3 reads as
// KGV 4, and kStored[4] is 3 again. A value outside 0 to 7 is stored as 2, the counterpart of KGV
// 1.
int32_t RasterTypeToStored(int kgv)
{
    static constexpr int32_t kStored[] = {5, 2, 1, 4, 3, 6, 7, 8};
    return kgv >= 0 && kgv < 8 ? kStored[kgv] : 2;
}

// KGV 42 from the stored raster mode, and back.
int RasterModeToKGV(int32_t stored)
{
    // A stored 2 has no counterpart and reads as 0, so it is written back as 0 and not as 2.
    switch (stored) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

int32_t RasterModeToStored(int kgv)
{
    // The inverse of the cases above; a value outside 1 to 3 is stored as 0.
    switch (kgv) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
    }
}

// The factor is 1 / 2.54, and the scale runs backwards from 255. Stored 100 gives 255 - 39.37 +
// 0.5 = 216.13, so 216. The clamp keeps results of negative or large stored values within 0 to
// 255.
int Kgv72FromStored(int16_t stored)
{
    const double value = std::trunc((255 - stored * 0.39370078740157477) + 0.5);
    return static_cast<int>(std::clamp(value, 0.0, 255.0));
}

int16_t Kgv72ToStored(double value)
{
    const double stored = std::trunc((255 - value) * 2.54 + 0.5);
    return static_cast<int16_t>(std::clamp(stored, -32768.0, 32767.0));
}

// Cuts toward zero, 3.9 to 3 and -3.9 to -3. Infinity and NaN become 0 and large values stop at
// the limits of 32 bits, since a direct cast of either would be undefined.
int32_t Truncated32(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// The output kind a screen is written with for the machine group; -1 leaves it.
int OutputKind(int group)
{
    // Groups 3 and 4 share kind 2; they are also the two groups for which ReadRecords and
    // WriteHeader use the exposer link of a screen.
    switch (group) {
    case 0: return 3;
    case 1: return 0;
    case 2: return 1;
    case 3:
    case 4: return 2;
    case 5: return 4;
    default: return -1;
    }
}

}  // namespace

CFile8000::CFile8000(const char* fileName) : CFileIO(fileName), m_strFileCopy(fileName != nullptr ? fileName : "")
{
    // The base class must know the file type by now. Init sizes m_MaskBase from this flag, so it
    // has to be settled in the constructor.
    m_bWide = m_nFileType == kD16 || m_nFileType == kG16;
    TRVERROR_WriteToLOGFile("called constructor of CFile8000 with %s\n", m_strTRVFileName.c_str());
}

CFile8000::~CFile8000()
{
    if (m_bOpen) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        CFileIO::CloseTRV();
    }
    TRVERROR_WriteToLOGFile("called destructor of CFile8000\n");
}

// Allocates what later calls rely on, or nothing that counts: on a failed allocation the owned
// pointers are released again and the result is 0. ReadHeader then sees the missing file header
// and refuses to run.
int CFile8000::Init()
{
    try {
        m_pFileHeader = std::make_unique<CDesignFileHeader>();
        m_pScanner = std::make_unique<CTagBaseHeader>(this);
        m_pPalette = std::make_unique<Srgb[]>(256);
        // The extra elements make up for WorkRow() handing out a pointer that far into the block.
        m_pWorkRow = std::make_unique<WORD[]>(kWorkRowPixels + kWorkRowShift);
        m_MaskTable8.assign(256, 255);
        m_GradationTable8.assign(256, 255);
        m_MaskTable16.assign(4096, 255);
        m_GradationTable16.assign(4096, 255);
        // Must have as many entries as the table of the file's width, because BuildMaskTable
        // assigns it over that table.
        m_MaskBase.assign(m_bWide ? 4096 : 256, 255);
    } catch (const std::bad_alloc&) {
        m_pFileHeader.reset();
        m_pScanner.reset();
        m_pPalette.reset();
        m_pWorkRow.reset();
        return 0;
    }
    for (int i = 0; i < 256; ++i)
        m_pPalette[i] = Srgb{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)};
    // ReadRow keeps the current table when it gets an unknown row type, so the pointer needs a
    // valid target from the start.
    m_pTable = &GradationTable();
    return 1;
}

// A closed file and a failed query both count as length 0, which makes the later bounds tests
// refuse the read.
uint64_t CFile8000::FileLength()
{
    if (!m_bOpen)
        return 0;
    try {
        return GetLength();
    } catch (CException* e) {
        // MFC throws its exceptions as pointers, and the catcher has to release them with Delete.
        e->Delete();
        return 0;
    }
}

void CFile8000::Fail(DWORD code)
{
    // The first cause of a failed read is the one recorded.
    if (m_dwFirstError != 0)
        return;
    m_dwFirstError = code;
    TRVFLE_RECORD_ERROR(code);
}

bool CFile8000::LoadRecord(CTagBaseHeader& record, DWORD position, bool required)
{
    // The scanner has just read the record's tag header (FindTag or IsTagAt).
    if (record.Load(position, m_pScanner->BodyLength()))
        return true;
    // An optional record leaves no error code behind, just a log line. For a required one, 1021 is
    // kept and other causes are reported as 1028.
    if (required)
        Fail(record.LoadError() == 1021 ? 1021 : 1028);
    TRVERROR_WriteToLOGFile("CFile8000: record %d/%d at %lu not usable\n", record.MainId(), record.SubId(),
                            static_cast<unsigned long>(position));
    return false;
}

// Makes an empty record for a code formed from main and sub id, such as 200 and 10 for 210, and
// files it with its owner. The owner is this object, the current design or the current screen, so
// callers must not delete the result. Replacing a single record destroys the old one. The result
// is null for an unknown code or when the owner it needs does not exist.
CTagBaseHeader* CFile8000::CreateTag(int code)
{
    switch (code) {
    case 210:
        m_pColor = std::make_unique<CTagDefinedColorV101>(this);
        return m_pColor.get();
    case 260:
        if (m_pCurrentDesign == nullptr)
            return nullptr;
        m_pCurrentDesign->m_pMaskColor = std::make_unique<CTagMaskColorV100>(this);
        return m_pCurrentDesign->m_pMaskColor.get();
    // These are the file's own compressed rows. The same record type hanging on a design has 1000
    // added to its code, 1510 instead of 510, so the two do not replace each other.
    case 510:
    case 530:
    case 550:
        m_pRowTable = std::make_unique<CTagImageCompV100>(this);
        return m_pRowTable.get();
    case 600:
        // The new design becomes the current one, so a mask or image record made next is attached
        // to it. The first design is remembered separately, as its size and resolution count for
        // the whole file.
        m_Designs.push_back(std::make_unique<CTagDesignV102>(this));
        m_pCurrentDesign = m_Designs.back().get();
        if (m_pFirstDesign == nullptr)
            m_pFirstDesign = m_pCurrentDesign;
        return m_pCurrentDesign;
    case 620:
        m_pMoreDesign = std::make_unique<CTagMoreDesignV100>(this);
        return m_pMoreDesign.get();
    case 700:
        m_pScreen = std::make_unique<CTagScreenV101>(this);
        return m_pScreen.get();
    case 710:
        m_ScreenInfos.push_back(std::make_unique<CTagScreenInfoV100>(this));
        m_pCurrentScreenInfo = m_ScreenInfos.back().get();
        return m_pCurrentScreenInfo;
    case 800:
        m_Overlays.push_back(std::make_unique<CTagOverlayV100>(this));
        m_pCurrentOverlay = m_Overlays.back().get();
        return m_pCurrentOverlay;
    case 910:
        if (m_pCurrentScreenInfo == nullptr)
            return nullptr;
        m_pCurrentScreenInfo->m_pPlotter = std::make_unique<CTagPlotterParameterV101>(this);
        return m_pCurrentScreenInfo->m_pPlotter.get();
    case 920:
    case 930:
        if (m_pCurrentScreenInfo == nullptr)
            return nullptr;
        // Engraver and exposer records share one slot of the screen; which type is in it depends
        // on the machine group.
        if (code == 920)
            m_pCurrentScreenInfo->m_pEngraver = std::make_unique<CTagEngraverParameterV101>(this);
        else
            m_pCurrentScreenInfo->m_pEngraver = std::make_unique<CTagExposerParameterV101>(this);
        return m_pCurrentScreenInfo->m_pEngraver.get();
    case 1400:
        m_pOverviewRecord = std::make_unique<CTagOverviewV100>(this);
        return m_pOverviewRecord.get();
    case 1500:
    case 1520:
    case 1540:
        if (m_pCurrentDesign == nullptr)
            return nullptr;
        m_pCurrentDesign->m_pImage = std::make_unique<CTagImageUnCompV100>(this);
        return m_pCurrentDesign->m_pImage.get();
    case 1510:
    case 1530:
    case 1550:
        if (m_pCurrentDesign == nullptr)
            return nullptr;
        m_pCurrentDesign->m_pImage = std::make_unique<CTagImageCompV100>(this);
        return m_pCurrentDesign->m_pImage.get();
    default: return nullptr;
    }
}

int CFile8000::ReadHeader(PARAMETERSET)
{
    if (!m_bOpen || m_pFileHeader == nullptr)
        return 0;
    // A header that was already read is not read again, so changes made to the records in memory
    // survive a second call.
    if (!m_bHeaderNotRead)
        return 1;
    // A failed read leaves nothing half-read behind: every record list starts empty.
    m_Designs.clear();
    m_ScreenInfos.clear();
    m_Overlays.clear();
    // These point into the lists just cleared and would dangle if they were kept.
    m_pFirstDesign = m_pCurrentDesign = nullptr;
    m_pCurrentScreenInfo = nullptr;
    m_pCurrentOverlay = nullptr;
    m_pColor.reset();
    m_pScreen.reset();
    m_pOverviewRecord.reset();
    m_pRowTable.reset();
    m_pMoreDesign.reset();
    m_bOverlays = false;
    m_bRecordsValid = false;
    m_dwFirstError = 0;
    if (!ReadRecords()) {
        m_bRecordsValid = false;
        return 0;
    }
    m_bRecordsValid = true;
    // m_bHeaderNotRead is still set during this call on purpose: otherwise the selection would
    // begin with KGVToHeader and write parameters not yet filled from this file over the records
    // just read. Mask 1 asks for element 1 of the screen list.
    SetSchablonenindexEx(1);
    m_bHeaderNotRead = false;
    return 1;
}

// Reads in a fixed order: file header, designs, colour record, overview, row record, screens,
// overlays, additional design. The first design, the colour record and the row record are
// required, and so are the screen record and its chain once a link leads there. Other records are
// dropped with a log line if they cannot be used.
int CFile8000::ReadRecords()
{
    m_qwFileLength = FileLength();
    BYTE bytes[CDesignFileHeader::kBytes];
    UINT got = 0;
    if (m_qwFileLength >= CDesignFileHeader::kBytes) {
        try {
            Seek(0, CFile::begin);
            got = Read(bytes, sizeof bytes);
        } catch (CException* e) {
            e->Delete();
            Fail(1021);
            return 0;
        }
    }
    if (got != sizeof bytes) {
        // A file too short for its header counts as a format error, 1028, while a long enough file
        // that yields too few bytes counts as a read error, 1021.
        Fail(m_qwFileLength < CDesignFileHeader::kBytes ? 1028 : 1021);
        TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): no file header\n");
        return 0;
    }
    m_pFileHeader->Assign(bytes);
    m_bBigEndian = m_pFileHeader->BigEndian();
    // Links are compared as signed 64-bit numbers, so a negative link fails the first test instead
    // of turning into a huge position.
    const auto inside = [&](int64_t position) {
        return position >= static_cast<int64_t>(CTagBaseHeader::kFirstRecord) &&
               uint64_t(position) < m_qwFileLength;
    };
    const auto missing = [&](const char* what) {
        Fail(1028);
        TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): %s\n", what);
        return 0;
    };

    // Designs, along their chain; a chain ends at the first position seen before.
    int64_t position = m_pScanner->FindTag(600, 0, false);
    if (position < 0)
        return missing("no design record");
    std::set<int64_t> seen;
    while (position != 0) {
        // insert reports false for a position already in the set, which is how a chain that leads
        // back into itself is ended.
        if (!seen.insert(position).second) {
            TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): the design chain loops\n");
            break;
        }
        auto* design = static_cast<CTagDesignV102*>(CreateTag(600));
        // The first design is required; a later one that cannot be loaded ends the chain, and the
        // designs before it stay in use.
        if (!LoadRecord(*design, static_cast<DWORD>(position), design == m_pFirstDesign)) {
            if (design == m_pFirstDesign)
                return 0;
            m_Designs.pop_back();
            // The list cannot be empty here, because the first design has already been kept.
            m_pCurrentDesign = m_Designs.back().get();
            break;
        }
        if (design->ImageMarker() == CTagDesignV102::kHasImage && design->ImagePosition() != 0) {
            // The sub id tells the kind of image: 10, 30 and 50 are the compressed kinds, 0, 20
            // and 40 the plain ones. For another sub id CreateTag gives null and the design stays
            // without an image.
            const int sub = design->ImageSubId();
            const int64_t rows = design->Rows();
            if (inside(design->ImagePosition()) && sub >= 0 &&
                m_pScanner->IsTagAt(static_cast<DWORD>(design->ImagePosition()), 500, static_cast<int16_t>(sub))) {
                CTagBaseHeader* image = CreateTag(1500 + sub);
                if (auto* comp = dynamic_cast<CTagImageCompV100*>(image)) {
                    m_bImageCompressed = true;
                    // A row count out of range is passed on as 0. It is set before the record is
                    // loaded, as with the row record further down.
                    comp->SetRows(rows >= 1 && rows <= kLargestRowCount ? static_cast<DWORD>(rows) : 0);
                } else if (image != nullptr) {
                    m_bImageCompressed = false;
                }
                if (image != nullptr && !LoadRecord(*image, static_cast<DWORD>(design->ImagePosition()), false))
                    design->m_pImage.reset();
            } else {
                TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): the image link of a design names no image\n");
            }
            const int64_t mask = design->MaskColorPosition();
            if (inside(mask) && m_pScanner->IsTagAt(static_cast<DWORD>(mask), 200, 60)) {
                // Not null, because the design made at the top of this loop is the current one.
                CTagBaseHeader* record = CreateTag(260);
                if (!LoadRecord(*record, static_cast<DWORD>(mask), false))
                    design->m_pMaskColor.reset();
            }
        }
        const int64_t next = design->NextDesignPosition();
        // A link of 0 is the regular end. A link that leads to something else also ends the chain,
        // but with a log line.
        if (next != 0 && !(inside(next) && m_pScanner->IsTagAt(static_cast<DWORD>(next), 600, 0))) {
            TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): the next-design link names no design\n");
            break;
        }
        position = next;
    }
    // CreateTag left the last design of the chain as the current one.
    m_pCurrentDesign = m_pFirstDesign;

    // Pixels per row and rows of the whole design bound every row operation.
    const int64_t pixels = m_pFirstDesign->Pixels(), rows = m_pFirstDesign->Rows();
    // Decoded rows go to a work row of kLargestPixelCount elements, so a wider design must be
    // refused here.
    if (pixels < 1 || pixels > kLargestPixelCount || rows < 1 || rows > kLargestRowCount)
        return missing("the design's size is out of range");
    m_dwPixels = static_cast<DWORD>(pixels);
    m_dwRows = static_cast<DWORD>(rows);

    position = m_pScanner->FindTag(200, 10, false);
    if (position < 0)
        return missing("no colour record");
    if (!LoadRecord(*CreateTag(210), static_cast<DWORD>(position), true))
        return 0;

    position = m_pScanner->FindTag(1400, 0, false);
    if (position >= 0 && !LoadRecord(*CreateTag(1400), static_cast<DWORD>(position), false)) {
        TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): overview left out\n");
        m_pOverviewRecord.reset();
    }

    position = m_pScanner->FindTag(500, 0, true);
    if (position < 0)
        return missing("no image record");
    const int rowSub = m_pScanner->SubId();
    m_bRowsCompressed = IsCompressedImage(rowSub);
    // The rows begin right behind the record's tag header; GetRowpos adds its row offsets to this
    // position.
    m_dwFirstRowByte = static_cast<DWORD>(position) + CTagBaseHeader::kHeaderSize;
    m_dwRowTableBody = m_pScanner->BodyLength();
    if (m_bRowsCompressed) {
        // The cast relies on IsCompressedImage accepting just the sub ids 10, 30 and 50, for which
        // CreateTag makes this type. A kind added to one has to be added to the other.
        auto* table = static_cast<CTagImageCompV100*>(CreateTag(500 + rowSub));
        table->SetRows(m_dwRows);
        if (!LoadRecord(*table, static_cast<DWORD>(position), true))
            return 0;
    } else if (uint64_t{m_dwFirstRowByte} + uint64_t{m_dwRows} * Pixels() * PixelBytes() >= 0x80000000u) {
        // The end is summed in 64 bits so it cannot wrap. An end of 0x7FFFFFFF still passes,
        // 0x80000000 does not.
        return missing("the rows end beyond 2^31");
    }

    // A file without a screen link, or with one that points outside the file, is still accepted
    // and simply has no screens. A link inside the file that names something else fails the read.
    if (m_pColor->ScreenPosition() != 0 && inside(m_pColor->ScreenPosition())) {
        const DWORD at = static_cast<DWORD>(m_pColor->ScreenPosition());
        if (!m_pScanner->IsTagAt(at, 700, 0))
            return missing("the screen link names no screen record");
        if (!LoadRecord(*CreateTag(700), at, true))
            return 0;
        // This is the count the record states, not the number of screens found along the chain.
        m_wScreenCount = static_cast<WORD>(m_pScreen->ScreenCount());
        seen.clear();
        int64_t info = m_pScreen->FirstScreenInfoPosition();
        while (info != 0 && inside(info)) {
            if (!seen.insert(info).second) {
                TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): the screen chain loops\n");
                break;
            }
            // Stricter than the design chain: a link inside the file that names no screen fails
            // the whole read. A link of 0 or one outside the file just ends the chain.
            if (!m_pScanner->IsTagAt(static_cast<DWORD>(info), 700, 10))
                return missing("the screen chain names no screen");
            auto* screen = static_cast<CTagScreenInfoV100*>(CreateTag(710));
            if (!LoadRecord(*screen, static_cast<DWORD>(info), true))
                return 0;
            const int64_t plotter = screen->GetS32(screen->AtPlotterPosition());
            if (plotter != 0 && inside(plotter) && m_pScanner->IsTagAt(static_cast<DWORD>(plotter), 900, 10)) {
                if (!LoadRecord(*CreateTag(910), static_cast<DWORD>(plotter), false))
                    screen->m_pPlotter.reset();
            }
            // Groups 3 and 4 follow the exposer link to a record with sub id 30, the others the
            // engraver link to one with sub id 20.
            const bool exposing = m_nMachineGroup == 3 || m_nMachineGroup == 4;
            const int64_t engraver =
                screen->GetS32(exposing ? screen->AtExposerPosition() : screen->AtEngraverPosition());
            if (engraver != 0 && inside(engraver) &&
                m_pScanner->IsTagAt(static_cast<DWORD>(engraver), 900, exposing ? 30 : 20)) {
                if (!LoadRecord(*CreateTag(exposing ? 930 : 920), static_cast<DWORD>(engraver), false))
                    screen->m_pEngraver.reset();
            }
            for (CTagBaseHeader* record : {screen->m_pPlotter.get(), screen->m_pEngraver.get()}) {
                if (record == nullptr || record->Version() != 100)
                    continue;
                // Records of version 100 get their third value worked out anew from the second and
                // the design's proportions: with 100 at offset 8, a drop of 320 and a height of
                // 640, offset 16 becomes 50. Those offsets are KGV 17 and 18 for an engraver
                // record and 35 and 36 for a plotter record.
                const double third = record->GetF64(8) * (m_pFirstDesign->Drop() / m_pFirstDesign->Height());
                // A height of 0 gives infinity or NaN, and then the stored value stays.
                if (std::isfinite(third))
                    record->PutF64(16, third);
                else
                    TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): design height 0, parameter kept\n");
            }
            info = screen->NextPosition();
        }

        seen.clear();
        int64_t overlay = m_pScreen->FirstOverlayPosition();
        while (overlay != 0 && inside(overlay)) {
            if (!seen.insert(overlay).second) {
                TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): the overlay chain loops\n");
                break;
            }
            if (!m_pScanner->IsTagAt(static_cast<DWORD>(overlay), 800, 0)) {
                // Clearing the flag takes the overlays read so far out of the tables as well. They
                // stay in the list, though, and WriteHeader still saves them.
                m_bOverlays = false;
                break;
            }
            auto* record = static_cast<CTagOverlayV100*>(CreateTag(800));
            if (!LoadRecord(*record, static_cast<DWORD>(overlay), false)) {
                TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): overlay left out\n");
                m_Overlays.pop_back();
                m_bOverlays = false;
                break;
            }
            m_bOverlays = true;
            overlay = record->NextPosition();
        }
    }

    position = m_pScanner->FindTag(600, 20, false);
    if (position >= 0 && !LoadRecord(*CreateTag(620), static_cast<DWORD>(position), false)) {
        TRVERROR_WriteToLOGFile("CFile8000::ReadHeader(): additional design left out\n");
        m_pMoreDesign.reset();
    }
    return 1;
}

// Without a successful read, or for a read-only file, this reports success and writes nothing.
// Otherwise records are saved from the inside out, a screen's parameter records before the screen
// that links to them. The first failure ends the run, so records already saved stay written.
int CFile8000::WriteHeader()
{
    if (!m_bOpen)
        return 0;
    // Before a successful read there is nothing of the file's own to write back.
    if (!Ready() || m_nReadOnly)
        return 1;
    auto failed = [] {
        TRVFLE_RECORD_ERROR(1022);
        TRVERROR_WriteToLOGFile("Fehler bei WriteHeader\n");
        return 0;
    };
    try {
        Seek(0, CFile::begin);
        Write(m_pFileHeader->Bytes(), CDesignFileHeader::kBytes);
    } catch (CException* e) {
        e->Delete();
        return failed();
    }
    const bool exposing = m_nMachineGroup == 3 || m_nMachineGroup == 4;
    const int kind = OutputKind(m_nMachineGroup);
    for (const auto& screen : m_ScreenInfos) {
        if (kind >= 0)
            screen->PutS16(screen->AtOutputKind(), static_cast<int16_t>(kind));
        // A record made here is appended and flushed before the screen names it.
        auto append = [&](CTagBaseHeader* record, size_t linkAt) {
            if (record == nullptr)
                return true;
            // Must be asked before Save, which gives the record its position. Afterwards the
            // position is no longer 0, so a second WriteHeader saves in place and does not append
            // again.
            const bool fresh = record->Position() == 0;
            if (!record->Save(0, 0))
                return false;
            if (fresh) {
                try {
                    Flush();
                } catch (CException* e) {
                    e->Delete();
                    return false;
                }
                screen->PutS32(linkAt, static_cast<int32_t>(record->Position()));
            }
            return true;
        };
        // The screen is saved last because append may just have put new links into it. The chain
        // of conditions stops at the first failure.
        if (!append(screen->m_pPlotter.get(), screen->AtPlotterPosition()) ||
            !append(screen->m_pEngraver.get(), exposing ? screen->AtExposerPosition() : screen->AtEngraverPosition()) ||
            !screen->Save(0, 0))
            return failed();
    }
    for (const auto& overlay : m_Overlays)
        if (!overlay->Save(0, 0))
            return failed();
    if ((m_pScreen && !m_pScreen->Save(0, 0)) || !m_pColor->Save(0, 0))
        return failed();
    for (const auto& design : m_Designs)
        if (!design->Save(0, 0))
            return failed();
    if (!m_ScreenInfos.empty()) {
        // Picks the screen of the lowest bit set: mask 4 has two zero bits below it, so the
        // element is 3. Mask 0 stands for element 0.
        const size_t element = m_dwScreenMask == 0 ? 0 : static_cast<size_t>(std::countr_zero(m_dwScreenMask)) + 1;
        if (element < m_ScreenInfos.size())
            m_pCurrentScreenInfo = m_ScreenInfos[element].get();
    }
    if (m_pMoreDesign && !m_pMoreDesign->Save(0, 0))
        return failed();
    // Appended records make the file longer, and ReadAt checks against this length.
    m_qwFileLength = FileLength();
    return 1;
}

// Copies one parameter record into the block, by byte offset. In a plotter record, eight doubles
// from offset 0 fill KGV 34 to 41 and five from offset 68 fill 43 to 47. KGVToRecord has to use
// the same offsets, or a read followed by a write would move values around.
void CFile8000::RecordToKGV(const CTagBaseHeader& r, bool plotter)
{
    if (plotter) {
        for (int i = 0; i < 8; ++i)
            SetParameter(34 + i, r.GetF64(8 * static_cast<size_t>(i)), 1, 0);
        SetParameter(42, RasterModeToKGV(r.GetS32(64)), 1, 0);
        for (int i = 0; i < 5; ++i)
            SetParameter(43 + i, r.GetF64(68 + 8 * static_cast<size_t>(i)), 1, 0);
        SetParameter(48, static_cast<double>(r.GetU32(108)), 1, 0);
        // Set to a constant and not taken from the record; the way back writes a constant 1 too.
        SetParameter(49, 1, 1, 0);
        SetParameter(50, static_cast<WORD>(r.GetS32(114)), 1, 0);
    } else {
        SetParameter(16, r.GetF64(0), 1, 0);
        SetParameter(17, r.GetF64(8), 1, 0);
        SetParameter(18, r.GetF64(16), 1, 0);
        SetParameter(19, r.GetS32(24), 1, 0);
        // The record's order is not that of the KGV numbers: offsets 28, 36, 44, 52 and 60 hold
        // 20, 21, 23, 79 and 22.
        static constexpr int kAt28[] = {20, 21, 23, 79, 22};
        for (int i = 0; i < 5; ++i)
            SetParameter(kAt28[i], r.GetF64(28 + 8 * static_cast<size_t>(i)), 1, 0);
        SetParameter(24, static_cast<WORD>(r.GetS32(68)), 1, 0);
        static constexpr int kAt72[] = {27, 25, 26, 28};
        for (int i = 0; i < 4; ++i)
            SetParameter(kAt72[i], r.GetF64(72 + 8 * static_cast<size_t>(i)), 1, 0);
        SetParameter(29, static_cast<double>(r.GetU32(104)), 1, 0);
        SetParameter(30, 1, 1, 0);
        SetParameter(31, static_cast<WORD>(r.GetS32(110)), 1, 0);
    }
    // Both kinds of record end in the same layout, starting at a different offset. Exposer records
    // are read with the engraver offsets.
    const size_t g = plotter ? CTagPlotterParameterV101::kAtGraph : CTagEngraverParameterV101::kAtGraph;
    SetParameter(73, r.GetF64(g), 1, 0);
    SetParameter(74, r.GetF64(g + 8), 1, 0);
    SetParameter(71, RasterTypeToKGV(r.GetS32(g + 16)), 1, 0);
    SetParameter(72, Kgv72FromStored(r.GetS16(g + 24)), 1, 0);
    for (int i = 0; i < 255; ++i)
        m_pKGV->SetRastergraph(i, static_cast<WORD>(std::clamp<int>(r.GetS16(g + 26 + 2 * static_cast<size_t>(i)), 0, 255)), 1);
    // The file holds 255 graph values, so the last entry repeats the one before it.
    m_pKGV->SetRastergraph(255, m_pKGV->GetRastergraph(254), 1);
    SetParameter(11, r.GetF64(plotter ? CTagPlotterParameterV101::kAtResolution : CTagEngraverParameterV101::kAtResolution),
                 1, 0);
}

// The reverse of RecordToKGV, changing the record in memory; WriteHeader puts it in the file.
// Whole numbers pass through Truncated32, because KGV values arrive as doubles and may lie outside
// the field's range.
void CFile8000::KGVToRecord(CTagBaseHeader& r, bool plotter)
{
    if (plotter) {
        for (int i = 0; i < 8; ++i)
            r.PutF64(8 * static_cast<size_t>(i), KGV(34 + i));
        r.PutS32(64, RasterModeToStored(static_cast<int>(KGV(42))));
        for (int i = 0; i < 5; ++i)
            r.PutF64(68 + 8 * static_cast<size_t>(i), KGV(43 + i));
        r.PutS32(108, Truncated32(KGV(48)));
        r.PutS16(112, 1);
        r.PutS32(114, Truncated32(KGV(50)));
    } else {
        r.PutF64(0, KGV(16));
        r.PutF64(8, KGV(17));
        r.PutF64(16, KGV(18));
        r.PutS32(24, Truncated32(KGV(19)));
        // The same order as in RecordToKGV; the two lists must stay alike.
        static constexpr int kAt28[] = {20, 21, 23, 79, 22};
        for (int i = 0; i < 5; ++i)
            r.PutF64(28 + 8 * static_cast<size_t>(i), KGV(kAt28[i]));
        r.PutS32(68, Truncated32(KGV(24)));
        static constexpr int kAt72[] = {27, 25, 26, 28};
        for (int i = 0; i < 4; ++i)
            r.PutF64(72 + 8 * static_cast<size_t>(i), KGV(kAt72[i]));
        r.PutS32(104, Truncated32(KGV(29)));
        r.PutS16(108, 1);
        r.PutS32(110, Truncated32(KGV(31)));
    }
    const size_t g = plotter ? CTagPlotterParameterV101::kAtGraph : CTagEngraverParameterV101::kAtGraph;
    r.PutF64(g, KGV(73));
    r.PutF64(g + 8, KGV(74));
    r.PutS32(g + 16, RasterTypeToStored(static_cast<int>(KGV(71))));
    r.PutS16(g + 24, Kgv72ToStored(KGV(72)));
    for (int i = 0; i < 255; ++i)
        r.PutS16(g + 26 + 2 * static_cast<size_t>(i), static_cast<int16_t>(m_pKGV->GetRastergraph(i)));
    r.PutF64(plotter ? CTagPlotterParameterV101::kAtResolution : CTagEngraverParameterV101::kAtResolution, KGV(11));
}

// Fills the parameter block from the first design and the current screen, then rebuilds that
// screen's tables. Sets 0 and 3 take the engraver or exposer record, set 2 the plotter record; for
// other sets neither is read. If the screen lacks the record, one is made from default values and
// left for WriteHeader to append.
int CFile8000::HeaderToKGV(PARAMETERSET set)
{
    if (!Ready() || m_pKGV == nullptr) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CFile8000::HeaderToKGV() without a header\n");
        return 0;
    }
    m_nParameterSet = set;
    // The defaults go in first so values from the file can replace them. Index 79, for one, comes
    // from the engraver record, although it belongs to the machine group.
    CalcDefaultMaschineParameter();
    CalcDefaultScanningParameter();
    const CTagDesignV102& d = *m_pFirstDesign;
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, static_cast<DWORD>(m_dwRows), 1, 0);
    SetParameter(3, static_cast<DWORD>(m_dwPixels), 1, 0);
    // The drop in rows is the resolution times the length, rounded: 10 * 12.26 + 0.5 = 123.1 gives
    // 123. The clamp comes before the cast, and a negative result ends up as 0.
    const int64_t drop = static_cast<int64_t>(std::clamp(std::trunc(d.ResY() * d.Drop() + 0.5), -1.0, 4294967295.0));
    SetParameter(4, static_cast<DWORD>(std::max<int64_t>(drop, 0)), 1, 0);
    SetParameter(5, d.ResX(), 1, 0);
    SetParameter(6, d.ResY(), 1, 0);
    SetParameter(7, d.Width(), 1, 0);
    SetParameter(8, d.Height(), 1, 0);
    SetParameter(9, d.Drop(), 1, 0);
    SetParameter(10, WORD{0}, 1, 0);
    SetParameter(13, static_cast<WORD>(m_pColor->Colours()), 1, 0);

    if (CTagScreenInfoV100* screen = m_pCurrentScreenInfo) {
        const bool exposing = m_nMachineGroup == 3 || m_nMachineGroup == 4;
        if (set == 0 || set == 3) {
            if (screen->m_pEngraver) {
                RecordToKGV(*screen->m_pEngraver, false);
                // If one of these basic values is still invalid after the copy, the engraving
                // defaults are computed in place of the record's incomplete data.
                if (!trvfle::AllValid(*m_pKGV, 16, 17) || !trvfle::AllValid(*m_pKGV, 20, 21))
                    CalcDefaultEngravingParameter();
            } else if (CTagBaseHeader* made = CreateTag(exposing ? 930 : 920)) {
                // Both sets of defaults must be in the block before KGVToRecord copies them into
                // the new record.
                CalcDefaultEngravingParameter();
                CalcDefaultRasterParameter();
                KGVToRecord(*made, false);
                made->SetCreatedHere(true);
            }
        } else if (set == 2) {
            if (screen->m_pPlotter) {
                RecordToKGV(*screen->m_pPlotter, true);
                SetParameter(80, 1207.5, 1, 0);
                if (!trvfle::AllValid(*m_pKGV, 34, 35) || !trvfle::AllValid(*m_pKGV, 37, 38))
                    CalcDefaultPlottingParameter();
            } else if (CTagBaseHeader* made = CreateTag(910)) {
                // As for the engraver record: defaults first, then the copy into the new record.
                CalcDefaultPlottingParameter();
                CalcDefaultRasterParameter();
                KGVToRecord(*made, true);
                made->SetCreatedHere(true);
            }
        }
        // Runs after the record was copied, because SetGraphValues works from the raster graph in
        // the block. Being last, it also leaves the gradation table as the current one.
        BuildMaskTable();
        SetGraphValues();
    }
    if (m_pMoreDesign) {
        std::string text = m_pMoreDesign->GetText(CTagMoreDesignV100::kAtText, m_pMoreDesign->TextBytes());
        if (!text.empty()) {
            // The cut is made in the single-byte code page, before the conversion, so it cannot
            // split a UTF-8 character. A text of 28 bytes is kept, one of 30 is cut to 27.
            if (text.size() > 28)
                text.resize(27);
            SetParameter(12, win32::Cp1252ToUtf8(text).c_str(), 1, 0);
        }
    }
    // The range step waits until the values above are in place.
    for (int i = 15; i <= 68; ++i)
        MakeParameterInrange(i);
    return 1;
}

// Writes the block back into the first design, the colour record, the current screen's parameter
// record and the additional text. The records of other screens are not touched, so this has to run
// before another screen is selected.
int CFile8000::KGVToHeader(PARAMETERSET requested)
{
    if (!Ready() || m_pKGV == nullptr) {
        TRVFLE_RECORD_ERROR(1028);
        TRVERROR_WriteToLOGFile("CFile8000::KGVToHeader() without a header\n");
        return 0;
    }
    // The set in force decides; the caller's set counts only while the one in force is 1.
    const PARAMETERSET set = m_nParameterSet == 1 ? requested : m_nParameterSet;
    // The one step that can still fail comes first, so a text that does not fit the code page
    // leaves the records unchanged.
    std::optional<std::string> text;
    if (m_pMoreDesign) {
        text = win32::Utf8ToCp1252(m_pKGV->Text(12));
        if (!text) {
            TRVERROR_WriteToLOGFile("KGVToHeader: KGV 12 cannot be stored in the file's code page\n");
            return 0;
        }
    }
    CTagDesignV102& d = *m_pFirstDesign;
    d.PutF64(CTagDesignV100::kAtResX, KGV(5));
    d.PutF64(CTagDesignV100::kAtResY, KGV(6));
    d.PutF64(CTagDesignV100::kAtWidth, KGV(7));
    d.PutF64(CTagDesignV100::kAtHeight, KGV(8));
    d.PutF64(CTagDesignV100::kAtDrop, KGV(9));
    m_pColor->PutS16(4, static_cast<int16_t>(trvfle::WordParameter(*this, 13)));
    if (CTagScreenInfoV100* screen = m_pCurrentScreenInfo) {
        if ((set == 0 || set == 3) && screen->m_pEngraver)
            KGVToRecord(*screen->m_pEngraver, false);
        else if (set == 2 && screen->m_pPlotter)
            KGVToRecord(*screen->m_pPlotter, true);
    }
    // The text is present whenever this record is, as both depend on the same test above.
    if (m_pMoreDesign)
        m_pMoreDesign->PutText(CTagMoreDesignV100::kAtText, m_pMoreDesign->TextBytes(), *text);
    return 1;
}

// Lays the current screen's values over the base table and then mixes in its overlays. A current
// screen must exist; HeaderToKGV calls this inside its test for one.
void CFile8000::BuildMaskTable()
{
    std::vector<WORD>& table = m_bWide ? m_MaskTable16 : m_MaskTable8;
    m_pTable = &table;
    // The screen's entries go onto the table as it stood when the screen was selected, so a
    // second conversion of the same screen does not mix its overlays in again.
    table = m_MaskBase;
    const CTagScreenInfoV100& screen = *m_pCurrentScreenInfo;
    const int64_t f = screen.FirstIndex(), n = screen.ValueCount();
    // The first index may be negative: with f = -2 the loop starts at i = 2, which lands on entry
    // 0.
    const int64_t size = static_cast<int64_t>(table.size());
    // Entries outside the table of the file's width are skipped.
    for (int64_t i = std::max<int64_t>(0, -f); i < n && f + i < size; ++i)
        table[static_cast<size_t>(f + i)] = static_cast<WORD>(screen.Value(static_cast<int>(i)));
    if (!m_bOverlays)
        return;
    for (const auto& overlay : m_Overlays) {
        const int a = overlay->Screens(), b = overlay->Values();
        for (int j = 0; j < a; ++j) {
            if (overlay->Screen(j) != screen.ScreenNumber())
                continue;
            for (int k = 0; k < b; ++k) {
                const int x = overlay->Index(k);
                if (x < 0 || x >= size)
                    continue;
                // The mixing values run over the screens first and then over the indices: with a =
                // 3, screen 1 and index 2 are at 1 + 2 * 3 = 7.
                const int c = overlay->Mixing(j + k * a);
                const int e = table[static_cast<size_t>(x)];
                // An entry of 0 takes the overlay's value as it is; otherwise the two are averaged
                // and rounded down, 100 and 51 to 75. A second overlay is averaged with that
                // result, so the order of the overlays matters.
                table[static_cast<size_t>(x)] = static_cast<WORD>(e == 0 ? c : (e + c) / 2);
            }
        }
    }
}

// Builds the gradation table from the raster graph in the block, stretched or shrunk to the
// screen's number of values. Unlike BuildMaskTable, it writes over the table without a base, and
// overlay entries replace a value where the mask table averages. Without a current screen it does
// nothing.
void CFile8000::SetGraphValues()
{
    if (!Ready() || m_pCurrentScreenInfo == nullptr || m_pKGV == nullptr)
        return;
    std::vector<WORD>& table = m_bWide ? m_GradationTable16 : m_GradationTable8;
    m_pTable = &table;
    const CTagScreenInfoV100& screen = *m_pCurrentScreenInfo;
    const int64_t f = screen.FirstIndex(), n = screen.ValueCount();
    // The current table has already been switched here, but its contents stay as they were.
    if (n < 1)
        return;
    WORD graph[CKGVParameter::kGraphEntries];
    for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
        graph[i] = m_pKGV->GetRastergraph(i);
    std::vector<WORD> g(static_cast<size_t>(n));
    HELPER_LinearInterpolation(graph, CKGVParameter::kGraphEntries, g.data(), static_cast<int>(n), 0, 255);
    // Turns the scale round: 0 becomes 255 and 128 becomes 127. 254 is treated as 255, so both
    // give 0.
    const auto entry = [](WORD value) { return static_cast<WORD>(255 - (value == 254 ? 255 : value)); };
    const int64_t size = static_cast<int64_t>(table.size());
    for (int64_t i = std::max<int64_t>(0, -f); i < n && f + i < size; ++i)
        table[static_cast<size_t>(f + i)] = entry(g[static_cast<size_t>(i)]);
    if (!m_bOverlays)
        return;
    for (const auto& overlay : m_Overlays) {
        const int a = overlay->Screens(), b = overlay->Values();
        for (int j = 0; j < a; ++j) {
            if (overlay->Screen(j) != screen.ScreenNumber())
                continue;
            for (int k = 0; k < b; ++k) {
                // The raw value is a position in the interpolated graph and not a grey value,
                // hence the test against n.
                const int x = overlay->Index(k), raw = overlay->Raw(j + k * a);
                if (x < 0 || x >= size || raw < 0 || raw >= n)
                    continue;
                table[static_cast<size_t>(x)] = entry(g[static_cast<size_t>(raw)]);
            }
        }
    }
}

// Selects screens by bit: bit i stands for element i + 1 of the list, so mask 5 converts elements
// 1 and 3. They are converted in turn and the last one stays current, while their table entries
// add up. Before a header is available, the mask is merely noted.
void CFile8000::SetSchablonenindexEx(DWORD mask)
{
    if (!Ready()) {
        m_dwScreenMask = mask;
        return;
    }
    // Saves the parameters of the screen selected until now into its records, before the block is
    // filled from another one.
    if (!m_bHeaderNotRead)
        KGVToHeader(m_nParameterSet);
    // Mask 0 returns to element 0 without a new conversion, so the parameters and tables stay as
    // they were.
    if (mask == 0) {
        m_dwScreenMask = 0;
        if (!m_ScreenInfos.empty())
            m_pCurrentScreenInfo = m_ScreenInfos.front().get();
        return;
    }
    // Cleared once before the loop and not per screen, so that the entries of several screens can
    // stand side by side.
    for (auto* table : {&m_MaskTable8, &m_GradationTable8, &m_MaskTable16, &m_GradationTable16})
        std::fill(table->begin(), table->end(), WORD{255});
    // Element 0 has no bit of its own, hence the - 1. The limit of 32 matches the bits of the
    // mask; shifting a DWORD further would be undefined.
    const size_t screens = m_ScreenInfos.empty() ? 0 : std::min<size_t>(m_ScreenInfos.size() - 1, 32);
    for (size_t i = 0; i < screens; ++i) {
        if ((mask & (DWORD{1} << i)) == 0)
            continue;
        // Set inside the loop, so a mask whose bits match no screen leaves the former mask in
        // force.
        m_dwScreenMask = mask;
        m_pCurrentScreenInfo = m_ScreenInfos[i + 1].get();
        // Keeps the table as the screens before this one left it. BuildMaskTable starts from this
        // copy, so converting the screen again gives the same table.
        m_MaskBase = MaskTable();
        HeaderToKGV(m_nParameterSet);
        // A value of 79 that differs from its default affects other engraving parameters, so the
        // reaction is run as if it had just been entered.
        if ((m_nParameterSet == 0 || m_nParameterSet == 3) && m_pKGV != nullptr &&
            KGV(79) != m_pKGV->GetDefault(79))
            CalcEngravingParameterReaktion(79);
    }
}

const char* CFile8000::GetScreenName(int screen)
{
    // The buffer is shared by all objects and overwritten by the next call, so callers must copy
    // the name if they want to keep it.
    static char name[16];
    std::snprintf(name, sizeof name, "%d", screen);
    return name;
}

// Gives the stored length of a row in bytes, which for compressed rows differs from the pixel
// count. Plain rows share one length, and the row number is not checked for them. A compressed row
// outside the table or with a length of 0 or less gives 0.
DWORD CFile8000::GetRowlen(DWORD row)
{
    if (!Ready())
        return 0;
    if (!m_bRowsCompressed)
        return Pixels() * PixelBytes();
    if (row >= m_pRowTable->Rows())
        return 0;
    const int64_t length = m_pRowTable->RowLength(row);
    // The table counts in pixel units, so a length of 300 means 600 bytes in a file with two bytes
    // per pixel.
    return length > 0 ? static_cast<DWORD>(std::min<uint64_t>(uint64_t(length) * PixelBytes(), 0xFFFFFFFFu)) : 0;
}

DWORD CFile8000::GetRowpos(DWORD row)
{
    if (!Ready())
        return 0;
    // With 1000 pixels of two bytes, row 3 starts 6000 bytes behind the first row byte. The
    // product is formed in 64 bits and capped instead of wrapping.
    if (!m_bRowsCompressed)
        return static_cast<DWORD>(std::min<uint64_t>(uint64_t{Pixels()} * PixelBytes() * row + m_dwFirstRowByte, 0xFFFFFFFFu));
    if (row >= m_pRowTable->Rows())
        return 0;
    const int64_t position = m_pRowTable->RowPosition(row);
    // The table's positions count from the first row byte; a negative one is treated as 0.
    return static_cast<DWORD>(std::min<uint64_t>(uint64_t(std::max<int64_t>(position, 0)) + m_dwFirstRowByte, 0xFFFFFFFFu));
}

bool CFile8000::ReadAt(CBuffer& buffer, uint64_t position, DWORD count)
{
    // The file is asked for its length again only when the remembered one is too small, as it may
    // have grown since. This spares a query for the usual row.
    if (position + count > m_qwFileLength && position + count > (m_qwFileLength = FileLength()))
        return false;
    return buffer.ReadFromFile(this, static_cast<DWORD>(position), count) == count;
}

// Leaves the pixels in the work row, as words for a wide file and as packed bytes otherwise, so
// callers must read it back by the same flag. The next call overwrites it.
bool CFile8000::DecodeStored(const BYTE* stored, DWORD storedBytes, DWORD pixels, bool compressed)
{
    WORD* work = WorkRow();
    if (!compressed) {
        if (m_bWide)
            for (DWORD j = 0; j < pixels; ++j)
                work[j] = static_cast<WORD>(stored[2 * j] << 8 | stored[2 * j + 1]);
        else
            std::memcpy(work, stored, pixels);
        return true;
    }
    // A decode that cannot fill all pixels fails the read, so the work row needs no clearing.
    if (!m_bWide)
        return DecodeRow8(stored, storedBytes, 0, reinterpret_cast<BYTE*>(work), kWorkRowPixels * 2, 0, pixels) == 0;
    // 16-bit units are stored most significant byte first.
    const DWORD units = storedBytes / 2;
    // The number of units is rounded down, so an odd last byte is dropped. The vector is a member
    // and can reuse its memory from row to row.
    m_Stored16.resize(units);
    for (DWORD j = 0; j < units; ++j)
        m_Stored16[j] = static_cast<WORD>(stored[2 * j] << 8 | stored[2 * j + 1]);
    return DecodeRow16(m_Stored16.data(), units, 0, work, kWorkRowPixels, 0, pixels) == 0;
}

// Reads one row and replaces it in the buffer by one translated byte per pixel. Row type 0 uses
// the gradation table and 1 the mask table; another type is logged and the last table stays in
// use. The length is the stored size while reading and the pixel count on success.
int CFile8000::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    if (rowType == 0)
        m_pTable = &GradationTable();
    else if (rowType == 1)
        m_pTable = &MaskTable();
    else
        TRVERROR_WriteToLOGFile("Wrong RowType!\n");
    length = GetRowlen(row);
    // The buffer has to hold the stored row, and for compressed files the decoded row too, since
    // the pixels are written back into the same buffer and may need more room than the stored
    // bytes.
    if (!Ready() || row >= Rows() || !buffer.IsValid() || buffer.GetSize() < length ||
        (m_bRowsCompressed && (buffer.GetSize() < Pixels() || !m_pRowTable->RowInsideBody(row, PixelBytes())))) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    if (m_pReadCache != nullptr) {
        if (!m_pReadCache->ReadRow(row, buffer)) {
            TRVFLE_RECORD_ERROR(1021);
            return 0;
        }
    } else if (!ReadAt(buffer, GetRowpos(row), length)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    BYTE* data = buffer.GetData();
    const DWORD pixels = Pixels();
    const WORD* table = m_pTable->data();
    if (!m_bRowsCompressed) {
        // Translated in place: pixel j is written after its stored bytes at j (2j) were read.
        if (m_bWide)
            for (DWORD j = 0; j < pixels; ++j)
                data[j] = static_cast<BYTE>(table[(data[2 * j] << 8 | data[2 * j + 1]) & 0x0FFF]);
        else
            for (DWORD j = 0; j < pixels; ++j)
                data[j] = static_cast<BYTE>(table[data[j]]);
        // From here on the length counts output bytes, half the stored size for a wide file.
        length = pixels;
        return 1;
    }
    // Decoding goes to the work row and not into the buffer, which still holds the stored bytes
    // being read.
    if (!DecodeStored(data, length, pixels, true)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    const WORD* work = WorkRow();
    // Wide pixels are cut to 12 bits, so the index stays inside the table's 4096 entries; a pixel
    // of 0x1005 uses entry 5.
    if (m_bWide) {
        for (DWORD j = 0; j < pixels; ++j)
            data[j] = static_cast<BYTE>(table[work[j] & 0x0FFF]);
    } else {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(work);
        for (DWORD j = 0; j < pixels; ++j)
            data[j] = static_cast<BYTE>(table[bytes[j]]);
    }
    length = pixels;
    return 1;
}

// Applies the mask image of the selected screen to a row the caller already holds, one byte per
// pixel. Where the masked pixel is 0 the byte becomes 255, where it is 1 the byte is kept, and
// otherwise it becomes 0. Failures found before that loop leave the row unchanged.
int CFile8000::MaskRow(char* row, DWORD length, DWORD rowNumber)
{
    if (!Ready() || row == nullptr) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // The lowest bit set decides: mask 4 gives screen 3, and mask 0 gives 0.
    const int k = m_dwScreenMask == 0 ? 0 : std::countr_zero(m_dwScreenMask) + 1;
    // If no design lists the screen, the loop ends with the last design as the current one, and
    // the tests below decide whether its image can be used.
    for (const auto& design : m_Designs) {
        m_pCurrentDesign = design.get();
        if (design->ImageMarker() == CTagDesignV102::kHasImage && design->m_pMaskColor &&
            design->m_pMaskColor->ListsScreen(k))
            break;
    }
    const CTagDesignV102& d = *m_pCurrentDesign;
    // How many rows of the mask's design go with one row of the file, cut to a whole number:
    // resolutions of 80 and 40 give 2, so row 10 reads design row 20. A first resolution of 0
    // gives infinity or NaN and is refused below.
    const double ratio = std::trunc(d.ResX() / m_pFirstDesign->ResX());
    const int64_t rows = d.Rows(), pixels = d.Pixels();
    if (!d.m_pImage || !d.m_pMaskColor || !std::isfinite(ratio) || ratio < 0 || pixels < 1 ||
        pixels > kLargestPixelCount || rows < 1) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // Kept as a double until it has been compared with the row count, so a large product cannot
    // wrap into a valid row number.
    const double r = ratio * rowNumber;
    if (r >= static_cast<double>(rows)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    const DWORD designRow = static_cast<DWORD>(r);
    const uint64_t body = d.m_pImage->Position() + uint64_t{CTagBaseHeader::kHeaderSize};
    uint64_t position = 0, bytes = 0;
    const auto* comp = dynamic_cast<const CTagImageCompV100*>(d.m_pImage.get());
    if (comp != nullptr) {
        if (!comp->RowInsideBody(designRow, PixelBytes())) {
            TRVFLE_RECORD_ERROR(1021);
            return 0;
        }
        position = body + uint64_t(comp->RowPosition(designRow));
        bytes = uint64_t(comp->RowLength(designRow)) * PixelBytes();
    } else {
        bytes = uint64_t(pixels) * PixelBytes();
        position = body + designRow * bytes;
        // A plain image has no row table to check against, so the end of the row is compared with
        // the record's body.
        if ((designRow + 1) * bytes > d.m_pImage->BodyLength()) {
            TRVFLE_RECORD_ERROR(1021);
            return 0;
        }
    }
    // The stored row must lie in the file before any memory is taken for it.
    if (position + bytes > FileLength()) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // The buffer stays for later rows and is replaced only by a larger one. A row of 0 bytes still
    // asks for one byte.
    if (!m_pMaskStored || m_pMaskStored->GetSize() < bytes)
        m_pMaskStored = std::make_unique<CBuffer>(static_cast<DWORD>(std::max<uint64_t>(bytes, 1)));
    if (!m_pMaskStored->IsValid() || !ReadAt(*m_pMaskStored, position, static_cast<DWORD>(bytes)) ||
        !DecodeStored(m_pMaskStored->GetData(), static_cast<DWORD>(bytes), static_cast<DWORD>(pixels), comp != nullptr)) {
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    const uint32_t maskBits = static_cast<uint32_t>(d.m_pMaskColor->MaskBits());
    const WORD* work = WorkRow();
    const BYTE* narrow = reinterpret_cast<const BYTE*>(work);
    // If the mask row is shorter than the caller's row, the rest of that row stays as it is.
    const DWORD count = std::min<DWORD>(length, static_cast<DWORD>(pixels));
    for (DWORD j = 0; j < count; ++j) {
        // With mask bits 4, a pixel of 5 gives 4 and the byte becomes 0; with mask bits 1, the
        // same pixel gives 1 and the byte is kept.
        const uint32_t w = (m_bWide ? work[j] : narrow[j]) & maskBits;
        if (w == 0)
            row[j] = static_cast<char>(255);
        else if (w != 1)
            row[j] = 0;
    }
    return 1;
}

// Copies the picture into the object's own buffer, so the caller must not free the result, and a
// later call fills the same memory. The picture is square with four bytes per pixel, so the buffer
// needs 4 * n * n bytes.
CBuffer* CFile8000::GetOverviewBuffer()
{
    if (!m_pOverviewRecord || m_pOverview == nullptr)
        return nullptr;
    const int n = m_pOverviewRecord->Side();
    BYTE* target = m_pOverview->GetData();
    for (int i = 0; i < n; ++i)
        std::memcpy(target + 4 * static_cast<size_t>(n) * i, m_pOverviewRecord->PictureRow(i), 4 * static_cast<size_t>(n));
    return m_pOverview;
}

CBuffer* CFile8000::GetOverviewBufferEx(DWORD* rows, DWORD* pixels)
{
    if (rows != nullptr)
        *rows = 0;
    if (pixels != nullptr)
        *pixels = 0;
    // Reads the header on demand, so this may be the first call after opening the file.
    if (!Ready() && !ReadHeader(0))
        return nullptr;
    if (!m_pOverviewRecord)
        return nullptr;
    // The sizes reported are those of the whole design, not of the small picture.
    if (rows != nullptr)
        *rows = Rows();
    if (pixels != nullptr)
        *pixels = Pixels();
    return GetOverviewBuffer();
}

Srgb CFile8000::GetPalettenEintrag(WORD index)
{
    // An index beyond the palette, or a palette not yet created, gives black.
    return m_pPalette && index < 256 ? m_pPalette[index] : Srgb{0, 0, 0};
}

// True if each row begins where the one before it ends: with row 0 at offset 0 and 120 bytes long,
// row 1 must be at 120. The first row may start at another offset. One row outside the record's
// body is enough for false.
bool CFile8000::CompressedRowsConsecutive()
{
    uint64_t expected = uint64_t(std::max<int32_t>(m_pRowTable->RowPosition(0), 0));
    for (DWORD row = 0; row < Rows(); ++row) {
        if (!m_pRowTable->RowInsideBody(row, PixelBytes()) || uint64_t(m_pRowTable->RowPosition(row)) != expected)
            return false;
        expected += GetRowlen(row);
    }
    return true;
}

DWORD CFile8000::EnableReadCache(DWORD size, int)
{
    // The old cache goes first, so a call that is refused below leaves the file reading directly
    // from disk.
    DropReadCache();
    m_dwReadCacheSize = 0;
    if (size == 0 || !Ready())
        return 0;
    // The cache reads compressed rows as one run from row 0: rows stored elsewhere are read
    // directly instead.
    if (m_bRowsCompressed && !CompressedRowsConsecutive()) {
        TRVERROR_WriteToLOGFile("CFile8000::EnableReadCache(): rows not stored in order, no cache\n");
        return 0;
    }
    ReadCacheDescription d;
    d.file = this;
    d.size = size;
    d.firstPosition = GetRowpos(0);
    d.rows = Rows();
    d.runLength = m_bRowsCompressed ? 1 : 0;
    d.fixedMemory = 1;
    // Compressed rows differ in length, so no common row size is given for them.
    d.rowBytes = m_bRowsCompressed ? 0 : GetRowlen(0);
    uint64_t total = 0;
    if (m_bRowsCompressed)
        for (DWORD row = 0; row < Rows(); ++row)
            total += GetRowlen(row);
    else
        total = uint64_t{Rows()} * GetRowlen(0);
    // Rows beyond the end of the file are never cached: the window would read past it.
    m_qwFileLength = FileLength();
    // Tests before subtracting, because the unsigned difference would wrap if the first row lay
    // behind the end of the file.
    const uint64_t stored = m_qwFileLength > d.firstPosition ? m_qwFileLength - d.firstPosition : 0;
    d.totalLength = static_cast<DWORD>(std::min(total, stored));
    return InstallReadCache(d);
}

DWORD CFile8000::EnableWriteCache(DWORD size, int)
{
    m_dwWriteCacheSize = size;
    return size;
}

// Plain rows are worked out from the row and pixel counts in the block, KGV 2 and 3: 500 rows of
// 1000 pixels with two bytes give 1000000. For compressed rows the stored lengths are added up,
// over no more rows than the file has.
DWORD CFile8000::GetRealPatternLength()
{
    if (!m_bRowsCompressed) {
        const double bytes = PixelBytes() * std::trunc(KGV(3)) * std::trunc(KGV(2));
        return static_cast<DWORD>(std::clamp(bytes, 0.0, 4294967295.0));
    }
    uint64_t total = 0;
    const DWORD rows = static_cast<DWORD>(std::clamp(KGV(2), 0.0, static_cast<double>(Rows())));
    for (DWORD row = 0; row < rows; ++row)
        total += GetRowlen(row);
    return static_cast<DWORD>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

// Brings the current screen's part of the mask table to 256 values and turns it into black and
// white. The caller must provide 256 bytes; a null pointer is ignored.
void CFile8000::Recalculate2LVGraph(WORD threshold, unsigned char* out)
{
    if (out == nullptr)
        return;
    const std::vector<WORD>& table = MaskTable();
    int64_t f = 0, n = 0;
    if (Ready() && m_pCurrentScreenInfo != nullptr) {
        f = m_pCurrentScreenInfo->FirstIndex();
        n = m_pCurrentScreenInfo->ValueCount();
    }
    // At least one element is kept, so the interpolation has a source even without a screen.
    // Values whose index falls outside the table stay at 255.
    std::vector<WORD> source(static_cast<size_t>(std::max<int64_t>(n, 1)), 255);
    for (int64_t i = 0; i < n; ++i)
        if (f + i >= 0 && f + i < static_cast<int64_t>(table.size()))
            source[static_cast<size_t>(i)] = table[static_cast<size_t>(f + i)];
    WORD values[256];
    HELPER_LinearInterpolation(source.data(), static_cast<int>(source.size()), values, 256, 0, 255);
    // Values above the threshold give 0, the others 255: with a threshold of 127, 128 becomes 0
    // and 127 becomes 255.
    for (int i = 0; i < 256; ++i)
        out[i] = threshold < values[i] ? 0 : 255;
}

// Points into the block and not to its start, so it must not be used to free the memory;
// m_pWorkRow keeps the ownership.
WORD* CFile8000::WorkRow() const { return m_pWorkRow.get() + kWorkRowShift; }
