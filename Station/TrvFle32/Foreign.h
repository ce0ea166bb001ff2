// CForeign: the design file class of every picture whose extension is none of the system's own
// (TIFF, PNG, JPEG, GIF, BMP and whatever else the imaging kit reads). The kit loads the whole
// picture into an LTRVBitmapBase; the class turns, reduces to grey, reverses and flips it as the
// station is set up and hands it out row by row. Foreign pictures are read only: CreateTRV and
// WriteRow keep the base's behaviour (1, nothing done) and GetRowpos gives 0.
//
// TIFF files may carry the system's 704-byte parameter block (the .PUB block) as tag 43981.
// ReadHeader takes it when it is exactly 704 bytes of type 7 (or 1); HeaderToKGV reads it into
// the KGV block; KGVToHeader fills it back and WriteHeader, with "AutoSaveExternalFiles" set,
// stores it through the kit's same-file save (the file is left byte for byte when that fails).
// After ReadHeader the FILETYPE is 17 (1 bit), 18 (8 bits), 19 (16 bits), 20 (24 bits) or 21.
#pragma once

#include <memory>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/PubParameterBlock.h"
#include "Station/TrvFle32/TRVBitmapBase.h"
#include "platform/imaging/ImagingKit.h"

class TRVFLE32_LOCAL CForeign : public CFileIO {
public:
    explicit CForeign(const char* fileName);
    ~CForeign() override;

    int OpenTRV(int readOnly) override;
    int CloseTRV() override;
    int TempClose() override { return 1; }
    int TempOpen() override { return 1; }
    int LoadImage(int angle, bool grey, bool useAngle) override;
    int FreeImage() override;
    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD) override { return 0; }
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    DWORD GetRealPatternLength() override;
    void Recalculate2LVGraph(WORD threshold, unsigned char* table) override;
    void SetGraphValues() override { GenerateGraphTranslationTable(); }
    void GenerateGraphTranslationTable() override;

    // For the tests: the loaded picture and the marks of LoadImage.
    LTRVBitmapBase& Bitmap() { return m_Bitmap; }
    bool Rotated() const { return m_bRotated; }
    bool Flipped() const { return m_bFlipped; }
    bool Reversed() const { return m_bReversed; }
    bool BlockRead() const { return m_bBlockRead; }
    bool HasBlock() const { return m_pBlock != nullptr; }
    int RotationAngle() const { return m_nRotationAngle; }

private:
    void SwapAxes();
    bool Plotter() const { return GetMachineGroup() == 1; }
    int ReportKitError(int answer, const char* line);

    LFile m_File;
    LTRVBitmapBase m_Bitmap;
    LBuffer m_TagBuffer;
    struct_file_information m_Info;
    std::unique_ptr<CPubParameterBlock> m_pBlock;
    bool m_bBlockRead = false;
    bool m_bRotated = false;
    bool m_bFlipped = false;
    bool m_bReversed = false;
    int m_nRotationAngle = 90;
};
