/*
 * Checks colour records as they load, so that a mask's screen list can be searched within the
 * stored body.
 */
#include "Station/TrvFle32/TagColor.h"

size_t CTagDefinedColorV100::FieldLimit() const { return m_nVersion > 100 ? 18 : m_nVersion > 99 ? 14 : 0; }
bool CTagDefinedColorV100::Decode() { return m_nVersion > 99 && m_Body.size() >= FieldLimit(); }

bool CTagMaskColorV100::Decode()
{
    const int32_t c = ScreenCount();
    // In 64 bits the sum cannot wrap; 3 screens need 22 bytes.
    return m_Body.size() >= 16 && c >= 0 && 16 + 2 * uint64_t(c) <= m_Body.size();
}

bool CTagMaskColorV100::ListsScreen(int screen) const
{
    for (int32_t i = 0; i < ScreenCount(); ++i)
        if (GetS16(12 + 2 * static_cast<size_t>(i)) == screen)
            return true;
    return false;
}
