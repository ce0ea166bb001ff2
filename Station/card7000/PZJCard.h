// CPZJCard: the scanner interface board (PZJ7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CPZJCard {
public:
    CPZJCard() = default;
    virtual ~CPZJCard();
    CPZJCard(const CPZJCard&) = delete;
    CPZJCard& operator=(const CPZJCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
