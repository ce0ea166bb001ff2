// CTQDCard: the multi-beam memory board (TQD7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CTQDCard {
public:
    CTQDCard() = default;
    virtual ~CTQDCard();
    CTQDCard(const CTQDCard&) = delete;
    CTQDCard& operator=(const CTQDCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
