// CPlotTheFiles: the job of the film plotters (machine group 1). A plotter exposes films on a
// drum with a laser whose power and focus are set through plot power and focus voltage; the
// file's plotter parameters (speed, resolutions, mode, start moves, focus, plot power, output
// counter) drive it. Everything not overridden here is the base job's behaviour. It also
// shoots the plotter's focus-ring and power-ring test patterns.
#pragma once

#include "Station/en8io/EngTheFiles.h"

class STATION_LIBRARY_LOCAL CPlotTheFiles : public CEngTheFiles {
public:
    CPlotTheFiles();
    ~CPlotTheFiles() override;

    // The overrides in the base's slot order.
    WORD GetRowMode() override;
    void CalcVersatzOnScreen() override;
    int WriteSpeedToFile() override;
    int IsJumpOverDue(DWORD pendingSteps, double seconds) override;
    int ShotFokusringe(TRVRingTestRecord* record) override;
    int ShotPowerringe(TRVRingTestRecord* record) override;
    int ScreenPressureOn() override;
    int MoveToFileStartXPosition() override;
    int MoveToEngStartXPosition() override;
    int IncrementOutputCounter() override;
    int WriteResolutionToFile() override;
    void CalcPLLPulses() override;
    void SetRowLength() override;
    int SetLaserPower() override;
    int SetFokus(double focus) override;
    int MoveAfterEngraving() override;
    int GetFilmTakeOffFlag() override;
    // The plot power of the file from its focus: focus → voltage → power through the focus
    // table, the machine's voltage table and the falling power steps.
    void PlotSetup() override;

protected:
    // The drum's revolutions a minute at `speed` m/s on the circumference; 0 (2109) when the
    // circumference or the speed is unusable.
    static int DrumRpm(double circumference, double speed, WORD* rpm);

private:
    // Steps 1 and 2 of both ring tests: the machine, the speed, the drive up and the board set
    // for full rows; 0 when one of them fails.
    int StartRingTest(const TRVRingTestRecord& record, const char* beginLine);
    // The device checks between two rings or rows.
    int RingDeviceChecks();
    // Stops the drive as a run's end does.
    void StopDrive();
};
