/*
 * Keeps the zone in one vector of pitch times height elements, with (x, y) at y * pitch_ + x.
 * Fills and element pointers follow that layout, while the pitch told to callers is a separate
 * value.
 */
#include "testing/fwhost/MemoryZoneMover.h"

#include <algorithm>

CComPtr<MemoryZoneMover> MemoryZoneMover::Make(unsigned int width, unsigned int height, unsigned int pitch)
{
    CComObject<MemoryZoneMover>* made = nullptr;
    CComObject<MemoryZoneMover>::CreateInstance(&made);
    CComPtr<MemoryZoneMover> zone(made);
    zone->width_ = width;
    zone->height_ = height;
    // A pitch below the width, 0 included, becomes the width: width 5 with pitch 3 gives 5.
    zone->pitch_ = std::max(pitch, width);
    zone->reportedPitch_ = zone->pitch_;
    zone->elements_.assign(static_cast<size_t>(zone->pitch_) * height, 0);
    return zone;
}

HRESULT MemoryZoneMover::FillZone(DWORD u_dwValue)
{
    ++fillCalls;
    // Only width_ elements per row are set, so the padding keeps its old values.
    for (unsigned int y = 0; y < height_; ++y)
        std::fill_n(elements_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * pitch_), width_, u_dwValue);
    return S_OK;
}

HRESULT MemoryZoneMover::GetZonePointer(unsigned int u_uiX, unsigned int u_uiY, DWORD** u_ppdwElement,
                                        unsigned int* u_puiPitch)
{
    if (!u_ppdwElement || !u_puiPitch)
        return E_POINTER;
    if (u_uiX >= width_ || u_uiY >= height_)
        return E_INVALIDARG;
    *u_ppdwElement = &At(u_uiX, u_uiY);
    *u_puiPitch = reportedPitch_;
    return S_OK;
}
