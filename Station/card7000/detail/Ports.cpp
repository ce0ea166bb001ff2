#include "Station/card7000/detail/Ports.h"

#include <iterator>

#include "Station/card7000/RXACard.h"

namespace card7000 {

CIOPort g_rxaData{0x8300};
CIOPort g_rxaStatus{0x8300};
CIOPort g_rxaControl{0x8700};
CIOPort g_rxaInputs{0x8700};
CIOPort g_rxaSecondSegment0{0x8B00};
CIOPort g_rxaSecondSegment1{0x8F00};
CIOPort g_rxaMemoryCounter0{0x8F00};
CIOPort g_rxaFirstSegment{0x9300};
CIOPort g_rxaMemoryCounter1{0x9300};
CIOPort g_rxaRowLength{0x9700};
CIOPort g_rxaRowParameter{0x9B00};
CIOPort g_rxaStepperDivider{0x9F00};
CIOPort g_rxaStartOffset{0xA300};
CIOPort g_rxaStepStrobe{0xA700};
CIOPort g_rxaOKOutputs{0xAB00};
CIOPort g_rxaDAC0{0xAF00};
CIOPort g_rxaDAC1{0xB300};
CIOPort g_rxaSpiralRate{0xB700};
CIOPort g_rxaLaserPulse{0xBB00};
CIOPort g_rxaSimmer{0xBF00};

CIOPort g_timingIndex{0xC700};
CIOPort g_timingData{0xCB00};

CIOPort g_qdxSensors{0x5300};
CIOPort g_qdxLaserDiode{0x5300};
CIOPort g_qdxKOFocus{0x4300};
CIOPort g_qdxFetTemperature{0x4300};
CIOPort g_qdxSensitivity{0x4700};
CIOPort g_qdxSpeedAndLDKFocus{0x4B00};
CIOPort g_qdxFetSpeed{0x4F00};
CIOPort g_qdxStepAndReset{0x5700};
CIOPort g_qdxDirectionSpeed{0x5F00};

void ResetPortShadows()
{
    CIOPort* const all[] = {
        &g_rxaData, &g_rxaStatus, &g_rxaControl, &g_rxaInputs, &g_rxaSecondSegment0, &g_rxaSecondSegment1,
        &g_rxaMemoryCounter0, &g_rxaFirstSegment, &g_rxaMemoryCounter1, &g_rxaRowLength, &g_rxaRowParameter,
        &g_rxaStepperDivider, &g_rxaStartOffset, &g_rxaStepStrobe, &g_rxaOKOutputs, &g_rxaDAC0, &g_rxaDAC1,
        &g_rxaSpiralRate, &g_rxaLaserPulse, &g_rxaSimmer, &g_timingIndex, &g_timingData, &g_qdxSensors,
        &g_qdxLaserDiode, &g_qdxKOFocus, &g_qdxFetTemperature, &g_qdxSensitivity, &g_qdxSpeedAndLDKFocus,
        &g_qdxFetSpeed, &g_qdxStepAndReset, &g_qdxDirectionSpeed,
    };
    for (CIOPort* port : all)
        port->SetValue(0);
    CRXACard::ResetLibraryState();
}

}  // namespace card7000
