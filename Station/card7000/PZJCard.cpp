/*
 * Clears the scanner interface register at power-on through its shared port shadow.
 */
#include "Station/card7000/PZJCard.h"

#include "Station/card7000/detail/Ports.h"

CPZJCard::~CPZJCard() = default;

int CPZJCard::InitPowerOn()
{
    card7000::g_pzjInterface.SetValue(0);
    card7000::g_pzjInterface.Write();
    return 1;
}
