// CPZECard: the scan electronics board (PZE7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CPZECard {
public:
    CPZECard() = default;
    virtual ~CPZECard();
    CPZECard(const CPZECard&) = delete;
    CPZECard& operator=(const CPZECard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
