// Selecting and toggling the picture, the screens and the masks of packages, and telling the
// observers with the multiple-select and multiple-toggle records.
#include <cstring>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/PatternKit/detail/KitCalls.h"

using namespace patternkit;

namespace {

// The records have room for 64 screens; a longer list would be written past their end, so it
// is refused before the first call that changes anything.
void CheckRecordRoom(unsigned int screens, char inform)
{
    // Without inform no record is filled, so any count passes. With it, 64 screens pass and 65
    // throw 4281.
    if (inform && screens > kMaxScreensInRecord)
        Raise(kTooManyScreensError, __LINE__);
}

// The senders pass records from their own stack, so an observer's pointer is good only until this
// call returns.
void Inform(IPattern* pattern, _EObserverEvent reason, void* data, int size)
{
    CComPtr<IObserving> observing = Query<IObserving>(pattern);
    ThrowIfFailed(observing->InformObservers(reason, data, size), observing);
}

// The colourway colour object of the current colourway and its screen count less the blotch
// screen.
CComPtr<IColorwayColor> ColorwayScreens(IPattern* pattern, unsigned int& screens)
{
    CComPtr<IColorwayColor> color;
    ThrowIfFailed(pattern->GetColorwayColor(&color), pattern);
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayHeader> header = Query<IColorwayHeader>(color.p);
    USHORT n = 0;
    char blotch = 0;
    ThrowIfFailed(header->GetNrOfScreens(&n, &blotch), header);
    // Without any screen the blotch cannot be taken off: the count stays 0 instead of wrapping
    // to 65535 and toggling screens that do not exist.
    screens = blotch && n > 0 ? n - 1u : n;
    return color;
}

// Sets the status on the current colourway's colour object, one call per package and screen. With
// allPackages the package argument is ignored; otherwise the loop covers that single package,
// whose number is not compared with the package count here. A failing call leaves the screens
// before it toggled.
void ToggleScreens(IPattern* pattern, bool allPackages, USHORT package, _ESelectStatus status, char update)
{
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    unsigned int screens = 0;
    CComPtr<IColorwayColor> color = ColorwayScreens(pattern, screens);
    const unsigned int first = allPackages ? 0 : package;
    // The 1u makes the sum unsigned int, so package 65535 still gives a range of one instead of
    // wrapping to 0.
    const unsigned int last = allPackages ? packages : package + 1u;
    for (unsigned int p = first; p < last; ++p) {
        // Starts at 1 to leave out screen 0, the background. A count of 0 or 1 therefore toggles
        // nothing.
        for (unsigned int s = 1; s < screens; ++s) {
            // The flag is required by the call but not read, so a screen reported as not found
            // does not stop the loop.
            char found = 0;
            ThrowIfFailed(color->SetToggleStatusForScreen(static_cast<USHORT>(s), static_cast<USHORT>(p), status,
                                                          update, &found),
                          color);
        }
    }
}

// Uses the same package range as ToggleScreens, but the picture's status is set through the colour
// info, not the colourway colour object.
void TogglePictures(IPattern* pattern, bool allPackages, USHORT package, _ESelectStatus status, char update)
{
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    CComPtr<IColorInfo> info = ColorInfoOf(pattern);
    const unsigned int first = allPackages ? 0 : package;
    const unsigned int last = allPackages ? packages : package + 1u;
    for (unsigned int p = first; p < last; ++p) {
        char found = 0;
        ThrowIfFailed(info->SetToggleStatusForPicture(static_cast<USHORT>(p), status, update, &found), info);
    }
}

// The order matters to observers: they hear BeforeDocChanged before any status changes, and get
// the record only after the picture and all listed screens are set. If a call fails in between,
// the first notice has gone out without the second.
void TogglePictureAndScreens(IPattern* pattern, bool current, USHORT package, _ESelectStatus pictureStatus,
                             _ESelectStatus screenStatus, USHORT count, const USHORT* screens, char inform)
{
    // Also protects the copy into ausScreenNr further down, which has no bound check of its own.
    CheckRecordRoom(count, inform);
    if (count > 0 && !screens)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IObserving> observing = Query<IObserving>(pattern);
    if (inform)
        ThrowIfFailed(observing->InformObservers(ObserverEvent_BeforeDocChanged, nullptr, 0), observing);
    // Replaces the package argument, which the current-package entry point passes as 0. It is read
    // after BeforeDocChanged has been sent.
    if (current)
        ThrowIfFailed(pattern->GetCurrentPackage(&package), pattern);
    CComPtr<IColorInfo> info = ColorInfoOf(pattern);
    USHORT colorway = 0;
    ThrowIfFailed(info->GetCurrentColorway(&colorway), info);
    CComPtr<IColorwayColor> color;
    ThrowIfFailed(pattern->GetColorwayColor(&color), pattern);
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);

