// CEngTheFilesKOR90xx_EL8000: the engraving job of the laser engravers of machine types 38, 40
// and 41. Beside the base job it checks the cooling and the modulator every 20th row and moves
// to the start by its own distances (glued head, rotating head on type 41).
#pragma once

#include "Station/en8io/EngTheFiles.h"

class STATION_LIBRARY_LOCAL CEngTheFilesKOR90xx_EL8000 : public CEngTheFiles {
public:
    CEngTheFilesKOR90xx_EL8000();
    ~CEngTheFilesKOR90xx_EL8000() override;

    // 1 only when the water temperature, the water flow and the modulator voltage are all good;
    // otherwise the row loop takes the device-not-ready path with the failing check's error.
    int CheckCooling() override;
    int MoveToEngStartXPosition() override;
};
