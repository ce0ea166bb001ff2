// CFileIO: the base of every design file class. One object stands behind each HTRV handle; it
// derives from the class library's CFile (the operating-system file), owns the file's KGV
// parameter block, its overview buffer and its optional read and write caches, and defines the
// 35 virtual operations that the TRVFILE_ exports call, with working defaults for opening,
// closing, temporary closing and screen selection and harmless defaults for everything a
// format must supply. It also carries the shared helpers of the formats: the extension look-up,
// the checked float fields, the separation header check, typed parameter access, and the
// parameter computations (reactions, defaults, error marking, time and focus formulas).
//
// A write cache is flushed before the file closes (CloseTRV, TempClose), before the cache is
// disabled and before the object is destroyed, so gathered rows are never lost; a failed flush
// records 1022 and makes the closing call return 0.
// One thread at a time uses an object and its caches.
#pragma once

#include <cstdint>
#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"
#include "platform/mfc/File.h"

class CBuffer;
class CKGVParameter;
class CReadCache;
class CWriteCache;
struct ReadCacheDescription;
struct SepHeader;

class TRVFLE32_LOCAL CFileIO : public CFile {
public:
    static constexpr DWORD kOverviewBufferBytes = 90000;

    explicit CFileIO(const char* fileName = nullptr);
    ~CFileIO() override;
    CFileIO(const CFileIO&) = delete;
    CFileIO& operator=(const CFileIO&) = delete;

    // The class library's path setter: only stores the path.
    void SetFilePath(LPCSTR lpszNewName) override;

