// The model-position lists of the pattern's alternative display: the background alone, the
// picture or a screen of one or of every package, a set of screens, or the current view without
// its masks. Each list comes from ::operator new and belongs to the caller.
#include <new>
#include <vector>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/PatternKit/detail/KitCalls.h"
#include "Includes/SimulationItf.h"
#include "platform/com/TaskMem.h"

using namespace patternkit;

namespace {

// Read as a short, position 0xFFFF is -1. The entries that the functions below pass to Finish have
// positions from 0 to 0x7FFF, so none of them can be mistaken for the background.
constexpr _ModelPosition kBackground{0, 0xFFFF};
// A list's count is 16 bits wide.
constexpr size_t kMaxEntries = 0xFFFF;

// Writes the background entry and then `entries` (as many as the count can hold) into a new
// list, hands it to the caller, and sets the alternative settings.
USHORT Finish(IPattern* pattern, const std::vector<_ModelPosition>& entries, _ModelPosition** list, USHORT opacity,
              _EDisplayMode mode)
{
    // One place goes to the background. With 65535 entries the sum would be 65536, which a USHORT
    // returns as 0, so the count stops at 65535 and the last entry is dropped.
    const size_t count = entries.size() + 1 > kMaxEntries ? kMaxEntries : entries.size() + 1;
    auto* out = static_cast<_ModelPosition*>(::operator new(count * sizeof(_ModelPosition)));
    out[0] = kBackground;
    for (size_t i = 1; i < count; ++i)
        out[i] = entries[i - 1];
    *list = out;
    // The list is already stored for the caller at this point. If one of these two calls throws,
    // the caller still owns the list and has to free it.
    ThrowIfFailed(pattern->SetAlternativeBlendOpacity(opacity), pattern);
    ThrowIfFailed(pattern->SetAlternativeDisplayMode(mode), pattern);
    return static_cast<USHORT>(count);
}

// Called first by every exported function here, before the pattern is touched, so a null argument
// leaves both the pattern and the caller's pointer as they were.
void CheckOut(IPattern* pattern, _ModelPosition** list)
{
    if (!pattern || !list)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
}

// The screen count n of the screen info, asked for the package.
USHORT ScreenCount(IScreenInfo* info, USHORT package)
{
    CComPtr<IScreenInfoHeader> header = Query<IScreenInfoHeader>(info);
    USHORT n = 0;
    ThrowIfFailed(header->GetNrOfScreens(package, &n), header);
    return n;
}

// The position of the screen's model in the package's container. A negative result means that the
// screen has no model there, and callers must test for it before casting to USHORT.
short ModelOfScreen(IScreenInfo* info, USHORT screen, USHORT package)
{
    short model = -1;
    ThrowIfFailed(info->GetImageModelPosition(screen, package, &model), info);
    return model;
}

// The overlay records and the overlay object the pattern hands out, given back on every path:
// each record's base colour released and its mark table freed, then the array and the overlay.
struct OverlayRecords {
    // The counts and pointers are filled through their addresses by the pattern. The zero and null
    // start values let the destructor run even when that call fails before writing them.
    int entire = 0, screens = 0, pictures = 0, masks = 0;
    _structOverlayCalc* records = nullptr;
    ICOMOverlay* overlay = nullptr;

    OverlayRecords() = default;
    // A copy would free the same records a second time.
    OverlayRecords(const OverlayRecords&) = delete;
    OverlayRecords& operator=(const OverlayRecords&) = delete;
    ~OverlayRecords()
    {
        if (records) {
            // The length is entire, not the number of records taken into the list: records beyond
            // the screens and pictures own resources too. The contents must go before the array
            // that holds them.
            for (int i = 0; i < entire; ++i) {
                if (records[i].pIBaseColor)
                    records[i].pIBaseColor->Release();
                // A mark table is freed only for a record with a nonzero usRepeat.
                if (records[i].pboMarked && records[i].usRepeat != 0)
                    CoTaskMemFree(records[i].pboMarked);
            }
            CoTaskMemFree(records);
        }
        if (overlay)
            overlay->Release();
    }
};

}  // namespace

