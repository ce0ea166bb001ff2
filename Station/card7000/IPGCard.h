// CIPGCard: the pulse-generator board (IPG7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CIPGCard {
public:
    CIPGCard() = default;
    virtual ~CIPGCard();
    CIPGCard(const CIPGCard&) = delete;
    CIPGCard& operator=(const CIPGCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
