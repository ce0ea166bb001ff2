// LensModel: the focus lens of the machines that move their lens by controller commands ("Ro"
// back, "Rd" forward, "Ge" for the steps not done, "Gd" for the steps moved off the sensor) and
// keep a model of its position: the calibration against the sensor, the focus position for the
// circumference of the mounted screen, the lens moves with their checks and answer judgement,
// and the move to a defocus position. The machine classes that share it differ only in the
// parameters below and in the host's answers; their log texts carry the class name given.
//
// The position model starts not valid; a full move back (or a calibration run) makes it valid
// at 0, every successful move updates it, a failed move makes it not valid again, so that the
// next defocus first moves fully back. One thread: the caller's UI thread.
#pragma once

#include "platform/win32/WinTypes.h"

namespace trvdriver {

// What the lens model asks of its machine.
class LensHost {
public:
    virtual BOOL LensSend(const char* command) = 0;
    virtual BOOL LensAsk(const char* command, char* answer) = 0;
    // Waits until the head stands at its position after a move; 1 when it does.
    virtual BOOL LensWaitForPosition() = 0;
    virtual BOOL LensMoveToEngPosPossible() = 0;
    virtual BOOL LensScreenMounted() = 0;
    // Appends the step count to the command; 0 (nothing appended) when it does not fit.
    virtual BOOL LensAppendSteps(LONG* steps, char* command) = 0;
    virtual BOOL LensDefokusAdded() = 0;
    virtual double LensAscentOnHead() = 0;
    virtual BOOL LensEmulation() = 0;
    virtual BOOL LensCheckKeyboard() = 0;

protected:
    ~LensHost() = default;
};

struct LensParameters {
    const char* className = "CHwMultibeam";
    // Defocus moves first to 50 steps below the target (backlash) and then forward; otherwise a
    // target behind the lens is reached by a full move back and a forward move.
    bool backlashApproach = true;
    // Forward moves check the x-position control switches (MoveToEngPosPossible).
    bool checkEngPosSwitches = true;
    // A forward move with the lens position not valid records 2003.
    bool recordInvalidPosition = true;
    // A "Ge" answer of 5 or more missing steps is accepted (else the move fails).
    bool acceptManyMissing = true;
    // SetRapportPos(0) with the lens at the focus already sends nothing (else a forward move of
    // 0 steps goes out).
    bool skipWhenAtFocus = true;
};

// The wait after a lens move until the head stands at its position: a start delay, then the
// head-stand input of the stepper board polled (600 times, 150 ms apart); 0 (2114) when it never
// comes. An emulated machine stands at once.
BOOL WaitForLensStand(LensHost& host);

class LensModel {
public:
    static constexpr LONG kFullTravel = 65533;
    static constexpr LONG kBacklash = 50;

    LensModel(LensHost& host, const LensParameters& parameters) : m_host(host), m_p(parameters) {}

    BOOL LenseMove(LONG steps, BOOL front);
    // Lens to the back end (toBack non-zero) or to the focus position.
    BOOL SetRapportPos(DWORD toBack);
    BOOL SetCalibParam(double circumference, double calibCircumference, LONG calibSteps);
    // The calibration run against the sensor; *steps gets the calibration (0 on a failed run).
    BOOL Calibrate(LONG* steps);
    // A move by millimetres; a forward move leaves the lens uncalibrated.
    BOOL MoveMM(double mm, LONG front);
    BOOL SetDefokusPosition(LONG steps);

    LONG CalibrationSteps() const { return m_calibSteps; }
    LONG FocusPosition() const { return m_focusPosition; }
    LONG LensPosition() const { return m_lensPosition; }
    BOOL LensPositionValid() const { return m_valid; }
    double Circumference() const { return m_circumference; }
    double CalibCircumference() const { return m_calibCircumference; }

private:
    // The decimal value of an answer: its leading digits as a whole number, 0 without digits.
    static LONG AnswerValue(const char* answer);
    BOOL MoveCommand(WORD index, LONG steps);

    LensHost& m_host;
    LensParameters m_p;
    double m_circumference = 0.0;
    double m_calibCircumference = 0.0;
    LONG m_calibSteps = 0;
    LONG m_focusPosition = 5000;
    LONG m_lensPosition = 0;
    BOOL m_valid = 0;
};

}  // namespace trvdriver
