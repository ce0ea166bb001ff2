/*
 * Supplies the two steps in which this engraving job departs from its base: a readiness check
 * joining three device readings, and a move to the start whose distance depends on the panel
 * state. Both return 1 on success and 0 otherwise. The move adds the screen position from the
 * shared setup, so that setup must be filled in first.
 */
#include "Station/en8io/EngTheFilesKOR90xx.h"

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"

namespace {

constexpr int kSetupDistanceHomeStart = 10;
constexpr int kSetupDistanceHomeStartKorvan = 131;
constexpr int kSetupDistanceHomeStartGluedHead = 132;

// Panel states: the glued head, and the rotating head of type 41.
constexpr int kStateGluedHead = 14;
constexpr int kStateKorvan = 12;
constexpr WORD kTypeKorvan = 41;

}  // namespace

CEngTheFilesKOR90xx_EL8000::CEngTheFilesKOR90xx_EL8000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CEngTheFilesKOR90xx_EL8000  \n");
}

CEngTheFilesKOR90xx_EL8000::~CEngTheFilesKOR90xx_EL8000()
{
    TRVERROR_WriteToLOGFile("Destruktor CEngTheFilesKOR90xx_EL8000  \n");
}

int CEngTheFilesKOR90xx_EL8000::CheckCooling()
{
    // Each check runs, and each must pass: a too-hot laser with good flow is not ready.
    double temperature = 0.0;
    double flow = 0.0;
    const BOOL temperatureGood = TRVDEVIC_CheckCoolingWaterTemperature(&temperature, 1);
    const BOOL flowGood = TRVDEVIC_CheckCoolingWaterFlow(&flow, 1);
    const BOOL modulatorGood = TRVDEVIC_IsAOMVoltageValid();
    // Compared with 1 exactly, so another nonzero return also means not ready.
    return temperatureGood == 1 && flowGood == 1 && modulatorGood == 1 ? 1 : 0;
}

int CEngTheFilesKOR90xx_EL8000::MoveToEngStartXPosition()
{
    en8io::ShowStatus(3002);
    // Default distance; it also stays in force when the buttons cannot be read.
    double distance = HDWSETUP_GetSetupValue(kSetupDistanceHomeStart);
    DWORD states[20] = {};
    if (!TRVDEVIC_GetButtonLED(states, 20)) {
        TRVERROR_WriteToLOGFile("MoveToEngStartXPosition: button states not read, DistanceHomeStart kept \n");
    } else if (states[kStateGluedHead] != 0) {
        // Tested first, so a glued head wins over the rotating head of type 41.
        distance = HDWSETUP_GetSetupValue(kSetupDistanceHomeStartGluedHead);
    } else if (TRVDEVIC_GetMaschinenType() == kTypeKorvan && states[kStateKorvan] != 0) {
        distance = HDWSETUP_GetSetupValue(kSetupDistanceHomeStartKorvan);
    }
    TRVDEVIC_SetSMSpeedHigh(1);
    const BOOL moved = TRVDEVIC_GoDefinedDirection(1, distance + en8io::State().setup->dbScreenPosition, 1);
    // Speed goes back to normal before the result is looked at, also after a failed move.
    TRVDEVIC_SetSMSpeedHigh(0);
    return moved ? 1 : 0;
}