    // The 35 operations of the design file classes, in their table order.
    virtual CFileIO* GetSelf(int ignored);
    virtual int CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE pubType);
    virtual int OpenTRV(int readOnly);
    virtual int CloseTRV();
    virtual int TempClose();
    virtual int TempOpen();
    virtual int LoadImage(int, bool, bool);
    virtual int FreeImage();
    virtual int ReadHeader(PARAMETERSET set);
    virtual int WriteHeader();
    virtual int ReadRowlenInfo();
    virtual int WriteRowlenInfo();
    virtual int HeaderToKGV(PARAMETERSET set);
    virtual int KGVToHeader(PARAMETERSET set);
    virtual DWORD GetRowlen(DWORD row);
    virtual DWORD GetRowpos(DWORD row);
    virtual int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType);
    virtual int WriteRow(DWORD row, CBuffer& buffer, DWORD length);
    virtual WORD GetSchablonenanzahl();
    virtual void SetSchablonenindexEx(DWORD mask);
    virtual DWORD GetSchablonenindexEx();
    virtual const char* GetScreenName(int screen);
    virtual CBuffer* GetOverviewBuffer();
    virtual CBuffer* GetOverviewBufferEx(DWORD* width, DWORD* height);
    virtual int GenerateOverview();
    virtual Srgb GetPalettenEintrag(WORD index);
    virtual void SetPalettenEintrag(WORD index, const Srgb& entry);
    virtual int MaskRow(char* row, DWORD length, DWORD rowNumber);
    virtual DWORD EnableReadCache(DWORD size, int flag);
    virtual DWORD EnableWriteCache(DWORD size, int flag);
    virtual DWORD GetRealPatternLength();
    virtual WORD GetPubFileType();
    virtual void Recalculate2LVGraph(WORD, unsigned char*);
    virtual void SetGraphValues();
    virtual void GenerateGraphTranslationTable();

    // Plain state.
    const std::string& GetTRVFileName() const { return m_strTRVFileName; }
    FILETYPE GetFiletype() const { return m_bExtensionKnown ? m_nFileType : -1; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    int IsValid() const { return m_bValid; }
    int IsOpen() const { return m_bOpen; }
    int IsReadOnly() const { return m_nReadOnly; }
    int GetMachineGroup() const { return m_nMachineGroup; }
    void SetMachineGroup(int group) { m_nMachineGroup = group; }
    void UseMask(WORD value) { m_wMaskUse = value; }
    WORD GetMaskUse() const { return m_wMaskUse; }
    CKGVParameter* Parameters() const { return m_pKGV; }
    WORD GetTempClosedCounter() const { return m_wTempClosedCounter; }
    CReadCache* GetReadCache() const { return m_pReadCache; }
    CWriteCache* GetWriteCache() const { return m_pWriteCache; }
    // The 256-entry table that row type 0 maps the bytes of a row through.
    BYTE* GraphTranslationTable() { return m_GraphTranslationTable; }
    const BYTE* GraphTranslationTable() const { return m_GraphTranslationTable; }

    // Typed parameter access (no range step).
    int SetParameter(KGVINDEX index, WORD value, int valid, int unit);
    int SetParameter(KGVINDEX index, int value, int valid, int unit);
    int SetParameter(KGVINDEX index, DWORD value, int valid, int unit);
    int SetParameter(KGVINDEX index, float value, int valid, int unit);
    int SetParameter(KGVINDEX index, double value, int valid, int unit);
    int SetParameter(KGVINDEX index, const char* text, int valid, int unit);
    int GetParameter(KGVINDEX index, WORD& value, int unit) const;
    int GetParameter(KGVINDEX index, int& value, int unit) const;
    int GetParameter(KGVINDEX index, DWORD& value, int unit) const;
    int GetParameter(KGVINDEX index, float& value, int unit) const;
    int GetParameter(KGVINDEX index, double& value, int unit) const;
    char* GetParameter(KGVINDEX index, char* text, int unit) const;
    // The stored double of an index (0 without a block).
    double KGV(KGVINDEX index) const;
    // Stores a double with valid flag 1, without the range step.
    void SetKGV(KGVINDEX index, double value);
    // Stores a computed value with valid flag 1; one that is not finite (a divisor of 0) is not
    // stored: the parameter gets its error flag and one log line. Whether it was stored.
    bool StoreComputed(KGVINDEX index, double value);

    // The group clears: every index of the range but 85 to 90 set from "0.0" and made invalid.
    void ClearValidAll();
    void ClearValidRange(int first, int last);
    // The range step: a value at or beyond a limit becomes the limit; stored again valid.
    int MakeParameterInrange(KGVINDEX index);

    // The parameter computations.
    int CalcEngravingParameterReaktion(KGVINDEX changed);
    int CalcPlottingParameterReaktion(KGVINDEX changed);
    int CalcScanningParameterReaktion(KGVINDEX changed);
    int EngravingParameterFehlermarkierung();
    int PlottingParameterFehlermarkierung();
    int ScanningParameterFehlermarkierung();
    int CalcDefaultEngravingParameter();
    int CalcDefaultPlottingParameter();
    int CalcDefaultScanningParameter();
    int CalcDefaultRasterParameter();
    void CalcDefaultMaschineParameter();
    double EngravingFocus(double resolution) const;
    double PlottingFocus(double resolution) const;
    static double RoundTo(double x, int decimals);
    static double Minutes(double seconds);
    double EngravingTime(double speed, double circumference, double rows, int mode) const;
    static double PlottingTime(double speed, double circumference, double rows, int mode);
    static double ScanningTime(double speed, double circumference, double rows);

    // The read cache queries; 0 without a read cache.
    int RefreshCache();
    int RefreshCache(DWORD row);
    DWORD GetActReadCachePos() const;
    DWORD GetFirstRowNrInCache() const;
    DWORD GetLastRowNrInCache() const;

    static int IsNear(DWORD a, DWORD b, double x);
    // Checks a float field: NaN and infinities become 0 with "Illegal Float" (result stays 1);
    // a value beyond a limit becomes the limit with one line (result 0). *replaced tells whether
    // the value changed at all.
    int CheckTheFloat(const char* name, float* value, float minimum, float maximum, bool* replaced = nullptr);
    // Validates and repairs a separation header; 0 when it must not be used.
    int CheckSepHeader(SepHeader* header);

protected:
    // Gathered rows of the write cache onto the disk; 0 (error 1022 recorded) when that failed.
    int FlushWriteCache();
    // Deletes the write cache after flushing it; the flush's result.
    int DropWriteCache();
    void DropReadCache();
    // The shared steps of the raster formats' cache operations. A read cache made from the
    // description: its size, or 0 (no cache) when its memory could not be had. The write-cache
    // switch: size 0, or the size already set, drops the cache after flushing it; the size is
    // kept for the next row written. Whether a stored row ending at `end` lies inside the file:
    // `knownLength` is the length last seen, taken again when the file is open for writing (rows
    // may have been written since), not when it is read-only.
    DWORD InstallReadCache(const ReadCacheDescription& description);
    DWORD SwitchWriteCache(DWORD size);
    bool EndsInsideFile(uint64_t end, uint64_t& knownLength);

    std::string m_strTRVFileName;
    CBuffer* m_pOverview = nullptr;
    int m_nMachineGroup = 0;
    CKGVParameter* m_pKGV = nullptr;
    BOOL m_bOpen = FALSE;
    BOOL m_bExtensionKnown = FALSE;
    BOOL m_bValid = FALSE;
    BOOL m_bWritingStarted = FALSE;
    BOOL m_bReadingStarted = FALSE;
    int m_nReadOnly = 0;
    int m_nCacheBufferFlag = 1;
    int m_nFileType = -1;
    int m_nBitsPerPixel = 0;
    WORD m_wTempClosedCounter = 0;
    WORD m_wScreenCount = 2;
    WORD m_wMaskUse = 0;
    int m_nParameterSet = 0;
    DWORD m_dwSavedPosition = 0;
    DWORD m_dwScreenMask = 1;
    DWORD m_dwReadCacheSize = 0;
    DWORD m_dwWriteCacheSize = 0;
    CReadCache* m_pReadCache = nullptr;
    CWriteCache* m_pWriteCache = nullptr;
    BYTE m_GraphTranslationTable[256] = {};

private:
    void SetFileName(const char* name);
};
