// CNRVCard: the scan drive unit. See NRV7000.h for what it does; this is the object behind the
// NRV7000_ exports. It has no registers of its own: it drives the engraving board's general
// outputs and reads its digital inputs through the RXA7000_ exports, and sets the linear
// voltage with QDX7000_SetLDKFokusspannung. State: the optic position in steps with a known
// flag and the three focus tables. The caller serialises.
#pragma once

#include "Station/card7000/detail/FocusTable.h"
#include "platform/win32/WinTypes.h"

class CNRVCard {
public:
    CNRVCard() = default;
    virtual ~CNRVCard();
    CNRVCard(const CNRVCard&) = delete;
    CNRVCard& operator=(const CNRVCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    // The optic's travel from the end sensor, in steps.
    static constexpr WORD kOpticTravel = 1924;

    enum Table { kXenonScan, kLDScan, kLDPlot };

    int InitPowerOn() { return 1; }
    void SetTable(Table table, const double* y, const double* x, WORD n);
    int SetXenonScanfokus(double focus, double volts);
    void SetLDFokus(Table table, double focus, double offset);
    void SetLinearspannung(double volts);
    int SetOpticPosition(WORD steps);
    int SwitchChopperCurrent(int on);
    // Moves `steps` steps (two half-steps each); 0 when stopAtSensor and the end sensor is met.
    int MoveOptic(WORD steps, bool forward, bool stopAtSensor);

    DWORD OpticPosition() const { return m_dwPosition; }
    int IsPositionValid() const { return m_bPositionValid; }

private:
    void SetOutputBit(int bit, bool on);

    DWORD m_dwPosition = 0;
    int m_bPositionValid = 0;
    card7000::FocusTable m_tables[3];
};
