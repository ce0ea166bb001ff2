// The overlay-factor table; see OverlayFactors.h.
#include "Basic/APP/pxm/OverlayFactors.h"

#include <atomic>
#include <mutex>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/com/AtlBase.h"

namespace pxm {

namespace {

// The table is built and freed under this lock, so two overlays on different threads never
// build it twice or read it half-made.
std::mutex g_mutex;
std::atomic<float*> g_table{nullptr};

}  // namespace

const float* OverlayFactorTable()
{
    if (const float* table = g_table.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (const float* table = g_table.load(std::memory_order_acquire))
        return table;
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings)
        return nullptr;
    double factors[100] = {};
    int count = 0;
    if (FAILED(settings->GetOverlayFactors(100, &count, factors)))
        return nullptr;
    count = count < 0 ? 0 : count > 100 ? 100 : count;
    float* table = new float[kOverlayFactorCount];
    for (int i = 0; i < kOverlayFactorCount; ++i)
        table[i] = GetInterpolatedOverlayFactor(static_cast<int>(i * 0.390625), factors, count);
    g_table.store(table, std::memory_order_release);
    return table;
}

void FreeOverlayFactorTable()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    delete[] g_table.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace pxm
