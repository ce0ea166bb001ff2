/*
 * Sizes an overlay's body from its two counts, to check it and to find its closing link.
 */
#include "Station/TrvFle32/TagOverlay.h"

namespace {

// 2 screens and 3 values give 8 + 4 + 6 + 24 = 42, so the link is at 38.
uint64_t BodyBytes(int64_t a, int64_t b) { return 8 + 2 * uint64_t(a) + 2 * uint64_t(b) + 4 * uint64_t(a * b); }

}  // namespace

int32_t CTagOverlayV100::NextPosition() const { return GetS32(static_cast<size_t>(BodyBytes(Screens(), Values()) - 4)); }

bool CTagOverlayV100::Decode()
{
    if (m_Body.size() < 8)
        return false;
    const int a = Screens(), b = Values();
    return a >= 0 && b >= 0 && BodyBytes(a, b) <= m_Body.size();
}
