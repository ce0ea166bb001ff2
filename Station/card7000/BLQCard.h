// CBLQCard: the exposer optics board. See BLQ7000.h for what it does; this is the object behind
// the BLQ7000_ exports. It has no registers of its own: it drives the engraving board's general
// outputs and reads its digital inputs through the RXA7000_ exports. Its state is the
// calibration, the lens position in steps from the sensor with a known flag, and the focus
// table. The caller serialises.
#pragma once

#include "Station/card7000/detail/FocusTable.h"
#include "platform/win32/WinTypes.h"

class CBLQCard {
public:
    CBLQCard() = default;
    virtual ~CBLQCard();
    CBLQCard(const CBLQCard&) = delete;
    CBLQCard& operator=(const CBLQCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    int InitPowerOn();
    int SetCalibParam(double calibCircumference, double circumference, int calibratedSteps);
    int LenseMove(int steps, int forward, int towardSensor);
    int GotoRepeatPosition();
    int GotoEngravingPosition();
    int SetDefokusPosition(int defocusSteps);
    int SetHWShutterOpen(int open);
    int SetFokus(double focusUm);
    void SetFokusTable(const double* steps, const double* focusUm, WORD n);
    void InvalidatePosition();

    LONG Position() const { return m_position; }
    int IsPositionValid() const { return m_bPositionValid; }
    LONG EngravingPosition() const { return m_engravingPosition; }

private:
    bool SensorActive();
    void SetOutputBit(int bit, bool on);

    double m_calibCircumference = 0;
    double m_circumference = 0;
    LONG m_calibratedSteps = 0;
    LONG m_engravingPosition = 0;
    LONG m_position = 0;
    int m_bPositionValid = 0;
    card7000::FocusTable m_focusTable;
};
