// The Kubelka–Munk classes of PXMBasics; see PXMBasics.h.
#include "platform/pxmbasics/PXMBasics.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

namespace pxmbasics {

namespace {

constexpr double kLowestReflection = 1.0 / 65535.0;

// The table of R over K/S: K/S is indexed by the top bits of its float pattern (exponent and 8
// mantissa bits), so the steps are 1/256 of the value wide and R is interpolated linearly
// inside a step; that keeps R within a few thousandths of a code of the closed form. Below
// 2^-40 R is 1 to within a twentieth of a code; from 2^17 on the closed form is used.
constexpr int kMantissaShift = 15;
constexpr float kTableLow = 0x1p-40f;
constexpr float kTableHigh = 0x1p17f;
const uint32_t kLowIndex = std::bit_cast<uint32_t>(kTableLow) >> kMantissaShift;
const uint32_t kHighIndex = std::bit_cast<uint32_t>(kTableHigh) >> kMantissaShift;

std::mutex g_tableMutex;
std::atomic<const float*> g_table{nullptr};

inline double ReflectionClosed(double ks)
{
    // R = 1 + k − √(k² + 2k), written as 1 / (1 + k + √(k² + 2k)) so that large k keeps its digits.
    return 1.0 / (1.0 + ks + std::sqrt(ks * ks + 2.0 * ks));
}

inline float Sanitised(float ks)
{
    // Not a number and negative values are paper; +inf stays and gives R = 0.
    return ks > 0.0f ? ks : 0.0f;
}

inline double ReflectionFast(const float* table, float ks)
{
    if (ks < kTableLow)
        return 1.0;
    if (!(ks < kTableHigh))
        return std::isinf(ks) ? 0.0 : ReflectionClosed(ks);
    const uint32_t bits = std::bit_cast<uint32_t>(ks);
    const uint32_t index = (bits >> kMantissaShift) - kLowIndex;
    const float fraction = static_cast<float>(bits & ((1u << kMantissaShift) - 1)) * (1.0f / (1u << kMantissaShift));
    return table[index] + fraction * (table[index + 1] - table[index]);
}

}  // namespace

double RemissionOf(double reflection)
{
    if (std::isnan(reflection))
        return 0.0;
    const double r = std::clamp(reflection, kLowestReflection, 1.0);
    return (1.0 - r) * (1.0 - r) / (2.0 * r);
}

double ReflectionOf(double remission)
{
    if (!(remission > 0.0))
        return 1.0;
    if (std::isinf(remission))
        return 0.0;
    return ReflectionClosed(remission);
}

unsigned short EncodeReflection(double reflection, double scale)
{
    const double code = reflection * scale + 0.5;
    if (!(code > 0.0))
        return 0;
    if (code >= 65535.0)
        return 65535;
    return static_cast<unsigned short>(code);
}

}  // namespace pxmbasics

using namespace pxmbasics;

// ---- CReflection

CReflection::CReflection(int n) : m_inCount(std::max(n, 0)), m_pflValues(new float[std::max(n, 1)]())
{
}

CReflection::~CReflection()
{
    delete[] m_pflValues;
}

void CReflection::GetRemission(CRemission* remission) const
{
    if (!remission)
        return;
    const int n = std::min(m_inCount, remission->GetCount());
    float* out = remission->GetValues();
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(RemissionOf(m_pflValues[i]));
}

// ---- CRemission

CRemission::CRemission(int n) : m_inCount(std::max(n, 0)), m_pflValues(new float[std::max(n, 1)]())
{
}

CRemission::~CRemission()
{
    delete[] m_pflValues;
}

void CRemission::GetXYZReflection(unsigned short* xyz) const
{
    if (!xyz)
        return;
    static constexpr double kScales[3] = {kScaleX, kScaleY, kScaleZ};
    const float* table = g_table.load(std::memory_order_acquire);
    for (int c = 0; c < 3; ++c) {
        const float ks = c < m_inCount ? Sanitised(m_pflValues[c]) : 0.0f;
        const double r = table ? ReflectionFast(table, ks) : ReflectionOf(ks);
        xyz[c] = EncodeReflection(r, kScales[c]);
    }
}

void CRemission::CreateTables()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (g_table.load(std::memory_order_relaxed))
        return;
    const uint32_t count = kHighIndex - kLowIndex + 1;
    float* table = new float[count];
    for (uint32_t i = 0; i < count; ++i) {
        const float ks = std::bit_cast<float>((kLowIndex + i) << kMantissaShift);
        table[i] = static_cast<float>(ReflectionClosed(ks));
    }
    g_table.store(table, std::memory_order_release);
}

void CRemission::DeleteTables()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    delete[] g_table.exchange(nullptr, std::memory_order_acq_rel);
}
