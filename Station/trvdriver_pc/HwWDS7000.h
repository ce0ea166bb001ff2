// CHwWDS7000: the 7000-series drum scanner (machine type 4). No I/O board and no engraving
// board: controller commands are answered here, the stepper is on the drive-control board, the
// drum runs on the FET drive without a speed limit of its own, and the scan electronics report
// readiness and the black/white alignment. One thread.
#pragma once

#include "Station/trvdriver_pc/Hw7000.h"

class CHwWDS7000 : public CHw7000 {
public:
    CHwWDS7000();
    ~CHwWDS7000() override;

    BOOL InitElectronik() override;
    BOOL MotorOn(WORD rpm) override;
    void SetSpeed(WORD rpm) override;
    BOOL GetDeviceReady() override;
    BOOL GetBWAlignementValid() override;
    BOOL EncoderUebergaenge() override;
    BOOL SendKommando(const char* command) override;
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override;
    BOOL OtherCardsInit() override;
    BOOL TestSensor(int side) override;
    void OneSmStep() override;
    WORD GetSMStepAdresse() override;
    void SetSMDirection(int direction) override;
};
