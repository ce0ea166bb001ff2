// The scan drive unit: optic moves to the end sensor and forward, focus tables, chopper
// current and linear voltage.
#include "Station/card7000/NRVCard.h"

#include <cmath>

#include "Station/card7000/QDX7000.h"
#include "Station/card7000/QDXCard.h"
#include "Station/card7000/RXA7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Clock.h"

namespace {

constexpr DWORD kValueOutOfRange = 2109;

constexpr int kDirectionBit = 2;
constexpr int kStepClockBit = 3;
constexpr int kChopperOffBit = 5;
constexpr int kEndSensorBit = 3;

// Indexed by CNRVCard::Table, so the order must match that enum.
const char* const kTableNames[3] = {"SetXenonScanfokusTable", "SetLDScanfokusTable", "SetLDPlotfokusTable"};

}  // namespace

CNRVCard::~CNRVCard() = default;

// Read-modify-write of the engraving board's whole output word: the other bits keep their state,
// provided nobody else writes the word between the get and the set.
void CNRVCard::SetOutputBit(int bit, bool on)
{
    WORD outputs = RXA7000_GetOKOutput();
    outputs = static_cast<WORD>(on ? outputs | (1u << bit) : outputs & ~(1u << bit));
    RXA7000_SetOKOutput(outputs);
}

void CNRVCard::SetTable(Table table, const double* y, const double* x, WORD n)
{
    if (m_tables[table].Set(y, x, n))
        return;
    TRVERROR_WriteToLOGFile("CNRVCard::%s %u points refused (null or not a number) \n", kTableNames[table],
                            static_cast<unsigned>(n));
    if (y != nullptr && x != nullptr)
        CARD7000_RECORD_ERROR(kValueOutOfRange);
}

int CNRVCard::MoveOptic(WORD steps, bool forward, bool stopAtSensor)
{
    SetOutputBit(kDirectionBit, forward);
    if (!m_bEmulation)
        Sleep(1);
    TRVERROR_WriteToLOGFile("MoveOptic() with %u steps \n", static_cast<unsigned>(steps));
    // The step clock is toggled once per half-step: the full travel of 1924 steps gives 3848
    // toggles. A WORD could not hold the double of a large step count.
    const unsigned halfSteps = 2u * steps;
    for (unsigned h = 0; h < halfSteps; ++h) {
        // The sensor is tested before each toggle, so an optic already at its end does not move at
        // all. Emulated, the run ends at once as if the sensor had been met.
        if (stopAtSensor && (m_bEmulation || ((RXA7000_GetFINP() >> kEndSensorBit) & 1) == 0)) {
            TRVERROR_WriteToLOGFile("in MoveOptiv() at %u steps endsensor contacted \n", h / 2);
            return 0;
        }
        // Toggling needs no defined start level; the clock line simply goes on from where the last
        // move left it.
        RXA7000_SetOKOutput(static_cast<WORD>(RXA7000_GetOKOutput() ^ (1u << kStepClockBit)));
        if (!m_bEmulation)
            REALTIME_DelayUS(1666);
    }
    TRVERROR_WriteToLOGFile("MoveOptic with %u steps ready \n", static_cast<unsigned>(steps));
    return 1;
}

// Positions are absolute: every call first runs back to the end sensor and counts from there, so
// step errors of earlier moves do not add up. The forward run ignores the sensor, which still
// reads as reached at its start and would end the move at once.
int CNRVCard::SetOpticPosition(WORD steps)
{
    m_dwPosition = 0;
    m_bPositionValid = 0;
    MoveOptic(kOpticTravel, false, true);
    m_dwPosition = 0;
    m_bPositionValid = 1;
    MoveOptic(steps, true, false);
    m_dwPosition = steps;
    return 1;
}

int CNRVCard::SetXenonScanfokus(double focus, double volts)
{
    if (!std::isfinite(focus)) {
        TRVERROR_WriteToLOGFile("CNRVCard::SetXenonScanfokus focus is not a number \n");
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    // The voltage is set before the optic moves; volts 3 gives a linear voltage of 7.
    SetLinearspannung(10 - CQDXCard::LimitVolts(volts));
    const double value = m_tables[kXenonScan].Value(focus);
    // A position out of a value that is not a number is 0.
    double position = std::isnan(value) ? 0 : value;
    // The limits keep the conversion to WORD defined and the optic within its travel; fractions
    // are cut off, so 812.7 becomes step 812.
    position = position < 0 ? 0 : (position > kOpticTravel ? kOpticTravel : position);
    return SetOpticPosition(static_cast<WORD>(position));
}

void CNRVCard::SetLDFokus(Table table, double focus, double offset)
{
    if (!std::isfinite(focus)) {
        TRVERROR_WriteToLOGFile("CNRVCard::SetLDFokus focus is not a number \n");
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return;
    }
    // A table value of 6.5 with an offset of 2 sets 4.5 V.
    SetLinearspannung(m_tables[table].Value(focus) - CQDXCard::LimitVolts(offset));
}

void CNRVCard::SetLinearspannung(double volts)
{
    TRVERROR_WriteToLOGFile("SetLinearspannung mit %lf Volt\n", volts);
    QDX7000_SetLDKFokusspannung(volts);
}

int CNRVCard::SwitchChopperCurrent(int on)
{
    SetOutputBit(kChopperOffBit, !on);
    // Switching the current on again does not restore the flag; only the reference run of
    // SetOpticPosition does.
    if (!on)
        m_bPositionValid = 0;
    return 1;
}
