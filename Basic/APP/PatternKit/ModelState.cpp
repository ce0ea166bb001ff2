// The state of a design's models: the halftone mode of a screen model, whether a screen or
// picture is stored compressed, their opacities, and the clean-up of the quick mask.
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/PatternKit/detail/KitCalls.h"
#include "Includes/CoordItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/QuickMaskMgrItf.h"
#include "Includes/TextManagerItf.h"

using namespace patternkit;

namespace {

constexpr int kDeleteQuickMaskQuestion = 30;
constexpr UINT kYesNoButtons = 4;
constexpr int kAnswerYes = 6;

// Any other pixmap type, PixmapType_None included, counts as not compressed.
bool IsCompressed(IImageModel* model)
{
    _EPixmapType type = PixmapType_None;
    ThrowIfFailed(model->GetPixmapType(&type), model);
    return type == PixmapType_L08Compressed || type == PixmapType_L12Compressed || type == PixmapType_TrCCompressed;
}

// The model of the screen in the package, null when it has none there.
CComPtr<IImageModel> ScreenModel(IPattern* pattern, USHORT package, USHORT screen)
{
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    short model = -1;
    ThrowIfFailed(info->GetImageModelPosition(screen, package, &model), info);
    // Null is an ordinary answer here, not an error. The opacity functions rely on it to tell a
    // missing model from a failed call.
    if (model == -1)
        return nullptr;
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, package);
    return ModelOf(container, static_cast<USHORT>(model));
}

// The picture model of the package, null when it has none.
CComPtr<IImageModel> PictureModel(IPattern* pattern, USHORT package)
{
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, package);
    // Starts at the value that stands for no picture, so a container that succeeds without writing
    // a position also leads to null.
    USHORT position = 0xFFFF;
    ThrowIfFailed(container->GetPicturePosition(&position), container);
    if (position == 0xFFFF)
        return nullptr;
    return ModelOf(container, position);
}

}  // namespace

_EHalftoneMode GetHalftoneMode(IPattern* pattern, USHORT package, USHORT model)
{
    CComPtr<IScreenInfoHeader> header;
    ThrowIfFailed(pattern->GetScreenInfoHeader(&header), pattern);
    // The call can succeed and still leave the header null, so the pointer is checked separately
    // from the result code.
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    short screen = 0;
    ThrowIfFailed(header->GetScreenNrFromPosition(model, package, &screen), header);
    // A model that belongs to no screen, or to screen 0, gets HalftoneMode_0 without a question
    // about its shades. The check also keeps a negative number out of the cast to USHORT below.
    if (screen <= 0)
        return HalftoneMode_0;
    // The shade count is offered by another interface of the same object, so the header is queried
    // for it.
    CComPtr<IScreenInfo> info = Query<IScreenInfo>(header.p);
    USHORT shades = 0;
    ThrowIfFailed(info->GetNrOfShades(static_cast<USHORT>(screen), &shades), info);
    // The halftone modes are the shade counts.
    return static_cast<_EHalftoneMode>(shades);
}

// Looks at package 0 alone. A missing model raises an error, because returning false would claim
// that the screen is stored uncompressed.
bool IsScreenCompressed(IPattern* pattern, USHORT screen)
{
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    short model = -1;
    ThrowIfFailed(info->GetImageModelPosition(screen, 0, &model), info);
    if (model == -1)
        Raise(kScreenWithoutModelError, __LINE__);
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, 0);
    return IsCompressed(ModelOf(container, static_cast<USHORT>(model)));
}

// As for screens, a package without a picture is an error here and not a false.
bool IsPictureCompressed(IPattern* pattern, USHORT package)
{
    CComPtr<IImageModel> picture = PictureModel(pattern, package);
    if (!picture)
        Raise(kNoPictureError, __LINE__);
    return IsCompressed(picture);
}

