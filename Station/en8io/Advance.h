// The advance strategies of the multi-beam job: which output row each valve writes in a block,
// how far the head moves per block and between sets of blocks, where the head starts and what
// happens at the end of a file. One object a file, chosen from the file's mode by the job's
// InitAdvance:
//   CAdvanceSpirBlockmove   mode 0: blocks in sets of F; block k of a set lets valve j write
//                           row k + j F, so a set covers V F consecutive rows;
//   CAdvanceSpirInterlaced  mode 2: block B's valve j writes row V B + (j - V + 1) F, each row
//                           composed of V parts along the circumference as the head moves on;
//   CAdvanceZylInterlaced   mode 1: as spiral interlaced with whole rows;
//   CAdvanceSpiralSingle    FlexoKOR machines, every mode.
// Notation: V used valves, F interlace factor, B blocks loaded so far, R_a / R_m the
// resolutions of advance and of the valves. The job is not owned; one thread.
#pragma once

#include "platform/win32/WinTypes.h"

class CMultibeamTheFiles;

class CAdvanceSpirBlockmove {
public:
    explicit CAdvanceSpirBlockmove(CMultibeamTheFiles& job);
    CAdvanceSpirBlockmove(const CAdvanceSpirBlockmove&) = delete;
    CAdvanceSpirBlockmove& operator=(const CAdvanceSpirBlockmove&) = delete;

    // The virtual operations in their order.
    virtual int IsExposureTravelDone();
    virtual ~CAdvanceSpirBlockmove();
    // The steps of this block's advance.
    virtual DWORD CalcSteps();
    virtual void CalcNextRow();
    virtual int CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange);
    virtual double GetResXForMultibeam();
    virtual double GetResXForAdvance();
    virtual int MoveToEngStartXPosition(double* distance);
    virtual int FinishFile(int end);
    // The output row valve j writes in the current block (negative: none).
    virtual long long PositionOfThisValve(DWORD valve);
    virtual int CheckGravEndBlock(int* end);
    // 1 while the file goes on.
    virtual int CheckGravEndAdvance(int* end);
    virtual DWORD GetCurrentRow();

protected:
    // Both resolutions, once.
    void ComputeResolutions();
    // The steps of an advance by `rows` output rows, the carry kept.
    DWORD StepsFor(double rows);
    // 1 (4002, logged) when a composed row of `wanted` bytes does not fit.
    static int TooShort(DWORD wanted, DWORD available);
    // The head position of the next file's start: the widths of the files so far.
    double FileStartTarget() const;
    int MoveHead(double mm, int right);
    int IsOutOfRange(long long row) const;

    CMultibeamTheFiles& m_job;
    BYTE* m_pRow = nullptr;
    bool m_bResolutionsDone = false;
    double m_dbResM = 5.0;
    double m_dbResA = 5.0;
    double m_dbCarry = 0.0;
};

class CAdvanceSpirInterlaced : public CAdvanceSpirBlockmove {
public:
    explicit CAdvanceSpirInterlaced(CMultibeamTheFiles& job);
    ~CAdvanceSpirInterlaced() override;

    DWORD CalcSteps() override;
    void CalcNextRow() override;
    int CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange) override;
    int MoveToEngStartXPosition(double* distance) override;
    int FinishFile(int end) override;
    long long PositionOfThisValve(DWORD valve) override;
    int CheckGravEndBlock(int* end) override;
    int CheckGravEndAdvance(int* end) override;
    DWORD GetCurrentRow() override;
    virtual int ReturnToFileStart();

    // Copies part `part` (of V) of a row of `rowLength` bytes; copied is where the last part
    // ended.
    void CpyRow(const BYTE* source, BYTE* destination, DWORD destinationLength, DWORD part, DWORD rowLength,
                DWORD* copied);

protected:
    bool* m_pbRowPartOutOfRange = nullptr;
    BYTE* m_pComposed = nullptr;
    DWORD m_dwComposedSize = 0;
};

class CAdvanceZylInterlaced : public CAdvanceSpirInterlaced {
public:
    explicit CAdvanceZylInterlaced(CMultibeamTheFiles& job);
    ~CAdvanceZylInterlaced() override;

    int CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange) override;
    double GetResXForMultibeam() override;
    int CheckGravEndBlock(int* end) override;
};

class CAdvanceSpiralSingle : public CAdvanceSpirBlockmove {
public:
    explicit CAdvanceSpiralSingle(CMultibeamTheFiles& job);
    ~CAdvanceSpiralSingle() override;

    void CalcNextRow() override;
    int MoveToEngStartXPosition(double* distance) override;
    int FinishFile(int end) override;
    long long PositionOfThisValve(DWORD valve) override;
    int CheckGravEndBlock(int* end) override;
    int CheckGravEndAdvance(int* end) override;

private:
    CAdvanceSpirInterlaced* m_pInterlaced = nullptr;
};
