// CMultibeamTheFiles: the job of the machines whose head carries a row of valves or beams
// (machine group 4, and the base of the exposer jobs). Instead of one row a drum revolution it
// outputs blocks: for every block each used valve gets its own design row, the rows are laid
// side by side, interleaved into the layout the memory board expects, bit-coded, byte-swapped,
// written to the board and fired while the head advances. Which row each valve writes and how
// the head moves is decided by the advance strategy of the file's mode (Advance.h).
//
// Block-row buffers go free → loaded (RotateBlock) → written (SprayBlock: WriteBlock, record
// kept) → fired (SprayBlock: TriggerBlock, free again); a buffer without data goes free at once
// and its steps join the next move. At most one written block waits for its trigger. Everything
// runs on the calling application's thread.
#pragma once

#include "Station/card7000/TQD7000.h"
#include "Station/en8io/EngTheFiles.h"

class CAdvanceSpirBlockmove;

class STATION_LIBRARY_LOCAL CMultibeamTheFiles : public CEngTheFiles {
public:
    static constexpr int kMaxValves = 256;

    CMultibeamTheFiles();
    ~CMultibeamTheFiles() override;

    // The overrides in the base's slot order.
    void CalcNextRow() override;
    int CheckPLLPulseFrequence() override;
    WORD GetValveCount() override;
    int IsByteOutput() override;
    double GetResXForMultibeam() override;
    double GetResXForAdvance() override;
    void SetZoom(int on) override;
    DWORD GetDefaultReadCacheKB() override;
    int RefreshCache(DWORD row) override;
    int IsCurrentRowInCache() override;
    int CheckValveCount() override;
    int EngraveOneFile() override;
    void CalcVersatzNextRow() override;
    void CalcSteps() override;
    int ShotFokusringe(TRVRingTestRecord* record) override;
    int ShotPowerringe(TRVRingTestRecord* record) override;
    int InitHardwareCounter(WORD rowCoding, int full) override;
    int ScreenPressureOn() override;
    int MoveToEngStartXPosition() override;
    int MoveAfterEngraving() override;
    int GetExposureLightFlag() override;
    void EvaluateSetup() override;

    // The operations this job adds, in their order.
    // Fills the block with the valves' rows; *hasData 1 when any row counts.
    virtual int LoadBlock(int* hasData);
    virtual void CreateBondingTables();
    virtual int CheckDeviceDuringBlock();
    virtual void ShowBlockProgress();
    virtual void BlockHook();
    virtual DWORD GetRowPadding();
    virtual int WriteMultibeamStatistics();
    // Interleaves the four channel rows 32-bit word by 32-bit word; 0 (2001) for other channel
    // counts or a row length that is not a multiple of 4.
    virtual int ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow);
    virtual void PrepareBlockData();
    // Copies (or zooms) a row of `length` bytes to the output row length into the work buffer.
    virtual void GrtCpy(const BYTE* source, BYTE* destination, DWORD* length);
    virtual void GetZoomParams(DWORD* rowPixels, double* ratio);
    virtual void AdjustValveRow(BYTE* row, DWORD valve);
    virtual int CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange);
    virtual int OpenTickFile();
    virtual int CloseTickFile();
    virtual int CreateTickBuffer();
    virtual DWORD GetCurrentRow();
    virtual double GetScreenStartPos();
    virtual HTRV GetActiveFileHandle();
    virtual int IsTickActive();
    virtual DWORD GetBytesPerValveRow();
    virtual void GetExposeGeometry(double* first, double* second);

    // Reads file row `row` into the work buffer as the strategies take it; *length gets its
    // bytes. 0 for an empty row (the work buffer then holds unset pixels) or a failure.
    int ReadOneRow(DWORD row, DWORD* length);
    int SetXResolutions(HTRV file);
    int InitAdvance();
    // Writes and fires blocks while the machine is ready; 0 when the file must end.
    int SprayBlock();
    // The record's start offset and zero shift: on TRIM cards of exposers with an advance time
    // (cylindrical interlaced files) the running offset the drum turns while the head advances,
    // with the block rotated into the spare block-row buffer; else the normal start offset.
    void SetBlockOffsets(TQDBlockParams& record, DWORD buffer, bool written);
    void RotateBlock(DWORD buffer, int hasData);
    void SwabData(DWORD buffer);
    int RequestMemory();
    void FreeMemory();
    int TurnOffValves();

    // What the strategies read.
    DWORD UsedValves() const { return m_dwValves; }
    DWORD StartOffset() const { return m_dwStartOffset; }
    DWORD HeadChannels() const { return m_dwHeadChannels; }
    DWORD Factor() const { return m_dwFactor; }
    DWORD BlocksLoaded() const { return m_dwBlocksLoaded; }
    DWORD CurrentValve() const { return m_dwCurrentValve; }
    DWORD TotalOutputRows() const { return m_dwTotalOutputRows; }
    double ValveDistance() const { return m_dbValveDistance; }
    double MeasuredValveDistance() const { return m_dbMeasuredDistance; }
    DWORD AdvanceMode() const { return m_dwAdvanceMode; }
    int ResolutionsToBeSet() const { return m_bResolutionsToBeSet; }
    void SetResolutionsToBeSet() { m_bResolutionsToBeSet = 1; }
    CAdvanceSpirBlockmove* Advance() const { return m_pAdvance; }
    const DWORD* BondingTable() const { return m_adwBonding; }

