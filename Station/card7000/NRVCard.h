// CNRVCard: the scan drive unit (NRV7000_). For now only its emulation flag; its registers and
// export family come with the board's own code.
#pragma once

class CNRVCard {
public:
    CNRVCard() = default;
    virtual ~CNRVCard();
    CNRVCard(const CNRVCard&) = delete;
    CNRVCard& operator=(const CNRVCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware
};
