#include "Station/TrvFle32/TagDesign.h"

#include <cmath>

#include "Station/TrvFle32/TagColor.h"

namespace {

int64_t RoundedProduct(double a, double b)
{
    const double r = std::trunc(a * b + 0.5);
    return std::isfinite(r) && r >= 0 && r <= 2147483647.0 ? static_cast<int64_t>(r) : -1;
}

}  // namespace

CTagDesignV100::~CTagDesignV100() = default;

int64_t CTagDesignV100::Rows() const { return RoundedProduct(ResX(), Width()); }
int64_t CTagDesignV100::Pixels() const { return RoundedProduct(ResY(), Height()); }

size_t CTagDesignV100::LayoutBytes(int16_t version)
{
    if (version > 101)
        return 174;
    if (version > 100)
        return 130;
    return version > 99 ? 110 : 0;
}

size_t CTagDesignV100::FieldLimit() const { return LayoutBytes(m_nVersion); }

// A design shorter than its version's layout is malformed.
bool CTagDesignV100::Decode() { return m_Body.size() >= LayoutBytes(m_nVersion) && m_nVersion > 99; }

// The texts before KGV 12's, the text, then int32 t and t bytes of free text.
bool CTagMoreDesignV100::Decode() { return m_Body.size() >= kAtText + TextBytes() + 4; }
