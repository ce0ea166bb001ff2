/*
 * Accepts an overview only when its side and body size agree exactly.
 */
#include "Station/TrvFle32/TagOverview.h"

bool CTagOverviewV100::Decode()
{
    if (m_Body.size() < 4)
        return false;
    const int64_t n = Side();
    return n >= 0 && n <= kLargestSide && m_Body.size() == 4 + 4 * uint64_t(n * n);
}
