// CIOPort: one register of a board, a 16-bit port address with a shadow of its value. The
// shadow is the last value read or the value to be written next; the bit operations change only
// the shadow, Write and the pulses send it to the port (trvasm32). No locking: the callers
// serialise, as the machine layers do.
#pragma once

#include "platform/win32/WinTypes.h"

class CIOPort {
public:
    constexpr CIOPort() = default;
    constexpr explicit CIOPort(WORD address) : m_wAddress(address) {}

    void SetAddress(WORD address) { m_wAddress = address; }
    WORD GetAddress() const { return m_wAddress; }
    void SetValue(WORD value) { m_wValue = value; }
    WORD GetValue() const { return m_wValue; }

    // Sends the shadow to the port.
    void Write();
    // Reads the port into the shadow and returns it.
    WORD Read();
    void SetBit(int n);
    void ResetBit(int n);
    // 1 when bit n of the shadow is set, else 0.
    int TestBit(int n) const;
    // Pulses bit n of the register low (high) and back to the shadow.
    void LowPulse(int n);
    void HighPulse(int n);

private:
    WORD m_wValue = 0;
    WORD m_wAddress = 0;
};
