/*
 * Defines the port objects through which the boards reach their registers, and returns them to a
 * common start. Each object gets its address at construction and holds its own shadow, so a value
 * set through one object stays unseen by another at the same address. The reset zeroes the shadows
 * and then calls two static class functions. These need no board object, so the test fixture can
 * run the reset before it creates the boards.
 */
#include "Station/card7000/detail/Ports.h"

#include <iterator>

#include "Station/card7000/GVLCard.h"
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

CIOPort g_gvlOutput{0xC300};
CIOPort g_gvlInput{0xC300};

CIOPort g_tqdMemory{0xA300};
CIOPort g_tqdStatus{0xA700};
// The plot height is split over three ports that are not in address order: for 0x012345 the part
// 0x01 belongs here, 0x23 to 0xBB00 and 0x45 to 0xB700.
CIOPort g_tqdPlotHeightHigh{0xA700};
CIOPort g_tqdZeroShift{0xAB00};
CIOPort g_tqdCommand{0xAF00};
CIOPort g_tqdZeroPulses{0xAF00};
CIOPort g_tqdStepperDivider{0xB300};
CIOPort g_tqdChannelIndex{0xB700};
// Shares its address with the channel index, and both are written: the port holds whichever value
// went out last, and neither shadow tells which one that was.
CIOPort g_tqdPlotHeightLow{0xB700};
CIOPort g_tqdChannelValue{0xBB00};
CIOPort g_tqdPlotHeightMid{0xBB00};
CIOPort g_tqdDividerHigh{0xBF00};

CIOPort g_pzjInterface{0x0302};
CIOPort g_pzeBlue{0x2300};
CIOPort g_pzeGreen{0x2700};
CIOPort g_pzeRed{0x2B00};
CIOPort g_pzeControl{0x2F00};
CIOPort g_pzeReady{0x3300};
CIOPort g_pzeBlueValue{0x3700};
CIOPort g_pzeRedGreenValue{0x3B00};
CIOPort g_pzeSequence{0x3F00};
CIOPort g_pzeSequenceStatus{0x3F00};

void ResetPortShadows()
{
    // This list is kept by hand. A port object defined above but left out here would carry its
    // shadow from one test into the next.
    CIOPort* const all[] = {
        &g_rxaData, &g_rxaStatus, &g_rxaControl, &g_rxaInputs, &g_rxaSecondSegment0, &g_rxaSecondSegment1,
        &g_rxaMemoryCounter0, &g_rxaFirstSegment, &g_rxaMemoryCounter1, &g_rxaRowLength, &g_rxaRowParameter,
        &g_rxaStepperDivider, &g_rxaStartOffset, &g_rxaStepStrobe, &g_rxaOKOutputs, &g_rxaDAC0, &g_rxaDAC1,
        &g_rxaSpiralRate, &g_rxaLaserPulse, &g_rxaSimmer, &g_timingIndex, &g_timingData, &g_qdxSensors,
        &g_qdxLaserDiode, &g_qdxKOFocus, &g_qdxFetTemperature, &g_qdxSensitivity, &g_qdxSpeedAndLDKFocus,
        &g_qdxFetSpeed, &g_qdxStepAndReset, &g_qdxDirectionSpeed, &g_gvlOutput, &g_gvlInput, &g_tqdMemory,
        &g_tqdStatus, &g_tqdPlotHeightHigh, &g_tqdZeroShift, &g_tqdCommand, &g_tqdZeroPulses, &g_tqdStepperDivider,
        &g_tqdChannelIndex, &g_tqdPlotHeightLow, &g_tqdChannelValue, &g_tqdPlotHeightMid, &g_tqdDividerHigh,
        &g_pzjInterface, &g_pzeBlue, &g_pzeGreen, &g_pzeRed, &g_pzeControl, &g_pzeReady, &g_pzeBlueValue,
        &g_pzeRedGreenValue, &g_pzeSequence, &g_pzeSequenceStatus,
    };
    for (CIOPort* port : all)
        port->SetValue(0);
    CRXACard::ResetLibraryState();
    CGVLCard::ResetLibraryState();
}

}  // namespace card7000
