// CScanFileType and its fifteen conversions: every scanned row is turned into the output file's
// pixel format and into a row the application can show. The scanning object calls, for every
// row and in this order, PrepareRow, ConvertOneRow, SaveOneRow and ShowOneRow; each returns 1 to
// go on. The conversions reach the scan's data and buffers through the library's one scanning
// object. Buffers: A the row as scanned (and usually the row shown), B and C work and result
// rows, D the 770-byte palette, E the stretch buffer (made by the first stretched row).
#pragma once

#include <vector>

#include "Station/StationUIBase/LibraryVisibility.h"
#include "platform/win32/WinTypes.h"

class CBuffer;
class CScan;

class STATION_LIBRARY_LOCAL CScanFileType {
public:
    CScanFileType();
    virtual void SendScanMessage(WORD type);
    virtual ~CScanFileType();
    virtual int ConvertOneRow();
    virtual int SaveOneRow();
    virtual int SaveBufferA();
    virtual int SaveBufferC();
    virtual int WriteBuffer(CBuffer* buffer);
    virtual int StretchBuffer(CBuffer* buffer);
    virtual int PrepareRow();
    virtual int ShowOneRow();
    virtual int ShowBufferA();
    virtual int ShowBufferC();
    virtual int ShowBufferB();
    virtual int ShowBuffer(CBuffer* buffer, WORD type = 9);
    virtual void AnnounceDisplay();
    virtual int ApplyMask();
    virtual int SetOpenArea(DWORD setPixels, DWORD rows, DWORD rowLength);
    virtual int FinishScan();

protected:
    void* m_pOwned = nullptr;  // freed by the destructor (none throughout)
    // Mode 0 with the fast two-level scan (setup value 110): the head delivers packed bits.
    // Read once with the conversion, not for every row.
    bool m_bFastSeparation = false;
};

// 32-bit XYZ in, 32-bit XYZ out; shown as RGB.
class STATION_LIBRARY_LOCAL CFileTypeXYZ24_XYZ24 : public CScanFileType {
public:
    CFileTypeXYZ24_XYZ24();
    ~CFileTypeXYZ24_XYZ24() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeXYZ24_RGB24 : public CScanFileType {
public:
    CFileTypeXYZ24_RGB24();
    ~CFileTypeXYZ24_RGB24() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeRGB24_RGB24 : public CFileTypeXYZ24_RGB24 {
public:
    CFileTypeRGB24_RGB24();
    ~CFileTypeRGB24_RGB24() override;
    int ConvertOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeXYZ24_RGB15 : public CScanFileType {
public:
    CFileTypeXYZ24_RGB15();
    ~CFileTypeXYZ24_RGB15() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeRGB24_RGB15 : public CFileTypeXYZ24_RGB15 {
public:
    CFileTypeRGB24_RGB15();
    ~CFileTypeRGB24_RGB15() override;
    int ConvertOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeXYZ15_RGB15 : public CScanFileType {
public:
    CFileTypeXYZ15_RGB15();
    ~CFileTypeXYZ15_RGB15() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeRGB15_RGB15 : public CFileTypeXYZ15_RGB15 {
public:
    CFileTypeRGB15_RGB15();
    ~CFileTypeRGB15_RGB15() override;
    int ConvertOneRow() override;
};

class STATION_LIBRARY_LOCAL CFileTypeGREY : public CScanFileType {
public:
    CFileTypeGREY();
    ~CFileTypeGREY() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
    void AnnounceDisplay() override;
};

class STATION_LIBRARY_LOCAL CFileTypeGREY_MASK_POSITIV : public CFileTypeGREY {
public:
    CFileTypeGREY_MASK_POSITIV();
    ~CFileTypeGREY_MASK_POSITIV() override;
    int ApplyMask() override;
};

class STATION_LIBRARY_LOCAL CFileTypeGREY_MASK_NEGATIV : public CFileTypeGREY {
public:
    CFileTypeGREY_MASK_NEGATIV();
    ~CFileTypeGREY_MASK_NEGATIV() override;
    int ApplyMask() override;
};

class STATION_LIBRARY_LOCAL CFileTypeGREY_WITH_MASK : public CFileTypeGREY {
public:
    CFileTypeGREY_WITH_MASK();
    ~CFileTypeGREY_WITH_MASK() override;
    int ApplyMask() override;
};

class STATION_LIBRARY_LOCAL CFileTypeSEP : public CScanFileType {
public:
    CFileTypeSEP();
    ~CFileTypeSEP() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
    void AnnounceDisplay() override;
    int SetOpenArea(DWORD setPixels, DWORD rows, DWORD rowLength) override;
    int FinishScan() override;

    DWORD m_dwSetPixels = 0;
    DWORD m_dwCodedLength = 0;

protected:
    // The normal conversion's first step: grey reduction (emulation data included) and the
    // two-level threshold, in A.
    void ThresholdRow();

private:
    // Fast mode with run-length coding: the packed row as bytes, made once with the object.
    std::vector<BYTE> m_unpacked;
};

class STATION_LIBRARY_LOCAL CFileTypeSEP_WITH_JOINING : public CFileTypeSEP {
public:
    CFileTypeSEP_WITH_JOINING();
    ~CFileTypeSEP_WITH_JOINING() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int SetOpenArea(DWORD setPixels, DWORD rows, DWORD rowLength) override;
    int FinishScan() override;
};

class STATION_LIBRARY_LOCAL CFileTypeXYZ24_RGB08 : public CScanFileType {
public:
    CFileTypeXYZ24_RGB08();
    ~CFileTypeXYZ24_RGB08() override;
    int ConvertOneRow() override;
    int SaveOneRow() override;
    int ShowOneRow() override;
    void AnnounceDisplay() override;

protected:
    int PaletteConversion();
};

class STATION_LIBRARY_LOCAL CFileTypeRGB24_RGB08 : public CFileTypeXYZ24_RGB08 {
public:
    CFileTypeRGB24_RGB08();
    ~CFileTypeRGB24_RGB08() override;
    int ConvertOneRow() override;
};

namespace cs8io {

// Creates the output conversion of the running scan's mode with its buffers into the scanning
// object; 1 or 0 with the error recorded.
STATION_LIBRARY_LOCAL int CreateScanFileType(CScan& scan);
// The 15-bit branch that would convert 15-bit XYZ rows: refused (error 5), since the device
// delivers XYZ only as 32-bit pixels.
STATION_LIBRARY_LOCAL int RefuseXYZ15();
// Deletes the conversion and its buffers (FinishScan first for mode 0 without joining).
STATION_LIBRARY_LOCAL void DeleteScanFileType(CScan& scan);

// The emulation's data and pattern, shared by the conversions.
STATION_LIBRARY_LOCAL void WriteGreyRamps(CBuffer& row, DWORD ramps);
STATION_LIBRARY_LOCAL void WriteColourTestPattern(CBuffer& row);
// The two-level threshold byte of a percent: round(threshold x 2.55) in double.
STATION_LIBRARY_LOCAL BYTE ThresholdByte(double threshold);

}  // namespace cs8io
