/*
 * Hands each operation to a trvasm32 routine; the pulses pass the shadow by address, and a Read
 * overwrites bits that were set but not yet written.
 */
#include "Station/card7000/IOPort.h"

#include "platform/ports/Trvasm32.h"

void CIOPort::Write()
{
    ASM_Hout(m_wAddress, m_wValue);
}

WORD CIOPort::Read()
{
    m_wValue = ASM_Hin(m_wAddress);
    return m_wValue;
}

void CIOPort::SetBit(int n)
{
    ASM_SetBit(&m_wValue, n);
}

void CIOPort::ResetBit(int n)
{
    ASM_ResetBit(&m_wValue, n);
}

int CIOPort::TestBit(int n) const
{
    return ASM_Bit(m_wValue, n) != 0 ? 1 : 0;
}

void CIOPort::LowPulse(int n)
{
    ASM_LowPuls(m_wAddress, &m_wValue, n);
}

void CIOPort::HighPulse(int n)
{
    ASM_HighPuls(m_wAddress, &m_wValue, n);
}
