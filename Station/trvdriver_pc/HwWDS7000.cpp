// CHwWDS7000: the 7000-series drum scanner.
#include "Station/trvdriver_pc/HwWDS7000.h"

#include <cstring>

#include "Station/card7000/PZE7000.h"
#include "Station/card7000/QDX7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

// Runs the scanner from the scan and drive-control boards alone. InitElectronik brings the boards
// up in turn and ends with OtherCardsInit, which selects the scanner setup. Drum speed goes out as
// a voltage through SetSpeed, while SendKommando and its answering variant report success without
// reaching a controller. Failures go to the shared error record, which GetBWAlignementValid also
// reads to form its result.
CHwWDS7000::CHwWDS7000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWDS7000 \n");
    SetSpindleAscent(0.005);
    m_dDefaultMaxDrumSpeed = 1000.0;
}

CHwWDS7000::~CHwWDS7000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWDS7000 \n");
}

BOOL CHwWDS7000::InitElectronik()
{
    TRVERROR_WriteToLOGFile("CHwWDS7000 InitElectronik \n");
    // The chain stops at the first board that does not return 1, so later boards stay
    // uninitialised.
    if (PZJ_Init() == 1 && QDX_Init() == 1 && IPG_Init() == 1 && PZE_Init() == 1 && NRV_Init() == 1 &&
        OtherCardsInit() == 1)
        return 1;
    TRVERROR_WriteToLOGFile("Error in CHwWDS7000 InitElectronik \n");
    TRVDRIVER_RECORD_ERROR_IF_NONE(2100);
    return 0;
}

BOOL CHwWDS7000::MotorOn(WORD rpm)
{
    TRVERROR_WriteToLOGFile("CHwWDS7000::MotorOn: no automatical speedlimit !!\n");
    SetSpeed(rpm);
    return SendKommandoIndex(kommando::kSa);
}

void CHwWDS7000::SetSpeed(WORD rpm)
{
    TRVERROR_WriteToLOGFile("CHwWDS7000::SetSpeed %d auf QDX-Card \n", static_cast<int>(rpm));
    QDX7000_SetFETSpeedVoltage(SpeedToVoltage(rpm));
}

BOOL CHwWDS7000::GetDeviceReady()
{
    if (m_bEmulation || PZE7000_GetDeviceReady() == 1)
        return 1;
    TRVDRIVER_RECORD_ERROR(2108);
    TRVERROR_WriteToLOGFile("CHwWDS7000::GetDeviceReady   no device ready \n");
    return 0;
}

BOOL CHwWDS7000::GetBWAlignementValid()
{
    // The sequence is stopped even when the alignment is bad. The result comes from the error
    // record, so an error recorded earlier and still standing also gives 0.
    StartScanSequence();
    if (PZE7000_GetBWAlignementValid() == 0)
        TRVDRIVER_RECORD_ERROR(2136);
    StopScanSequence();
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

BOOL CHwWDS7000::EncoderUebergaenge() { return 1; }

BOOL CHwWDS7000::SendKommando(const char*) { return 1; }

BOOL CHwWDS7000::SendKommandoWithAnswer(const char*, char* answer)
{
    // The text needs 20 bytes in the caller's buffer, terminator included.
    if (answer != nullptr)
        std::strcpy(answer, "WDS7000 no GVL-Card");
    return 1;
}

BOOL CHwWDS7000::OtherCardsInit() { return InitForScanner7000(); }

BOOL CHwWDS7000::TestSensor(int side)
{
    const int reported = side == 0 ? QDX7000_TestLeftSensor() : QDX7000_TestRightSensor();
    // The board's 0 is reported as 1, for both sides.
    return reported == 0 ? 1 : 0;
}

void CHwWDS7000::OneSmStep() { QDX7000_OneSMStep(); }
WORD CHwWDS7000::GetSMStepAdresse() { return QDX7000_GetSMStepAdresse(); }
void CHwWDS7000::SetSMDirection(int direction) { QDX7000_SetSMDirection(direction); }
