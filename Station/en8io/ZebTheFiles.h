// The exposer jobs: multi-beam jobs on exposers (machine groups 5 and 6) with their own valve
// bonding order, block layout, fire-frequency speed limit and the final exposure of the whole
// surface with the exposure light.
//
// CZebTheFiles (ZEB8000 family, 160 or 256 light valves) transposes each block byte by byte into
// the order the memory board fires (channel-major bytes become pixel-major) and inverts it on
// standard-advance cards. CCerFlexoTheFiles (CERZEB8001) computes its row lengths from the
// circumference, rotates each valve row by the start Y and moves to the file's start X.
// CFlexoZEBTheFiles (PANVEX) adds the carrier "tick" files. CFlexoKORTheFiles (GFE8131) is a
// four-channel head with identity bonding and, for grey files, the nibble layout. Everything runs
// on the calling application's thread.
#pragma once

#include <string>

#include "Station/en8io/MultibeamTheFiles.h"

class STATION_LIBRARY_LOCAL CZebTheFiles : public CMultibeamTheFiles {
public:
    CZebTheFiles();
    ~CZebTheFiles() override;

    int CheckPLLPulseFrequence() override;
    DWORD GetDefaultReadCacheKB() override;
    int SetFokus(double focus) override;
    int MoveAfterEngraving() override;
    int SetHeadParkPosition(int park) override;
    int Expose() override;
    void SaveCalibrationValue(int save) override;
    void NextRepetition() override;
    void RestoreCalibrationValue() override;
    void CreateBondingTables() override;
    // Byte transpose: target[j x channels + i] = block[i x bytesPerRow + j].
    int ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow) override;
    void PrepareBlockData() override;
    DWORD GetBytesPerValveRow() override;
    void GetExposeGeometry(double* first, double* second) override;
    int SetExposerResolutions() override;

    // The highest drum speed of the final exposure.
    virtual double GetMaxRPM();

    // The speed limit of the valves' fire frequency for a drum circumference and output row.
    int CheckPLLPulseFrequence(double circumference, DWORD outputRowLength);
    double TrimAdvanceTime() const { return m_dbTrimAdvanceTime; }
};

class STATION_LIBRARY_LOCAL CCerFlexoTheFiles : public CZebTheFiles {
public:
    CCerFlexoTheFiles();
    ~CCerFlexoTheFiles() override;

    int MoveToFileStartXPosition() override;
    void CalcPLLPulses() override;
    void SetRowLength() override;
    int MoveAfterEngraving() override;
    void GrtCpy(const BYTE* source, BYTE* destination, DWORD* length) override;
    void GetZoomParams(DWORD* rowPixels, double* ratio) override;
    void AdjustValveRow(BYTE* row, DWORD valve) override;
    double GetMaxRPM() override;
};

class STATION_LIBRARY_LOCAL CFlexoZEBTheFiles : public CCerFlexoTheFiles {
public:
    CFlexoZEBTheFiles();
    ~CFlexoZEBTheFiles() override;

    int ScaleParameters() override;
    int ScreenPressureOn() override;
    double GetScreenStartPos() override;
    void GetExposeGeometry(double* first, double* second) override;
    // The design row, combined with the tick file's row (carrier mode 1: design XOR tick) or
    // given edge marks (carrier mode 2: the design is the tick file).
    int CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange) override;
    // The carrier mode of the file: 1 with the tick file beside the design opened, 2 when the
    // design is itself the tick file of a data file beside it, else 0. 0 (2116) for a tick file
    // that does not match the design or cannot be opened.
    int OpenTickFile() override;
    int CloseTickFile() override;
    int CreateTickBuffer() override;
    HTRV GetActiveFileHandle() override;
    int IsTickActive() override;

    DWORD CarrierMode() const { return m_dwCarrierMode; }
    // The tick file's name of a design ("A.SEP" -> "A_TICK.SEP"); empty without an extension.
    static std::string TickFileName(const std::string& design);

protected:
    // Scales repeat height, offset per repeat and start Y by the setup's scale percent (0 is
    // 100); 0 (2109) for a percent below 0 or not finite.
    int ScaleLengths(double* scale);

    DWORD m_dwCarrierMode = 0;
    HTRV m_hTickFile = nullptr;
    int m_bTickActive = 0;
    BYTE* m_pbTick = nullptr;
    DWORD m_dwTickSize = 0;
};

class STATION_LIBRARY_LOCAL CFlexoKORTheFiles : public CFlexoZEBTheFiles {
public:
    CFlexoKORTheFiles();
    ~CFlexoKORTheFiles() override;

    int ScaleParameters() override;
    // With the keep-position flag the head position is reported every 0.2 mm.
    void ShowProgress(int reset, double stepMM, double stepPercent) override;
    int ScreenPressureOn() override;
    int SetFokus(double focus) override;
    int SetHeadParkPosition(int park) override;
    void SaveCalibrationValue(int save) override;
    void NextRepetition() override;
    void RestoreCalibrationValue() override;
    int IsFlexoKorMode() override;
    void CreateBondingTables() override;
    // Grey files (FlexoKOR mode): channel 0's high nibble with channel 1's, then channel 2, a
    // drum pixel in two bytes; 0 (2001) for other than 4 channels or rows not a multiple of 4.
    // Bilevel files: the multi-beam interleave.
    int ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow) override;
    void PrepareBlockData() override;
    DWORD GetBytesPerValveRow() override;
};