    char found = 0;
    ThrowIfFailed(info->SetToggleStatusForPicture(package, pictureStatus, 0, &found), info);
    // Takes the list as given: screen 0 is not left out as it is in ToggleScreens, and a number
    // listed twice is set twice.
    for (unsigned int i = 0; i < count; ++i)
        ThrowIfFailed(color->SetToggleStatusForScreen(screens[i], package, screenStatus, 0, &found), color);

    if (!inform)
        return;
    _MultipleToggleInfo record;
    // Clears the entries from count on as well, so no stack contents reach the observers.
    std::memset(&record, 0, sizeof record);
    record.usPackageNr = package;
    // Only SelectStatus_On counts as on; every other status, Ignore included, is reported as 0.
    record.boPictureOn = pictureStatus == SelectStatus_On ? 1 : 0;
    record.boScreensOn = screenStatus == SelectStatus_On ? 1 : 0;
    record.usNrOfScreens = count;
    record.usColorwayNr = colorway;
    for (unsigned int i = 0; i < count; ++i)
        record.ausScreenNr[i] = screens[i];
    ThrowIfFailed(observing->InformObservers(ObserverEvent_MultipleToggleModel, &record, sizeof record), observing);
    // Reached only with inform, so a caller that passes 0 gets neither the record nor this overlay
    // update.
    ThrowIfFailed(pattern->UpdateStructForOverlayCalc(1), pattern);
}

}  // namespace

// Works package by package: picture, screens, then the record for that package, so observers hear
// of one package before the next is selected. The masks are handled in the first round only; a
// design without packages gets no mask selected.
void SelectAllPictureScreensMasks(IPattern* pattern, char inform)
{
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    CComPtr<IColorInfo> info = ColorInfoOf(pattern);
    // Screen numbers run across the design, so package 0's count is the range of every package.
    USHORT screens = 0;
    ThrowIfFailed(info->GetNumberOfScreens(0, &screens), info);
    // Comes before the first selection, so a refused design is left unchanged.
    CheckRecordRoom(screens, inform);
    CComPtr<IScreenInfo> screenInfo = ScreenInfoOf(pattern);

    for (unsigned int p = 0; p < packages; ++p) {
        const auto package = static_cast<USHORT>(p);
        char found = 0;
        ThrowIfFailed(info->SetSelectedStatusForPicture(package, SelectStatus_On, inform, &found), info);
        // Includes screen 0, unlike SelectPictureAndScreensOfPackage.
        for (unsigned int s = 0; s < screens; ++s)
            ThrowIfFailed(pattern->SelectScreen(package, static_cast<USHORT>(s), SelectStatus_On, 0), pattern);
        if (p == 0) {
            CComPtr<IMaskInfoHeader> masks;
            ThrowIfFailed(pattern->GetMaskInfoHeader(&masks), pattern);
            if (!masks)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            USHORT ordinary = 0, alpha = 0;
            ThrowIfFailed(masks->GetNrOfMasks(&ordinary, &alpha), masks);
            // Masks share one index run: 3 ordinary and 2 alpha masks are selected as 0 to 4.
            const auto total = static_cast<USHORT>(ordinary + alpha);
            for (unsigned int m = 0; m < total; ++m)
                ThrowIfFailed(pattern->SelectMask(static_cast<USHORT>(m), SelectStatus_On, 0), pattern);
        }
        if (inform) {
            _MultipleSelectInfo record;
            std::memset(&record, 0, sizeof record);
            record.usPackageNr = package;
            record.ePictureStatus = SelectStatus_On;
            record.usNrOfScreens = screens;
            for (unsigned int s = 0; s < screens; ++s) {
                // A position of -1 means that the screen has no model in this package. The record
                // then says Ignore for it, although SelectScreen was called for every number.
                short model = -1;
                ThrowIfFailed(screenInfo->GetImageModelPosition(static_cast<USHORT>(s), package, &model), screenInfo);
                record.aeScreenStatus[s] = model == -1 ? SelectStatus_Ignore : SelectStatus_On;
            }
            Inform(pattern, ObserverEvent_MultipleSelectModel, &record, sizeof record);
        }
    }
}

