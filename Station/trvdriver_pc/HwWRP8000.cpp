// The 8000-series plotters and drum scanners.
#include "Station/trvdriver_pc/HwWRP8000.h"

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace trvdriver {

namespace {

// Gives two plotter classes their controller-based status decoding and focus procedures through
// one template, so both drum drives share the same code. DecodDevReady walks the signal table
// below and records one error. The constructors set the spindle values first and bind the embedded
// controller last.
struct CoverSignal {
    int element;
    DWORD error;
};

// In this order: service cover, cover, cover lock.
constexpr CoverSignal kCoverSignals[] = {{2, 2134}, {1, 2122}, {3, 2133}};

}  // namespace

template <class Base>
void Plotter8000<Base>::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    // Table order decides, not element order: with elements 1 and 3 both set, 2122 is recorded and
    // 2133 is not.
    for (const CoverSignal& signal : kCoverSignals) {
        if (status[signal.element] == 1) {
            TRVDRIVER_RECORD_ERROR(signal.error);
            return;
        }
    }
}

template <class Base>
BOOL Plotter8000<Base>::SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n,
                                     double offset)
{
    TRVERROR_WriteToLOGFile("%s::SetPlotFokus \n", m_pName);
    return this->SetPlotFokusNRV(focus, focusTable, valueTable, n, offset);
}

template <class Base>
BOOL Plotter8000<Base>::SetScanFokus(double focus, const double* a, const double* b, WORD n, double value,
                                     DWORD lightSource, BOOL clearFirst)
{
    TRVERROR_WriteToLOGFile("%s::SetScanFokus \n", m_pName);
    return this->SetScanFokusNRV(focus, a, b, n, value, lightSource, clearFirst);
}

// The member bodies are visible only here, and the header declares these instances extern. Another
// base class needs a line in both places.
template class Plotter8000<CHwWRP7001>;
template class Plotter8000<CHwWRP7002>;

}  // namespace trvdriver

CHwWRP8001::CHwWRP8001() : Plotter8000("CHwWRP8001")
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWRP8001 \n");
    SetSpindleAscent(0.005, 0.005, 0.0);
    BindController();
}

CHwWRP8001::~CHwWRP8001()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWRP8001 \n");
}

// Replaces the inherited version, which returns 1 without stopping anything; a failed MotorOff is
// now passed to the caller.
BOOL CHwWRP8001::StopAfterInit() { return MotorOff(); }

CHwWRP8011::CHwWRP8011() : Plotter8000("CHwWRP8011")
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWRP8011 \n");
    SetSpindleAscent(0.005, 0.005, 0.0);
    BindController();
}

CHwWRP8011::~CHwWRP8011()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWRP8011 \n");
}