// The result tells a missing model from an opacity of 0: both leave 0 in the out parameter, but
// only the missing model returns false. The value is cleared before the lookup, so it is also 0
// when a later call throws before writing it.
bool GetScreenOpacity(IPattern* pattern, USHORT package, USHORT screen, USHORT* opacity)
{
    if (!opacity)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *opacity = 0;
    CComPtr<IImageModel> model = ScreenModel(pattern, package, screen);
    if (!model)
        return false;
    ThrowIfFailed(model->GetModelOpacity(opacity), model);
    return true;
}

// Follows the same contract as GetScreenOpacity, with the package's picture as the model.
bool GetPictureOpacity(IPattern* pattern, USHORT package, USHORT* opacity)
{
    if (!opacity)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *opacity = 0;
    CComPtr<IImageModel> picture = PictureModel(pattern, package);
    if (!picture)
        return false;
    ThrowIfFailed(picture->GetModelOpacity(opacity), picture);
    return true;
}

// A screen without a model in the package is passed over silently, so callers can set an opacity
// without checking first. A failing call on an existing model still throws.
void SetScreenOpacity(IPattern* pattern, USHORT package, USHORT screen, USHORT opacity)
{
    if (CComPtr<IImageModel> model = ScreenModel(pattern, package, screen))
        ThrowIfFailed(model->SetModelOpacity(opacity), model);
}

void SetPictureOpacity(IPattern* pattern, USHORT package, USHORT opacity)
{
    if (CComPtr<IImageModel> picture = PictureModel(pattern, package))
        ThrowIfFailed(picture->SetModelOpacity(opacity), picture);
}

// Works on package 0. It ends early when there is no quick mask, and asks the user first when the
// manager reports an update mode other than UpdateMode_None.
void CheckAndDeleteQuickMask(IPattern* pattern)
{
    CComPtr<IImageModelContainer> container = ContainerOf(pattern, 0);
    CComPtr<IImageModel> quickMask;
    short modelNumber = -1;
    ThrowIfFailed(container->GetQuickMask(&quickMask, &modelNumber), container);
    // A negative model number means that there is no quick mask. Past this point the number can be
    // cast to USHORT.
    if (modelNumber < 0)
        return;

    CComPtr<IQuickMaskMgr> manager;
    ThrowIfFailed(pattern->GetQuickMaskMgr(&manager), pattern);
    if (!manager)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // Two pairs on loan from the coordinate pool, needed because GetUpdateRect writes the corners
    // into them. Only the mode is used afterwards, and the smart pointers give the pairs back on
    // every way out, exceptions included.
    CComPtr<ICoordPair> corner1, corner2;
    DllGetCoordPair(&corner1, __FILE__, __LINE__);
    DllGetCoordPair(&corner2, __FILE__, __LINE__);
    _EUpdateMode mode = UpdateMode_None;
    ThrowIfFailed(manager->GetUpdateRect(corner1, corner2, &mode), manager);

    if (mode != UpdateMode_None) {
        CComPtr<ITextManager> texts;
        DllGetTextHub(&texts);
        if (!texts)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The question has to be put before GetResult, which reads the answer to it.
        ThrowIfFailed(texts->SetQuestionDialog(kDeleteQuickMaskQuestion, kYesNoButtons), texts);
        int answer = 0;
        ThrowIfFailed(texts->GetResult(&answer), texts);
        if (answer == kAnswerYes)
            return;
    }

    CComPtr<IMaskInfoHeader> masks;
    ThrowIfFailed(pattern->GetMaskInfoHeader(&masks), pattern);
    if (!masks)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    short mask = -1;
    // RemoveMask takes a mask number, while the container gave a model position, so the position
    // is translated first, again for package 0.
    ThrowIfFailed(masks->GetMaskNrFromPosition(static_cast<USHORT>(modelNumber), 0, &mask), masks);
    CComPtr<IColorInfo> info = ColorInfoOf(pattern);
    // The removal's failure names the mask info header, whose mask it is.
    ThrowIfFailed(info->RemoveMask(static_cast<USHORT>(mask)), masks);
}