// The 0 passed as package is a filler that ToggleScreens does not use when all packages are meant.
void ToggleAllScreensOfAllPackages(IPattern* pattern, _ESelectStatus status, char update)
{
    ToggleScreens(pattern, true, 0, status, update);
}

void ToggleAllScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus status, char update)
{
    ToggleScreens(pattern, false, package, status, update);
}

void TogglePictureOfAllPackages(IPattern* pattern, _ESelectStatus status, char update)
{
    TogglePictures(pattern, true, 0, status, update);
}

void TogglePictureOfPackage(IPattern* pattern, USHORT package, _ESelectStatus status, char update)
{
    TogglePictures(pattern, false, package, status, update);
}

// The package is looked up inside the shared helper, after BeforeDocChanged, so the 0 passed here
// is never used as a package number.
void TogglePictureAndScreensOfCurrentPackage(IPattern* pattern, _ESelectStatus pictureStatus,
                                             _ESelectStatus screenStatus, USHORT count, const USHORT* screens,
                                             char inform)
{
    TogglePictureAndScreens(pattern, true, 0, pictureStatus, screenStatus, count, screens, inform);
}

void TogglePictureAndScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus pictureStatus,
                                      _ESelectStatus screenStatus, USHORT count, const USHORT* screens, char inform)
{
    TogglePictureAndScreens(pattern, false, package, pictureStatus, screenStatus, count, screens, inform);
}

// Applies a status per screen, with Ignore meaning leave as it is. For the statuses On, Off,
// Ignore, On it sets screen 1 off and screen 3 on, and the record carries Ignore, Off, Ignore, On.
// The array must be writable, since entry 0 is overwritten even without inform.
void SelectPictureAndScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus pictureStatus, USHORT count,
                                      _ESelectStatus* statuses, char inform)
{
    CheckRecordRoom(count, inform);
    if (count > 0 && !statuses)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // Ignore skips the picture here, yet the status still goes into the record so that observers
    // can tell it was not touched.
    if (pictureStatus != SelectStatus_Ignore) {
        CComPtr<IColorInfo> info = ColorInfoOf(pattern);
        char found = 0;
        ThrowIfFailed(info->SetSelectedStatusForPicture(package, pictureStatus, 0, &found), info);
    }
    // Screen 0 (the background) is never selected here; the caller's array says so afterwards.
    if (count > 0)
        statuses[0] = SelectStatus_Ignore;
    for (unsigned int s = 1; s < count; ++s) {
        if (statuses[s] != SelectStatus_Ignore)
            ThrowIfFailed(pattern->SelectScreen(package, static_cast<USHORT>(s), statuses[s], 0), pattern);
    }
    if (!inform)
        return;
    _MultipleSelectInfo record;
    std::memset(&record, 0, sizeof record);
    record.usPackageNr = package;
    record.ePictureStatus = pictureStatus;
    record.usNrOfScreens = count;
    // Copied after entry 0 was overwritten, so the record never claims a status for screen 0.
    // CheckRecordRoom has already bounded count to the array's 64 entries.
    for (unsigned int s = 0; s < count; ++s)
        record.aeScreenStatus[s] = statuses[s];
    Inform(pattern, ObserverEvent_MultipleSelectModel, &record, sizeof record);
}

bool IsPictureSelected(IPattern* pattern)
{
    USHORT package = 0;
    ThrowIfFailed(pattern->GetCurrentPackage(&package), pattern);
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, package);
    // 0xFFFF stands for no picture. It has to be sorted out before IsModelSelected, which would
    // otherwise be asked about a position that names no model.
    USHORT position = 0xFFFF;
    ThrowIfFailed(container->GetPicturePosition(&position), container);
    if (position == 0xFFFF)
        return false;
    _ESelectStatus status = SelectStatus_Off;
    ThrowIfFailed(pattern->IsModelSelected(package, position, &status), pattern);
    // Any status other than On counts as not selected.
    return status == SelectStatus_On;
}

// The model argument is a position in the package's container, not a screen or mask number; the
// answer rests on the type the model itself reports.
bool IsAlphaMask(IPattern* pattern, USHORT package, USHORT model)
{
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, package);
    CComPtr<IImageModel> imageModel = ModelOf(container, model);
    _EModelType type = ModelType_Screen;
    ThrowIfFailed(imageModel->GetModelType(&type), imageModel);
    return type == ModelType_AlphaMask;
}
