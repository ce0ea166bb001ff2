// The 7000-series plotters: CHwWRP7000, the plotter base (it initialises the boards as a plotter
// or, in machine group 0, as a scanner; its sensors are inverted), CHwWRP7001 (types 5 and 7,
// the FET drum drive) and CHwWRP7002 (types 6 and 8: no stop command at machine-on, longer
// drum ramps). One thread.
#pragma once

#include "Station/trvdriver_pc/Hw7000.h"

class CHwWRP7000 : public CHw7000 {
public:
    CHwWRP7000();
    ~CHwWRP7000() override;

    BOOL OtherCardsInit() override;
    BOOL TestSensor(int side) override;
    BOOL TestFront() override;
};

class CHwWRP7001 : public CHwWRP7000 {
public:
    CHwWRP7001();
    ~CHwWRP7001() override;

    void SetSpeed(WORD rpm) override;
};

class CHwWRP7002 : public CHwWRP7000 {
public:
    CHwWRP7002();
    ~CHwWRP7002() override;

    BOOL StopAfterInit() override;
};
