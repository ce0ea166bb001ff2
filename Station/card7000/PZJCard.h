// CPZJCard: the scanner interface board, behind the PZJ7000_ export (see PZJ7000.h). No state
// besides the emulation flag; the caller serialises.
#pragma once

class CPZJCard {
public:
    CPZJCard() = default;
    virtual ~CPZJCard();
    CPZJCard(const CPZJCard&) = delete;
    CPZJCard& operator=(const CPZJCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    int InitPowerOn();
};
