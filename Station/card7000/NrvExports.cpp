// The NRV7000_ exports: each forwards to the scan drive unit object.
#include "Station/card7000/NRV7000.h"
#include "Station/card7000/NRVCard.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Every export gets its object here. Without one, the exports that return int give 0 and the void
// ones do nothing.
CNRVCard* Board(const char* exportName)
{
    return BoardFor(g_pNRVCard, exportName);
}

}  // namespace

extern "C" {

// Touches no hardware and does not move the optic, so its position is first known after a
// SetOpticPosition or SetXenonScanfokus call.
int NRV7000_InitPowerOn()
{
    CNRVCard* board = Board("NRV7000_InitPowerOn");
    return board != nullptr ? board->InitPowerOn() : 0;
}

// The y array comes before x, here as in SetTable, which also does the checks on the arrays.
void NRV7000_SetXenonScanfokusTable(double* y, double* x, WORD n)
{
    if (CNRVCard* board = Board("NRV7000_SetXenonScanfokusTable"))
        board->SetTable(CNRVCard::kXenonScan, y, x, n);
}

void NRV7000_SetLDScanfokusTable(double* y, double* x, WORD n)
{
    if (CNRVCard* board = Board("NRV7000_SetLDScanfokusTable"))
        board->SetTable(CNRVCard::kLDScan, y, x, n);
}

void NRV7000_SetLDPlotfokusTable(double* y, double* x, WORD n)
{
    if (CNRVCard* board = Board("NRV7000_SetLDPlotfokusTable"))
        board->SetTable(CNRVCard::kLDPlot, y, x, n);
}

// A 0 means either no board object or a refused focus; the log tells them apart.
int NRV7000_SetXenonScanfokus(double focus, double volts)
{
    CNRVCard* board = Board("NRV7000_SetXenonScanfokus");
    return board != nullptr ? board->SetXenonScanfokus(focus, volts) : 0;
}

// Differs from the plot focus only in the table chosen; both end in SetLDFokus.
void NRV7000_SetLDScanfokus(double focus, double offset)
{
    if (CNRVCard* board = Board("NRV7000_SetLDScanfokus"))
        board->SetLDFokus(CNRVCard::kLDScan, focus, offset);
}

void NRV7000_SetLDPlotfokus(double focus, double offset)
{
    if (CNRVCard* board = Board("NRV7000_SetLDPlotfokus"))
        board->SetLDFokus(CNRVCard::kLDPlot, focus, offset);
}

void NRV7000_SetLinearspannung(double volts)
{
    if (CNRVCard* board = Board("NRV7000_SetLinearspannung"))
        board->SetLinearspannung(volts);
}

// Returns after both runs, back to the sensor and forward, are finished.
int NRV7000_SetOpticPosition(WORD steps)
{
    CNRVCard* board = Board("NRV7000_SetOpticPosition");
    return board != nullptr ? board->SetOpticPosition(steps) : 0;
}

// Gives 1 for switching on as well as off.
int NRV7000_SwitchChopperCurrent(int on)
{
    CNRVCard* board = Board("NRV7000_SwitchChopperCurrent");
    return board != nullptr ? board->SwitchChopperCurrent(on) : 0;
}

}  // extern "C"
