// The method-body rules of the screen info header: the catch marks of each method and the check
// that a screen or overlay number names something the header holds. Only the header's sources
// include it.
#pragma once

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "platform/utilities/ErrorCodes.h"

namespace screeninfo_detail {

inline constexpr const char* kHeaderSource = "ScreenInfoHeader";

// What a method without the R mark turns a COmbraException into: an unexpected exception (3).
struct UnkeptFailure {};

}  // namespace screeninfo_detail

template <int kMarks, class Body>
HRESULT CScreenInfoHeader::Guarded(int line, Body&& body) noexcept
{
    constexpr OmbraCatch kCatch = (kMarks & kM) != 0 ? OmbraCatch::All : OmbraCatch::NoMemory;
    if constexpr ((kMarks & kR) != 0) {
        return OmbraMethodBody<kCatch>(this, screeninfo_detail::kHeaderSource, line, body);
    } else {
        return OmbraMethodBody<kCatch>(this, screeninfo_detail::kHeaderSource, line, [&] {
            try {
                return body();
            } catch (COmbraException* e) {
                e->Delete();
                throw screeninfo_detail::UnkeptFailure{};
            }
        });
    }
}

template <int kMarks, class Body>
HRESULT CScreenInfoHeader::OnScreen(USHORT nr, int line, Body&& body) noexcept
{
    // A number that names no screen would address an empty or foreign slot; it is refused
    // before the body runs, so the record says 4280 whatever the method's catch marks are.
    if (!HoldsScreen(nr)) {
        SetError(SCREENINFO_E_NOSCREEN, line, screeninfo_detail::kHeaderSource);
        return E_FAIL;
    }
    CScreenInfo& screen = *m_screens[nr];
    return Guarded<kMarks>(line, [&] { return body(screen); });
}

template <int kMarks, class Body>
HRESULT CScreenInfoHeader::OnOverlay(USHORT nr, int line, Body&& body) noexcept
{
    if (nr >= m_overlays.size()) {
        SetError(OMBRA_E_INDEX, line, screeninfo_detail::kHeaderSource);
        return E_FAIL;
    }
    COverlayTable& overlay = *m_overlays[nr];
    return Guarded<kMarks>(line, [&] { return body(overlay); });
}
