// CIPGCard: the pulse generator. See IPG7000.h; this is the object behind the IPG7000_
// exports. Registers (index, data): 0 and 1 the first two correction periods (negated), 2 and
// 3 the third (20 bits, 0x100000 - period) with the enable bits 4 (first), 5 (second) and 6
// (third) in register 3, 4 the base period q as w = 0x10000 - q, low byte high and w >> 1 low.
// No state besides the emulation flag; the caller serialises.
#pragma once

#include "platform/win32/WinTypes.h"

class CIPGCard {
public:
    CIPGCard() = default;
    virtual ~CIPGCard();
    CIPGCard(const CIPGCard&) = delete;
    CIPGCard& operator=(const CIPGCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    static constexpr DWORD kTicks = 640000;
    static constexpr DWORD kMinPulses = 10;

    int InitPowerOn() { return 1; }
    int SetIPGPulses(DWORD pulses);
};
