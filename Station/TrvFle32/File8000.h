// CFile8000: the tagged design files of the 8000 generation (.D08, .G08 8 bits a pixel; .D16,
// .G16 16 bits a pixel, 12 of them significant): the 112-byte file header, then tagged records
// (TagBaseHeader.h) for the designs, the colours, the screens with their output parameters,
// overlays that mix screens, an overview and the rows of the whole design.
//
// ReadHeader reads every known record once; the current screen's records are moved into the
// KGV block and back, and rows are translated, pixel value by pixel value, through the mask
// table (ROWTYPE 1) or the gradation table (ROWTYPE 0) of the selected screens. The library
// never creates such a file and never writes rows: WriteHeader rewrites the records in place and
// appends the parameter records a screen lacked, each before the screen that links to it.
//
// Every count and link of the file is checked before use: pixels per row 1 to 120000, rows 1
// to 384000, chains end at the first position seen before, links must hold the expected tag,
// table entries and overlay indexes outside the tables are skipped, and compressed rows are
// decoded only inside their record through the bounded decoders. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/TagBaseHeader.h"
#include "Station/TrvFle32/TagColor.h"
#include "Station/TrvFle32/TagDesign.h"
#include "Station/TrvFle32/TagImage.h"
#include "Station/TrvFle32/TagOverlay.h"
#include "Station/TrvFle32/TagOverview.h"
#include "Station/TrvFle32/TagParameter.h"
#include "Station/TrvFle32/TagScreen.h"

class TRVFLE32_LOCAL CFile8000 : public CFileIO {
public:
    static constexpr DWORD kLargestPixelCount = 120000;
    static constexpr DWORD kLargestRowCount = 384000;

    explicit CFile8000(const char* fileName);
    ~CFile8000() override;
    // The second step of the construction: the file header, the tag scanner, the palette and
    // the work row. 0 when memory could not be had.
    int Init();

    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    void SetSchablonenindexEx(DWORD mask) override;
    const char* GetScreenName(int screen) override;
    CBuffer* GetOverviewBuffer() override;
    CBuffer* GetOverviewBufferEx(DWORD* rows, DWORD* pixels) override;
    Srgb GetPalettenEintrag(WORD index) override;
    int MaskRow(char* row, DWORD length, DWORD rowNumber) override;
    DWORD EnableReadCache(DWORD size, int flag) override;
    DWORD EnableWriteCache(DWORD size, int flag) override;
    DWORD GetRealPatternLength() override;
    void Recalculate2LVGraph(WORD threshold, unsigned char* out) override;
    void SetGraphValues() override;

    // Makes the record of a code (main ID + sub ID) and files it; null for other codes.
    CTagBaseHeader* CreateTag(int code);

    bool IsBigEndian() const { return m_bBigEndian; }
    // The file's length (0 when it cannot be had).
    uint64_t FileLength();
    const CDesignFileHeader* FileHeader() const { return m_pFileHeader.get(); }
    size_t DesignCount() const { return m_Designs.size(); }
    const CTagDesignV102* FirstDesign() const { return m_pFirstDesign; }
    size_t ScreenInfoCount() const { return m_ScreenInfos.size(); }
    size_t OverlayCount() const { return m_bOverlays ? m_Overlays.size() : 0; }
    CTagScreenInfoV100* CurrentScreenInfo() const { return m_pCurrentScreenInfo; }
    bool RowsCompressed() const { return m_bRowsCompressed; }
    // The table of the file's pixel width: the mask table or the gradation table.
    const std::vector<WORD>& MaskTable() const { return m_bWide ? m_MaskTable16 : m_MaskTable8; }
    const std::vector<WORD>& GradationTable() const { return m_bWide ? m_GradationTable16 : m_GradationTable8; }

private:
    bool Ready() const { return m_bRecordsValid; }
    DWORD PixelBytes() const { return m_bWide ? 2 : 1; }
    DWORD Pixels() const { return m_dwPixels; }
    DWORD Rows() const { return m_dwRows; }
    // Reads every record; 0 with the error recorded on the first failure.
    int ReadRecords();
    // Loads a record with its own tag length; a required one records its
    // error (1021 short, 1028 malformed) when none is recorded yet.
    bool LoadRecord(CTagBaseHeader& record, DWORD position, bool required);
    void Fail(DWORD code);
    void RecordToKGV(const CTagBaseHeader& record, bool plotter);
    void KGVToRecord(CTagBaseHeader& record, bool plotter);
    void BuildMaskTable();
    // Decodes or converts a stored row of `pixels` pixels into the work row; false when the
    // stored row does not hold them.
    bool DecodeStored(const BYTE* stored, DWORD storedBytes, DWORD pixels, bool compressed);
    // Reads `count` bytes at `position` into the buffer; false when not all could be read.
    bool ReadAt(CBuffer& buffer, uint64_t position, DWORD count);
    bool CompressedRowsConsecutive();
    WORD* WorkRow() const;

    std::unique_ptr<CDesignFileHeader> m_pFileHeader;
    std::unique_ptr<CTagBaseHeader> m_pScanner;
    CTagDesignV102* m_pFirstDesign = nullptr;
    CTagDesignV102* m_pCurrentDesign = nullptr;
    std::unique_ptr<CTagDefinedColorV101> m_pColor;
    std::unique_ptr<CTagScreenV101> m_pScreen;
    CTagScreenInfoV100* m_pCurrentScreenInfo = nullptr;
    CTagOverlayV100* m_pCurrentOverlay = nullptr;
    std::unique_ptr<CTagOverviewV100> m_pOverviewRecord;
    std::unique_ptr<CTagImageCompV100> m_pRowTable;
    std::unique_ptr<CTagMoreDesignV100> m_pMoreDesign;
    std::vector<std::unique_ptr<CTagDesignV102>> m_Designs;
    std::vector<std::unique_ptr<CTagScreenInfoV100>> m_ScreenInfos;
    std::vector<std::unique_ptr<CTagOverlayV100>> m_Overlays;
    std::string m_strFileCopy;
    bool m_bBigEndian = false;
    bool m_bOverlays = false;
    bool m_bHeaderNotRead = true;
    bool m_bRowsCompressed = false;
    bool m_bImageCompressed = true;
    // ReadHeader found every required record: the record operations may run.
    bool m_bRecordsValid = false;
    bool m_bWide = false;
    DWORD m_dwFirstError = 0;
    DWORD m_dwFirstRowByte = 0;
    DWORD m_dwRowTableBody = 0;
    DWORD m_dwPixels = 0;
    DWORD m_dwRows = 0;
    uint64_t m_qwFileLength = 0;
    std::unique_ptr<Srgb[]> m_pPalette;
    std::vector<WORD> m_MaskTable8, m_MaskTable16, m_GradationTable8, m_GradationTable16;
    // The mask table before the current screen's entries.
    std::vector<WORD> m_MaskBase;
    const std::vector<WORD>* m_pTable = nullptr;
    // 2 x 120000 bytes: 120000 pixels of 16 bits (or of 8 bits in its first half).
    std::unique_ptr<WORD[]> m_pWorkRow;
    std::vector<WORD> m_Stored16;
    std::unique_ptr<CBuffer> m_pMaskStored;
};
