// CcmBridge's pixel arrays in multiplied XYZ, and the printer profile query; see CcmBridge.h.
#include <mutex>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/ccmbridge/detail/State.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"

using ccmbridge::detail::Converting;
using ccmbridge::detail::State;

namespace {

// Format words of the transform calls.
constexpr DWORD kMultipliedXYZ = 0x9001A;
constexpr DWORD kRGB16 = 0x4001A;
constexpr DWORD kBGRExtra = 0x40499;  // B, G, R, fourth byte
constexpr DWORD kLabReversed = 0xA0419;
constexpr DWORD kLabReversedExtra = 0xA0499;

using Slot = CComPtr<IColorTransform> ccmbridge::detail::BridgeState::*;

// One transform call of `n` pixels under the shared lock; n below 1 converts nothing.
void Run(Slot slot, DWORD inFormat, const void* in, DWORD outFormat, void* out, int n)
{
    if (n <= 0)
        return;
    Converting([&] {
        auto& state = State();
        std::shared_lock lock(state.lock);
        ccmbridge::detail::RunTransform(state.*slot, inFormat, in, outFormat, out, n);
    });
}

}  // namespace

void XYZToRGB(unsigned short* const xyz, unsigned char* const out)
{
    Run(&ccmbridge::detail::BridgeState::xyzToMonitor, kMultipliedXYZ, xyz, kBGRExtra, out, 1);
}

void XYZToRGB(unsigned short* xyz, unsigned char* out, int n)
{
    Run(&ccmbridge::detail::BridgeState::xyzToMonitor, kMultipliedXYZ, xyz, kBGRExtra, out, n);
}

void XYZToRGB(unsigned short* const xyz, float* out)
{
    unsigned short rgb[3] = {};
    Run(&ccmbridge::detail::BridgeState::xyzToMonitor, kMultipliedXYZ, xyz, kRGB16, rgb, 1);
    for (int i = 0; i < 3; ++i)
        out[i] = rgb[i];
}

void TRCToMultipliedXYZ(unsigned int* trc, unsigned short* xyz, int n)
{
    // The pixels are read in place as B, G, R and an ignored fourth byte: the transform unpacks
    // the same three bytes a repacked R, G, B copy would hold, so no copy of the image is made.
    Run(&ccmbridge::detail::BridgeState::monitorToXyz, kBGRExtra, trc, kMultipliedXYZ, xyz, n);
}

void MultipliedXYZToLab(unsigned short* xyz, unsigned int* lab, int n)
{
    Run(&ccmbridge::detail::BridgeState::xyzToLab, kMultipliedXYZ, xyz, kLabReversedExtra, lab, n);
}

void MultipliedXYZToLab24(unsigned short* xyz, unsigned int* lab, int n)
{
    Run(&ccmbridge::detail::BridgeState::xyzToLab, kMultipliedXYZ, xyz, kLabReversed, lab, n);
}

void GetActiveICMProfilePath(IPrinter* printer, unsigned short** path, bool* found)
{
    if (!printer || !path || !found)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    auto& state = State();
    std::shared_lock lock(state.lock);
    // Without the transform there is nobody to ask about the profile.
    IColorTransform* transform = state.monitorToXyz;
    if (!transform)
        throw new COmbraException(kCcmConversionError, StripSourcePath(__FILE__), __LINE__);
    char16_t* text = nullptr;
    ThrowIfFailed(printer->GetICMProfilePath(&text), printer);
    *path = reinterpret_cast<unsigned short*>(text);
    CComPtr<IColorProfileQuery> query;
    ThrowIfFailed(transform->QueryInterface(IID_IColorProfileQuery, reinterpret_cast<void**>(&query)), transform);
    CComBSTR profile(static_cast<LPCOLESTR>(text));
    ThrowIfFailed(query->IsProfileUsable(profile, found), query);
}
