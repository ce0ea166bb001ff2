#include "Station/TrvFle32/TagScreen.h"

size_t CTagScreenV100::FieldLimit() const { return m_nVersion > 100 ? 28 : m_nVersion > 99 ? 12 : 0; }
bool CTagScreenV100::Decode() { return m_nVersion > 99 && m_Body.size() >= FieldLimit(); }

CTagScreenInfoV100::~CTagScreenInfoV100() = default;

// A count that is negative or does not fit the body makes the screen malformed.
bool CTagScreenInfoV100::Decode()
{
    if (m_Body.size() < 74)
        return false;
    const int n = ValueCount();
    return n >= 0 && 74 + 2 * size_t(n) <= m_Body.size();
}