USHORT GetArrayForBackground(IPattern* pattern, _ModelPosition** list, USHORT opacity, _EDisplayMode mode)
{
    CheckOut(pattern, list);
    // No further entries, so the list has length 1 and the function returns 1. The other functions
    // fall back on this when they find nothing to show.
    return Finish(pattern, {}, list, opacity, mode);
}

USHORT GetArrayForPictureOn(IPattern* pattern, USHORT package, _ModelPosition** list, USHORT opacity,
                            _EDisplayMode mode)
{
    CheckOut(pattern, list);
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, package);
    USHORT position = 0xFFFF;
    ThrowIfFailed(container->GetPicturePosition(&position), container);
    // The cast turns 0xFFFF into -1, so a package without a picture gives the background alone.
    // Every position from 0x8000 up is treated the same way.
    if (static_cast<short>(position) < 0)
        return GetArrayForBackground(pattern, list, opacity, mode);
    return Finish(pattern, {{package, position}}, list, opacity, mode);
}

USHORT GetArrayForPictureOnInAllPackages(IPattern* pattern, _ModelPosition** list, USHORT opacity, _EDisplayMode mode)
{
    CheckOut(pattern, list);
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    std::vector<_ModelPosition> entries;
    for (unsigned int p = 0; p < packages; ++p) {
        CComPtr<IImageModelContainer> container = ContainerOf(pattern, static_cast<USHORT>(p));
        USHORT position = 0xFFFF;
        ThrowIfFailed(container->GetPicturePosition(&position), container);
        // Packages without a picture are left out. With pictures at position 4 in package 0 and 2
        // in package 2, and none in package 1, the list is the background, {0, 4} and {2, 2}, and
        // the result is 3.
        if (static_cast<short>(position) >= 0)
            entries.push_back({static_cast<USHORT>(p), position});
    }
    return Finish(pattern, entries, list, opacity, mode);
}

USHORT GetArrayForScreenOn(IPattern* pattern, USHORT screen, USHORT package, _ModelPosition** list, USHORT opacity,
                           _EDisplayMode mode)
{
    CheckOut(pattern, list);
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    // The count includes number 0, so a count of 1 means that there is no screen to show. This
    // function asks about the package it was given; the other screen functions ask about package
    // 0.
    if (ScreenCount(info, package) <= 1)
        return GetArrayForBackground(pattern, list, opacity, mode);
    const short model = ModelOfScreen(info, screen, package);
    if (model < 0)
        return GetArrayForBackground(pattern, list, opacity, mode);
    return Finish(pattern, {{package, static_cast<USHORT>(model)}}, list, opacity, mode);
}

USHORT GetArrayForScreenOnInAllPackages(IPattern* pattern, USHORT screen, _ModelPosition** list, USHORT opacity,
                                        _EDisplayMode mode)
{
    CheckOut(pattern, list);
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    if (ScreenCount(info, 0) <= 1)
        return GetArrayForBackground(pattern, list, opacity, mode);
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    std::vector<_ModelPosition> entries;
    for (unsigned int p = 0; p < packages; ++p) {
        const short model = ModelOfScreen(info, screen, static_cast<USHORT>(p));
        // A package that lacks the screen is skipped. If all of them lack it, Finish still writes
        // the background entry.
        if (model >= 0)
            entries.push_back({static_cast<USHORT>(p), static_cast<USHORT>(model)});
    }
    return Finish(pattern, entries, list, opacity, mode);
}

