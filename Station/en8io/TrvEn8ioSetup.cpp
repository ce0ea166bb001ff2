#include <cmath>

#include "Station/en8io/TrvEn8io.h"
#include "Station/trverr32/Trverr32.h"

// Every member starts defined: the files, the focus table and the device graph are zeroed too,
// so that a record the application fills only in part holds no leftover bytes (an all-zero
// graph is then taken for an empty one).
CEngraveSetup::CEngraveSetup()
    : wSize(kEngraveSetupSize),
      dbUmfang(0.0),
      dbScreenPosition(0.0),
      dwKeepPosition(0),
      wFileCount(0),
      hFiles{},
      FokusTab{},
      dwCalibValue(0),
      dbCalibParameter(0.0),
      dwInvers(0),
      dwFilmTakeOff(0),
      Exposure{},
      wDitherLevel(0),
      DeviceGraph{},
      dbScalePercent(100.0),
      dbPlateThickness(0.0),
      dbTopMargin(0.0),
      dwCenter(1),
      dwExpoLight(0),
      dwFlexoExposureTime(0)
{
    Exposure.Clear();
}

BOOL CEngraveSetup::IsValid() const
{
    // A circumference that is negative or not finite is as unusable as 0: every speed and
    // length computed from it would be.
    if (std::isfinite(dbUmfang) && dbUmfang > 0.0 && FokusTab[0][0] != 0)
        return TRUE;
    TRVERROR_WriteToLOGFile("Data in CEngraveSetup not valid \n");
    return FALSE;
}