protected:
    friend class CAdvanceSpirBlockmove;
    friend class CAdvanceSpirInterlaced;
    friend class CAdvanceZylInterlaced;
    friend class CAdvanceSpiralSingle;

    void InitMultibeam();
    // The four-channel layouts' sizes: 4 channels, rows a multiple of 4 bytes; else 0 (2001).
    int CheckFourChannelLayout(DWORD channels, DWORD bytesPerRow);
    // The setup values the job works with, each checked once: a bad one is written back with
    // its default (one log line) or refused (2109) before any motion.
    int CheckSetup();
    // The valve's row from the CreateFullPatternRow result: counts the set pixels.
    int CountRow(BYTE* destination, DWORD length, DWORD setPixels, int inRange);
    int ExecuteAccumulatedSteps();
    int MoveHeadMM(double mm, int right);
    void LogTimingStatistics();

    // Valve set-up.
    DWORD m_dwValves = 0;
    DWORD m_dwStartOffset = 0;
    DWORD m_dwHeadChannels = 4;
    double m_dbValveDistance = 0.0;
    double m_dbMeasuredDistance = 0.0;
    DWORD m_dwFactor = 0;
    double m_dbMinimumVerticalResolution = 24.0;

    DWORD m_dwAdvanceMode = 0;
    DWORD m_dwPreviousAdvanceMode = 0;
    CAdvanceSpirBlockmove* m_pAdvance = nullptr;

    int m_bZoom = 0;
    int m_bResolutionsToBeSet = 1;
    int m_bExposureLight = 0;

    // Memory.
    DWORD m_dwBlockSize = 0;
    DWORD m_dwBitRowSize = 0;
    BYTE* m_pBlock = nullptr;
    BYTE* m_pReorganized = nullptr;
    BYTE** m_ppBitRows = nullptr;
    DWORD* m_pdwBufferSteps = nullptr;
    int* m_pbBufferFilled = nullptr;
    int* m_pbBufferHasData = nullptr;
    DWORD m_dwBuffers = 0;

    DWORD m_adwBonding[kMaxValves] = {};
    // FlexoKOR step corrections in mm, by used valve once RequestMemory has read them.
    double m_adbCorrX[kMaxValves] = {};
    double m_adbCorrY[kMaxValves] = {};

    // Block counters.
    DWORD m_dwBlocksLoaded = 0;
    DWORD m_dwBlocksDone = 0;
    DWORD m_dwCurrentValve = 0;
    int m_bPendingMove = 0;
    DWORD m_dwAccumulatedSteps = 0;
    int m_bSpraying = 0;
    double m_dbFirstEmptyTime = -1.0;
    int m_bTriggerPending = 0;
    TQDBlockParams m_Pending{};
    DWORD m_dwTrimOffset = 0;
    double m_dbTrimAdvanceTime = 0.0;
    int m_bDraining = 0;
    int m_bEndOfFile = 0;
    DWORD m_dwCardAdvanceType = 0;
    DWORD m_dwCardPixels = 0;
    DWORD m_dwShownBlocks = 0;

    BYTE* m_pHelp = nullptr;
    DWORD m_dwHelpSize = 0;

    // Timing statistics, seconds and counts.
    double m_dbLoadBlock = 0, m_dbCreateRow = 0, m_dbReadOneRow = 0, m_dbReadRow = 0, m_dbRaster = 0;
    double m_dbReorg = 0, m_dbByteBit = 0, m_dbWrite = 0, m_dbTrigger = 0, m_dbSwab = 0, m_dbKeyboard = 0;
    DWORD m_dwReadRows = 0, m_dwReorgs = 0, m_dwWrites = 0, m_dwTriggers = 0;
    double m_dbEngStart = 0;
};
