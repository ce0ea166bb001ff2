// CGVLCard: the I/O board, the link to the machine controller (GVL7000_, GVL8000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CGVLCard {
public:
    CGVLCard() = default;
    virtual ~CGVLCard();
    CGVLCard(const CGVLCard&) = delete;
    CGVLCard& operator=(const CGVLCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
