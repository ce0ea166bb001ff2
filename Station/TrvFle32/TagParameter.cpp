/*
 * Gives new parameter records a zeroed body, because fields outside the stored body cannot be
 * written.
 */
#include "Station/TrvFle32/TagParameter.h"

CTagPlotterParameterV101::CTagPlotterParameterV101(CFile8000* file) : CTagBaseHeader(file, 900, 10, 101, 672)
{
    m_Body.assign(m_dwBodyLength, 0);
}

CTagEngraverParameterV101::CTagEngraverParameterV101(CFile8000* file, int16_t subId)
    : CTagBaseHeader(file, 900, subId, 101, 668)
{
    m_Body.assign(m_dwBodyLength, 0);
}
