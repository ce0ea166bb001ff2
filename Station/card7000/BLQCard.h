// CBLQCard: the exposer optics board (BLQ7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CBLQCard {
public:
    CBLQCard() = default;
    virtual ~CBLQCard();
    CBLQCard(const CBLQCard&) = delete;
    CBLQCard& operator=(const CBLQCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