USHORT GetArrayForScreensOn(IPattern* pattern, USHORT count, const USHORT* screens, USHORT package,
                            _ModelPosition** list, USHORT opacity, _EDisplayMode mode)
{
    CheckOut(pattern, list);
    // A null array is accepted when count is 0, and then leads to the background list below.
    if (count > 0 && !screens)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    if (ScreenCount(info, 0) <= 1 || count == 0)
        return GetArrayForBackground(pattern, list, opacity, mode);
    std::vector<_ModelPosition> entries;
    // The entries keep the caller's order, and a screen number given twice appears twice. Screens
    // without a model in the package are skipped.
    for (unsigned int i = 0; i < count; ++i) {
        const short model = ModelOfScreen(info, screens[i], package);
        if (model >= 0)
            entries.push_back({package, static_cast<USHORT>(model)});
    }
    if (entries.empty())
        return GetArrayForBackground(pattern, list, opacity, mode);
    return Finish(pattern, entries, list, opacity, mode);
}

USHORT GetArrayForScreensOnInAllPackages(IPattern* pattern, _ModelPosition** list, USHORT opacity, _EDisplayMode mode)
{
    CheckOut(pattern, list);
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    const USHORT n = ScreenCount(info, 0);
    if (n <= 1)
        return GetArrayForBackground(pattern, list, opacity, mode);
    std::vector<_ModelPosition> entries;
    for (unsigned int p = 0; p < packages; ++p) {
        // Screen 0 is left out. The count of package 0 serves for every package: with two packages
        // and n = 3 the order is screens 1 and 2 of package 0, then 1 and 2 of package 1.
        for (unsigned int s = 1; s < n; ++s) {
            const short model = ModelOfScreen(info, static_cast<USHORT>(s), static_cast<USHORT>(p));
            if (model >= 0)
                entries.push_back({static_cast<USHORT>(p), static_cast<USHORT>(model)});
        }
    }
    return Finish(pattern, entries, list, opacity, mode);
}

// Unlike the lists above, this one has no background entry and can be empty. The alternative
// opacity and mode are taken from the pattern's current settings instead of from arguments.
USHORT GetArrayForCurrentViewWithoutMask(IPattern* pattern, _ModelPosition** list)
{
    CheckOut(pattern, list);
    OverlayRecords overlay;
    ThrowIfFailed(pattern->GetOverlayStructForCurrentColorway(&overlay.entire, &overlay.screens, &overlay.pictures,
                                                              &overlay.masks, &overlay.records, &overlay.overlay),
                  pattern);
    // Without an array there is nothing to index, so the limit becomes 0 whatever length was
    // reported.
    if (overlay.entire < 0 || !overlay.records)
        overlay.entire = 0;
    // The lengths come from the pattern: the list takes no record beyond the array it handed out.
    int taken = (overlay.screens < 0 ? 0 : overlay.screens) + (overlay.pictures < 0 ? 0 : overlay.pictures);
    taken = static_cast<USHORT>(taken);
    // With 2 screens, 2 pictures and 3 records in all, the sum of 4 is cut to 3. Counting screens
    // and pictures but not masks keeps the masks out, provided that they come last in the array.
    if (taken > overlay.entire)
        taken = overlay.entire;
    // Even for no entries this returns a pointer that is not null, which the caller frees like any
    // other list.
    auto* out = static_cast<_ModelPosition*>(::operator new(static_cast<size_t>(taken) * sizeof(_ModelPosition)));
    for (int j = 0; j < taken; ++j)
        out[j] = {overlay.records[j].usPackageNr, overlay.records[j].usModelPos};
    *list = out;

    USHORT blend = 0;
    ThrowIfFailed(pattern->GetBlendOpacity(&blend), pattern);
    // Scales from tenths to a range ending at 255: 10 becomes 255 and 5 becomes 127. Multiplying
    // before the integer division keeps the fraction from being lost early.
    ThrowIfFailed(pattern->SetAlternativeBlendOpacity(static_cast<USHORT>(blend * 255 / 10)), pattern);
    _EDisplayMode mode = DisplayMode_Normal;
    ThrowIfFailed(pattern->GetDisplayMode(&mode), pattern);
    ThrowIfFailed(pattern->SetAlternativeDisplayMode(mode), pattern);
    return static_cast<USHORT>(taken);
}
