// CLyrFile: the layer files (.LYR, FILETYPE 11), the framework's pattern documents. The library
// does not read them itself: every access goes through a layer-file object of TRVOmbraWrp
// (platform/ombrawrp/LayerFile.h), made at construction and released at destruction. The class
// exchanges a CLayerRecord with it, turns the record into the KGV block and back, selects
// screens and delivers rows translated for output.
//
// Without a layer-file object (no reader installed) construction logs one line, OpenTRV
// records 1020 and every other operation gives its failure result. Whatever the layer file
// puts into the record or hands back is bounded: a row is delivered only into a buffer of at
// least the record's pixels per row, and a delivered length above the buffer's size is refused.
// One thread at a time.
#pragma once

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/LayerRecord.h"

class ILayerFile;

class TRVFLE32_LOCAL CLyrFile : public CFileIO {
public:
    explicit CLyrFile(const char* fileName);
    ~CLyrFile() override;

    int OpenTRV(int readOnly) override;
    int CloseTRV() override;
    int TempClose() override { return 1; }
    int TempOpen() override { return 1; }
    int FreeImage() override { return 1; }
    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int ReadRowlenInfo() override { return 1; }
    int WriteRowlenInfo() override { return 1; }
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    WORD GetSchablonenanzahl() override;
    void SetSchablonenindexEx(DWORD mask) override;
    DWORD GetSchablonenindexEx() override;
    const char* GetScreenName(int screen) override;
    int GenerateOverview() override { return 1; }
    Srgb GetPalettenEintrag(WORD index) override;
    void Recalculate2LVGraph(WORD threshold, unsigned char* table) override;
    void SetGraphValues() override;
    void GenerateGraphTranslationTable() override;

    const CLayerRecord& Record() const { return m_Record; }
    BOOL EngraverFallback() const { return m_bEngraverFallback; }

private:
    int CurrentScreen();
    // The parameter kind of a parameter set: 0 plotter, 1 engraver, 2 exposer.
    static int KindOf(PARAMETERSET set);

    BOOL m_bHeaderToRead = TRUE;
    BOOL m_bRecordRead = FALSE;
    CLayerRecord m_Record;
    ILayerFile* m_pLayerFile = nullptr;
    BOOL m_bEngraverFallback = FALSE;
};
