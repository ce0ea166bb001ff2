// The colour info's editing operations: the current colourway, screens, masks, base colours and
// colourways. Every check comes before the first change; a failing call in the middle stops
// the operation with the steps already done kept.
#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfoEvents.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/PixmapTools.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraException.h"
#include "platform/com/TaskMem.h"

using namespace colorinfo;

namespace {

// Edits the colour table while keeping the pattern, the sub-objects and the observers in step.
// Adding or removing a screen or mask follows one order: check the arguments, announce the change
// through BeforeChange, change image models, headers and counts, inform this object's observers
// with an event struct, and have the pattern save its variable tags. A screen has an entry in the
// screen info header and in each colourway, so these must change together with the count. Screens
// carry the base colours of the current colourway, which UpdateScreenColors hands out again after
// a change. New colourways are clones of existing ones, numbered by their index.
constexpr const char* kSource = "ColorInfo";
// Covers more than a bad screen number: AddScreenImpl also raises it when a package other than 0
// is asked for without a model, and when the model whose pixmap type is wanted is missing.
constexpr int kNoScreen = 4280;
constexpr int kTooManyScreens = 4281;
constexpr int kNoMask = 4286;
constexpr int kNoPackage = 4334;

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// A list from the task allocator, freed at the end of the scope.
struct TaskList {
    // Starts as null, which CoTaskMemFree accepts, so a list that was never filled needs no
    // special case. The destructor also runs when an exception leaves the scope.
    USHORT* values = nullptr;
    ~TaskList() { CoTaskMemFree(values); }
};

}  // namespace

HRESULT CColorInfo::SetCurrentColorway(USHORT u_usCurrentColorway, char u_boUpdate)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // A number beyond the colourways would name no header; it is refused before anything
        // changes.
        if (u_usCurrentColorway >= m_usNrOfColorways)
            Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
        // Choosing the current colourway again raises no event and saves nothing.
        if (u_usCurrentColorway == m_usCurrentColorway)
            return;
        // The quiet way, used by CopyTo: the screens get their new colours, but there is no
        // before-change event, no halftone call, no notification and no saving.
        if (!u_boUpdate) {
            m_usCurrentColorway = u_usCurrentColorway;
            UpdateScreenColors();
            return;
        }
        BeforeChange();
        m_usCurrentColorway = u_usCurrentColorway;
        UpdateScreenColors();
        // Follows UpdateScreenColors, so that the pattern's halftone step starts with the new
        // colourway's colours in place.
        ThrowIfFailed(Pattern()->HalftoneInitialize(), m_pPattern);
        ColorwayData data;
        data.colorwayNr = u_usCurrentColorway;
        Notify(ObserverEvent_ColorwayChanged, &data, sizeof(data));
        ThrowIfFailed(Pattern()->SaveVariableTags(TRUE), m_pPattern);
    });
}

// ---- screens ---------------------------------------------------------------------------------

HRESULT CColorInfo::AddScreen(_EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor, unsigned int u_uiFillColor,
                              USHORT u_usPackageNr, char u_boIntoColorInfo, USHORT u_usScreenNr, int u_inPosition,
                              char u_boImageModel, char u_boBackground)
{
    // CompressMode_Default leaves the choice between compressed and uncompressed to the general
    // settings.
    return AddScreenImpl(u_eHalftoneMode, u_pIBaseColor, u_uiFillColor, u_usPackageNr, u_boIntoColorInfo, u_usScreenNr,
                         u_inPosition, u_boImageModel, u_boBackground, CompressMode_Default);
}

HRESULT CColorInfo::AddScreenAndForceCompressMode(_EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor,
                                                  unsigned int u_uiFillColor, USHORT u_usPackageNr,
                                                  char u_boIntoColorInfo, USHORT u_usScreenNr, int u_inPosition,
                                                  char u_boImageModel, char u_boBackground,
                                                  _ECompressMode u_eCompressMode)
{
    return AddScreenImpl(u_eHalftoneMode, u_pIBaseColor, u_uiFillColor, u_usPackageNr, u_boIntoColorInfo, u_usScreenNr,
                         u_inPosition, u_boImageModel, u_boBackground, u_eCompressMode);
}

// The short names follow the public arguments: h halftone mode, c base colour, f fill colour, p
// package, i into colour info, s screen, q position, m image model, b background, k compress mode.
// With p 0 or i set, a new screen joins the table; otherwise the existing screen s only gets a
// model in package p.
HRESULT CColorInfo::AddScreenImpl(_EHalftoneMode h, IBaseColor* c, unsigned int f, USHORT p, char i, USHORT s, int q,
                                  char m, char b, _ECompressMode k)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (p == 0 && m_usNrOfScreens >= kMaxScreens)
            Raise(kTooManyScreens, __LINE__);
        // In a package other than 0 the addition consists of a model linked to the screen, so a
        // call without a model has nothing to link.
        if (p != 0 && !m)
            Raise(kNoScreen, __LINE__);
        // With 3 screens, 0 to 2 pass and 3 is refused. 0 passes even in an empty table, or the
        // first screen could not be added.
        if (s >= m_usNrOfScreens && s != 0)
            Raise(kNoScreen, __LINE__);
        USHORT packages = 0;
        ThrowIfFailed(Pattern()->GetNrOfPackages(&packages), m_pPattern);
        if (p >= packages)
            Raise(kNoPackage, __LINE__);

        BeforeChange();
        // Both numbers keep this value when no model is made, and the screen header and the event
        // then receive it.
        USHORT model0 = kNoModel;
        USHORT modelP = kNoModel;
        if (m) {
            _EPixmapType type = PixmapType_None;
            if (i) {
                // Default asks the settings; a forced mode overrules them, and only
                // CompressMode_Compressed gives a compressed type.
                const bool compressed = k == CompressMode_Default ? UseCompression() : k == CompressMode_Compressed;
                type = PixmapTypeForHalftoneMode(h, compressed);
            } else {
                // The screen exists already, so its new model takes the pixmap type of its model
                // in package 0 and the halftone mode h has no say.
                short position = -1;
                ThrowIfFailed(ScreenInfo()->GetImageModelPosition(s, 0, &position), m_pScreenInfoHeader);
                CComPtr<IImageModelContainer> container0 = Container(0);
                CComPtr<IImageModel> model;
                ThrowIfFailed(container0->GetImageModel(&model, static_cast<USHORT>(position)), container0);
                if (!model)
                    Raise(kNoScreen, __LINE__);
                ThrowIfFailed(model->GetPixmapType(&type), model);
            }
            // For package 0 a single model serves, and both numbers name it. For another package,
            // a new screen gets one model in package 0 and one in package p, each with its own
            // number.
            if (p == 0) {
                CComPtr<IImageModelContainer> container = Container(0);
                ThrowIfFailed(container->AddModel(type, ModelType_Screen, f, &model0), container);
                modelP = model0;
            } else {
                if (i) {
                    CComPtr<IImageModelContainer> container0 = Container(0);
                    ThrowIfFailed(container0->AddModel(type, ModelType_Screen, f, &model0), container0);
                }
                CComPtr<IImageModelContainer> container = Container(p);
                ThrowIfFailed(container->AddModel(type, ModelType_Screen, f, &modelP), container);
            }
        }
        // An existing screen keeps its number s; the branch below replaces it with the new index.
        USHORT screen = s;
        if (p == 0 || i) {
            const USHORT oldCount = m_usNrOfScreens;
            ThrowIfFailed(m_pScreenInfoHeader->AddScreen(h, model0), m_pScreenInfoHeader);
            // Every colourway needs an entry for the new screen, not just the current one, or
            // their screen numbers would stop matching the table.
            for (USHORT w = 0; w < m_usNrOfColorways; ++w) {
                IColorwayHeader* colorway = Colorway(w);
                ThrowIfFailed(colorway->AddScreen(c), colorway);
                // The new screen is moved from position oldCount to q in each colourway; -1 leaves
                // it where it was added.
                if (q != -1)
                    ThrowIfFailed(colorway->ChangeSequence(oldCount, static_cast<USHORT>(q), FALSE), colorway);
            }
            screen = oldCount;
            // With 3 screens the new one is number 3 and the count becomes 4. The count is raised
            // before the colour update because UpdateScreenColors returns at once while it is 0,
            // which would leave the first screen without its colour.
            m_usNrOfScreens = static_cast<USHORT>(oldCount + 1u);
            UpdateScreenColors(screen);
        }
        // Needs the final screen number, so it waits until a new screen has been entered in the
        // table.
        if (p != 0)
            ThrowIfFailed(ScreenInfo()->AddScreenToPackage(screen, p, modelP), m_pScreenInfoHeader);

        ThrowIfFailed(Pattern()->OverlayInitialize(FALSE), m_pPattern);
        AddScreenData data;
        data.packageNr = p;
        data.screenNr = screen;
        // Cut to 16 bits, so -1 reaches the observers as 65535.
        data.position = static_cast<uint16_t>(static_cast<unsigned int>(q) & 0xFFFFu);
        data.intoColorInfo = static_cast<uint8_t>(i);
        data.modelInPackage = modelP;
        data.modelInPackage0 = model0;
        Notify(ObserverEvent_AddScreen, &data, sizeof(data));
        // With b set, saving the tags is left out; the event above has gone out in either case.
        if (!b)
            ThrowIfFailed(Pattern()->SaveVariableTags(TRUE), m_pPattern);

        const int32_t mode = m_eColorInfoMode;
        // The bits 0x14 apply whatever the halftone mode, while kNoFullToneBit counts only when h
        // is 2. A screen that was also added to package 0 is set there as well.
        if ((mode & 0x14) || ((mode & kNoFullToneBit) && h == 2)) {
            if (p != 0 && i)
                ThrowIfFailed(m_pPattern->SelectScreen(0, screen, SelectStatus_Ignore, TRUE), m_pPattern);
            ThrowIfFailed(m_pPattern->SelectScreen(p, screen, SelectStatus_Ignore, TRUE), m_pPattern);
        }
        if (mode & kEditModes) {
            // One picture with its selection on is enough to switch the new screen's selection
            // off.
            const bool pictureOn = std::any_of(m_pictureProperties.begin(), m_pictureProperties.end(),
                                               [](const _UIModelProperties& e) { return e.eSelectedStatus == SelectStatus_On; });
            if (pictureOn)
                ThrowIfFailed(m_pPattern->SelectScreen(p, screen, SelectStatus_Off, TRUE), m_pPattern);
        }
    });
}

HRESULT CColorInfo::RemoveScreen(USHORT u_usPackageNr, USHORT u_usScreenNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT p = u_usPackageNr;
        const USHORT s = u_usScreenNr;
        // Screen 0 can never be removed, even when it is the only one.
        if (s >= m_usNrOfScreens || s == 0)
            Raise(kNoScreen, __LINE__);
        USHORT packages = 0;
        ThrowIfFailed(Pattern()->GetNrOfPackages(&packages), m_pPattern);
        if (p >= packages)
            Raise(kNoPackage, __LINE__);

        BeforeChange();
        CComPtr<IScreenInfo> info = ScreenInfo();
        if (p == 0) {
            // The index is not advanced in the loop header because removing a package shifts the
            // later ones down. With 3 packages, removing package 1 leaves 2, and index 1 then
            // names the former package 2.
            for (USHORT j = 0; j < packages;) {
                short model = -1;
                ThrowIfFailed(info->GetImageModelPosition(s, j, &model), info);
                CComPtr<IImageModelContainer> container = Container(j);
                // Package 0 is never removed whole; it only loses the model.
                if (j > 0 && model >= 0) {
                    USHORT pictures = 0, screens = 0;
                    ThrowIfFailed(container->GetNrOfPictures(&pictures, FALSE), container);
                    ThrowIfFailed(m_pScreenInfoHeader->GetNrOfScreens(j, &screens), m_pScreenInfoHeader);
                    if (pictures == 0 && screens == 1) {
                        // The package holds nothing but this screen: it goes whole, and the
                        // package that moves into its place is visited next.
                        ThrowIfFailed(m_pPattern->RemovePackage(j), m_pPattern);
                        --packages;
                        continue;
                    }
                }
                // A negative position means the screen has no model in this package, and the cast
                // would turn it into a large index.
                if (model >= 0)
                    ThrowIfFailed(container->RemoveModel(static_cast<USHORT>(model)), container);
                ++j;
            }
            // Comes after the loop, which still needs the header's entry for screen s to find its
            // model in each package.
            ThrowIfFailed(m_pScreenInfoHeader->RemoveScreen(s), m_pScreenInfoHeader);
            for (USHORT w = 0; w < m_usNrOfColorways; ++w) {
                IColorwayHeader* colorway = Colorway(w);
                ThrowIfFailed(colorway->RemoveScreen(s), colorway);
            }
            --m_usNrOfScreens;
        } else {
            // Only the model in this package goes. The screen stays in the table, in the
            // colourways and in the count.
            short model = -1;
            ThrowIfFailed(info->GetImageModelPosition(s, p, &model), info);
            if (model >= 0) {
                CComPtr<IImageModelContainer> container = Container(p);
                ThrowIfFailed(container->RemoveModel(static_cast<USHORT>(model)), container);
            }
        }
        // Hands out all colours again, because after a removal from the table the screens above s
        // have moved down: with screen 2 gone, the former screen 3 is number 2.
        UpdateScreenColors();
        ThrowIfFailed(m_pPattern->OverlayInitialize(FALSE), m_pPattern);
        RemoveScreenData data;
        data.packageNr = p;
        data.screenNr = s;
        Notify(ObserverEvent_RemoveScreen, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

HRESULT CColorInfo::CopyScreen(USHORT u_usScreenNr, USHORT)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Screen 0 is refused here as it is in RemoveScreen.
        if (u_usScreenNr >= m_usNrOfScreens || u_usScreenNr == 0)
            Raise(kNoScreen, __LINE__);
        BeforeChange();
        ThrowIfFailed(Pattern()->OverlayInitialize(FALSE), m_pPattern);
        CopyScreenData data;
        data.screenNr = u_usScreenNr;
        Notify(ObserverEvent_CopyScreen, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

// ---- masks -----------------------------------------------------------------------------------

HRESULT CColorInfo::AddMask(char u_boImageModel, _EModelType u_eMaskType, unsigned int u_uiFillColor,
                            short u_shPackageNrForAlphaMask)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const short p = u_shPackageNrForAlphaMask;
        if (!m_pMaskInfoHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Any negative package number but -1 names no package.
        if (p < -1)
            Raise(kNoPackage, __LINE__);
        BeforeChange();
        USHORT model = kNoModel;
        if (u_boImageModel) {
            // -1 stands for no particular package, and the model then goes into package 0.
            CComPtr<IImageModelContainer> container = Container(p == -1 ? 0 : static_cast<USHORT>(p));
            // The halftone mode is fixed here, so the pixmap type of a mask varies only with the
            // compression setting.
            const _EPixmapType type = PixmapTypeForHalftoneMode(256, UseCompression());
            ThrowIfFailed(container->AddModel(type, u_eMaskType, u_uiFillColor, &model), container);
        }
        ThrowIfFailed(m_pMaskInfoHeader->AddMask(model), m_pMaskInfoHeader);
        const USHORT mask = m_usNrOfMasks;
        // An alpha mask records its package number unchanged, -1 included. A quick mask becomes
        // the current ordinary mask, and other types need no further step.
        if (u_eMaskType == ModelType_AlphaMask)
            ThrowIfFailed(MaskInfo()->SetPackageNrForAlphaMask(mask, p), m_pMaskInfoHeader);
        else if (u_eMaskType == ModelType_QuickMask)
            ThrowIfFailed(m_pMaskInfoHeader->SetCurrentOrdinaryMask(mask), m_pMaskInfoHeader);
        m_usNrOfMasks = static_cast<USHORT>(mask + 1u);
        AddMaskData data;
        // Observers get package 0 for -1, which is where the model was put.
        data.packageNr = p == -1 ? 0 : static_cast<uint16_t>(p);
        data.maskNr = mask;
        data.modelNr = model;
        data.modelType = u_eMaskType;
        Notify(ObserverEvent_AddMask, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->UpdateStructForOverlayCalc(TRUE), m_pPattern);
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

HRESULT CColorInfo::RemoveMask(USHORT u_usMaskNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (u_usMaskNr >= m_usNrOfMasks)
            Raise(kNoMask, __LINE__);
        BeforeChange();
        CComPtr<IMaskInfo> info = MaskInfo();
        short model = -1, package = -1;
        // Model and package are read before the header drops the mask, since afterwards this
        // number no longer names it.
        ThrowIfFailed(info->GetImageModelPosition(u_usMaskNr, &model), info);
        ThrowIfFailed(info->GetPackageNrForAlphaMask(u_usMaskNr, &package), info);
        // A mask without a model has nothing in a package to remove; its "no model" number
        // would be taken for a position.
        if (model >= 0) {
            // A negative package leads to package 0, the counterpart of the choice made in
            // AddMask.
            CComPtr<IImageModelContainer> container = Container(package < 0 ? 0 : static_cast<USHORT>(package));
            ThrowIfFailed(container->RemoveModel(static_cast<USHORT>(model)), container);
        }
        ThrowIfFailed(m_pMaskInfoHeader->RemoveMask(u_usMaskNr), m_pMaskInfoHeader);
        --m_usNrOfMasks;
        ThrowIfFailed(Pattern()->UpdateStructForOverlayCalc(TRUE), m_pPattern);
        RemoveMaskData data;
        data.maskNr = u_usMaskNr;
        // The number is sent as stored, so -1 arrives as 65535.
        data.packageNr = static_cast<uint16_t>(package);
        Notify(ObserverEvent_RemoveMask, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

// Does what RemoveMask does except for the model, which stays in its package's container. Only the
// package number is looked up, for the event.
HRESULT CColorInfo::RemoveAlphaMaskButNotModel(USHORT u_usMaskNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (u_usMaskNr >= m_usNrOfMasks)
            Raise(kNoMask, __LINE__);
        BeforeChange();
        short package = -1;
        CComPtr<IMaskInfo> info = MaskInfo();
        ThrowIfFailed(info->GetPackageNrForAlphaMask(u_usMaskNr, &package), info);
        ThrowIfFailed(m_pMaskInfoHeader->RemoveMask(u_usMaskNr), m_pMaskInfoHeader);
        --m_usNrOfMasks;
        ThrowIfFailed(Pattern()->UpdateStructForOverlayCalc(TRUE), m_pPattern);
        RemoveMaskData data;
        data.maskNr = u_usMaskNr;
        data.packageNr = static_cast<uint16_t>(package);
        Notify(ObserverEvent_RemoveMask, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

// ---- base colours ------------------------------------------------------------------------------

HRESULT CColorInfo::SetColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Fetched before BeforeChange, so a missing colourway header fails with no event sent.
        CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
        BeforeChange();
        ThrowIfFailed(colour->SetColor(u_usScreenNr, u_pIBaseColor), colour);
        BaseColorData data;
        data.screenNr = u_usScreenNr;
        // A number beyond the screens is still passed to the colourway. It has no screen to
        // recolour, and the event says so through notAScreen: with 4 screens, 3 updates a screen
        // and 4 sets the flag.
        if (u_usScreenNr < m_usNrOfScreens)
            UpdateScreenColors(u_usScreenNr);
        else
            data.notAScreen = 1;
        // Runs after the screen has its new colour and before observers hear of the change, so
        // they find the halftone step done.
        ThrowIfFailed(Pattern()->HalftoneInitialize(), m_pPattern);
        Notify(ObserverEvent_BaseColorChanged, &data, sizeof(data));
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

HRESULT CColorInfo::SetColorForColorwayNr(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor, USHORT u_usColorwayNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // A colourway beyond the count is refused here, before the before-change event.
        CComPtr<IColorwayColor> colour = ColorwayColor(u_usColorwayNr);
        BeforeChange();
        ThrowIfFailed(colour->SetColor(u_usScreenNr, u_pIBaseColor), colour);
        BaseColorForColorwayData data;
        data.screenNr = u_usScreenNr;
        data.colorwayNr = u_usColorwayNr;
        // UpdateScreenColors reads the current colourway, so when another colourway was changed
        // the screen simply receives the colour it already had.
        if (u_usScreenNr < m_usNrOfScreens)
            UpdateScreenColors(u_usScreenNr);
        else
            data.notAScreen = 1;
        Notify(ObserverEvent_BaseColorForColorwayNrChanged, &data, sizeof(data));
        // The halftone step matters only when the visible colours changed, that is for the current
        // colourway.
        if (u_usColorwayNr == m_usCurrentColorway)
            ThrowIfFailed(Pattern()->HalftoneInitialize(), m_pPattern);
        ThrowIfFailed(Pattern()->SaveVariableTags(TRUE), m_pPattern);
    });
}

HRESULT CColorInfo::IsSameBaseColor(USHORT u_usScreenNr, unsigned int u_uiRGBColor, char* u_pboIsSame)
{
    if (!u_pboIsSame)
        return E_POINTER;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
        CComPtr<IBaseColor> base;
        ThrowIfFailed(colour->GetColor(u_usScreenNr, &base), colour);
        if (!base)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ULONG rgb = 0;
        // The whole value is compared without tolerance, so a difference in any bit gives FALSE.
        ThrowIfFailed(base->GetRGBColor(&rgb), base);
        *u_pboIsSame = rgb == u_uiRGBColor ? TRUE : FALSE;
    });
}

HRESULT CColorInfo::ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Moves a position in the current colourway only. No event is sent and nothing is saved
        // from here; u_boUpdate is handed on to the header.
        IColorwayHeader* colorway = Colorway(m_usCurrentColorway);
        ThrowIfFailed(colorway->ChangeSequence(u_usOldPos, u_usNewPos, u_boUpdate), colorway);
    });
}

HRESULT CColorInfo::GetDeletedColors(USHORT* u_pusNrOfColors, USHORT** u_ppusColorwayNrs, USHORT** u_ppusScreenNrs)
{
    if (!u_pusNrOfColors || !u_ppusColorwayNrs || !u_ppusScreenNrs)
        return E_POINTER;
    *u_ppusColorwayNrs = nullptr;
    *u_ppusScreenNrs = nullptr;
    *u_pusNrOfColors = 0;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Two parallel lists, one pair per deleted colour. Screen 2 in colourway 0 and screens 2
        // and 3 in colourway 1 give {0, 1, 1} and {2, 2, 3} with a count of 3.
        std::vector<USHORT> colorways, screens;
        for (USHORT w = 0; w < m_usNrOfColorways; ++w) {
            IColorwayHeader* header = Colorway(w);
            USHORT n = 0;
            char blotch = 0;
            // The loop is bounded by the header's own screen number, not by the count kept in this
            // object.
            ThrowIfFailed(header->GetNrOfScreens(&n, &blotch), header);
            CComPtr<IColorwayColor> colour = ColorwayColor(w);
            for (USHORT s = 0; s < n; ++s) {
                CComPtr<IBaseColor> base;
                ThrowIfFailed(colour->GetColor(s, &base), colour);
                char deleted = 0;
                // An entry without a base colour counts as not deleted.
                if (base)
                    ThrowIfFailed(base->GetDeletedColorFlag(&deleted), base);
                if (deleted) {
                    colorways.push_back(w);
                    screens.push_back(s);
                }
            }
        }
        // With nothing found, the caller gets null lists and 0, and the pattern is not marked as
        // modified.
        if (colorways.empty())
            return;
        const size_t bytes = colorways.size() * sizeof(USHORT);
        // The lists pass to the caller, who frees them with CoTaskMemFree.
        auto* w = static_cast<USHORT*>(CoTaskMemAlloc(bytes));
        auto* s = static_cast<USHORT*>(CoTaskMemAlloc(bytes));
        // One allocation may have worked while the other failed; both are freed, and a null is
        // accepted.
        if (!w || !s) {
            CoTaskMemFree(w);
            CoTaskMemFree(s);
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        }
        std::copy(colorways.begin(), colorways.end(), w);
        std::copy(screens.begin(), screens.end(), s);
        *u_ppusColorwayNrs = w;
        *u_ppusScreenNrs = s;
        *u_pusNrOfColors = static_cast<USHORT>(colorways.size());
        ThrowIfFailed(Pattern()->SetModifiedFlag(TRUE), m_pPattern);
    });
}

// ---- colourways --------------------------------------------------------------------------------

HRESULT CColorInfo::SetNumberOfColorways(USHORT u_usNrOfColorways)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT n = u_usNrOfColorways;
        // A colour info without a colourway has no current one.
        if (n == 0)
            Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
        if (n < m_usNrOfColorways) {
            // Ends colourways from the top down, so that going from 5 to 3 ends number 4 and then
            // number 3.
            for (USHORT w = m_usNrOfColorways; w-- > n;)
                EndColorway(w);
            // EndColorway only empties entries, so the array is cut to the new length here.
            m_colorways.SetSize(n, true, true);
            m_usNrOfColorways = n;
            // If the current colourway was cut off, the last remaining one takes over: current 4
            // with 3 left becomes 2.
            if (m_usCurrentColorway >= n)
                m_usCurrentColorway = static_cast<USHORT>(n - 1u);
            return;
        }
        // Growth always clones colourway 0, whichever is current. With an unchanged number the
        // loop does not run, but colourway 0 must still exist.
        IColorwayHeader* first = Colorway(0);
        while (m_usNrOfColorways < n) {
            CComPtr<IColorwayHeader> copy;
            ThrowIfFailed(first->Clone(&copy, Pattern(), static_cast<IColorInfo*>(this)), first);
            // Brings the array to the count before appending, so the clone's index equals the old
            // count.
            m_colorways.SetSize(m_usNrOfColorways, true, true);
            m_colorways.Add(copy);
            ++m_usNrOfColorways;
            // A clone of colourway 0 carries its number; each new entry gets its own index.
            ThrowIfFailed(copy->SetColorwayNr(static_cast<USHORT>(m_usNrOfColorways - 1u)), copy);
        }
    });
}

HRESULT CColorInfo::AddColorway(BSTR u_bstrName)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // The new colourway starts with the colours of the current one, takes the given name
        // without a call to CheckColorwayName, and does not become current.
        CComPtr<IColorwayHeader> copy = CloneAppend(m_usCurrentColorway);
        ThrowIfFailed(copy->SetName(u_bstrName), copy);
        ThrowIfFailed(Pattern()->SaveVariableTags(TRUE), m_pPattern);
        // The observers' result is returned as the result of the method instead of being thrown;
        // the colourway has been added by then.
        return InformObservers(ObserverEvent_AddColorway, nullptr, 0);
    });
}

HRESULT CColorInfo::DuplicateColorway(USHORT u_usColorwayNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Called only for its check, which throws on a bad number before anything is cloned.
        Colorway(u_usColorwayNr);
        CComPtr<IColorwayHeader> copy = CloneAppend(u_usColorwayNr);
        BSTR name = SysAllocString(u"");
        CheckColorwayName(m_pPattern, &name, -1);
        // The result is kept until the string is freed; throwing at once would leak it.
        const HRESULT hr = copy->SetName(name);
        SysFreeString(name);
        ThrowIfFailed(hr, copy);
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
        Notify(ObserverEvent_AddColorway, nullptr, 0);
    });
}

HRESULT CColorInfo::RemoveColorway(USHORT u_usColorwayNr)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT w = u_usColorwayNr;
        // The last colourway cannot be removed, since the current index must name one.
        if (m_usNrOfColorways <= 1)
            Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
        // A number beyond the count ends the call without an error and without an event.
        if (w >= m_usNrOfColorways)
            return;
        BeforeChange();
        // Worked out before the count drops, as it is needed afterwards.
        const bool wasLast = w + 1u == m_usNrOfColorways;
        EndColorway(w);
        // Closes the gap that EndColorway leaves, so the later colourways move down by one.
        m_colorways.RemoveAt(w);
        --m_usNrOfColorways;
        // With 4 colourways and current 2, removing 0 makes the current index 1. Removing 2 leaves
        // it at 2, which now names the former number 3. If the current one is 3 and is removed,
        // the index drops to 2.
        if (w < m_usCurrentColorway || (w == m_usCurrentColorway && wasLast))
            --m_usCurrentColorway;
        RenumberColorways(w);
        UpdateScreenColors();
        ColorwayData data;
        data.colorwayNr = w;
        Notify(ObserverEvent_RemoveColorway, &data, sizeof(data));
        ThrowIfFailed(Pattern()->HalftoneInitialize(), m_pPattern);
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    });
}

HRESULT CColorInfo::ChangeColorwaySequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT o = u_usOldPos;
        const USHORT n = u_usNewPos;
        if (o == n)
            return;
        if (o >= m_usNrOfColorways || n >= m_usNrOfColorways)
            Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
        // Holds a reference of its own, because RemoveAt drops the array's.
        CComPtr<IColorwayHeader> moved = Colorway(o);
        m_colorways.RemoveAt(o);
        // The removal has already closed the gap, so n is the final index whether the colourway
        // moves up or down.
        m_colorways.InsertAt(moved, n);
        // The headers carry their indexes, so a colourway's number never names another one.
        RenumberColorways(std::min(o, n));
        const USHORT c = m_usCurrentColorway;
        USHORT follow = c;
        // Moving 1 to 3 turns current 1 into 3, 2 into 1 and 3 into 2; moving 3 to 1 turns 1 into
        // 2 and 2 into 3. An index outside that span is unaffected.
        if (c >= std::min(o, n) && c <= std::max(o, n))
            follow = c == o ? n : c > o ? static_cast<USHORT>(c - 1u) : static_cast<USHORT>(c + 1u);
        // This event goes out before the current index follows, so observers handling it still see
        // the old index.
        if (u_boUpdate) {
            SequenceData data;
            data.oldPosition = o;
            data.newPosition = n;
            Notify(ObserverEvent_ColorwaySequenceChanged, &data, sizeof(data));
        }
        // The current index follows its colourway also without update; otherwise it would
        // silently name another one.
        if (follow != c)
            ThrowIfFailed(SetCurrentColorway(follow, u_boUpdate ? TRUE : FALSE), static_cast<IColorInfo*>(this));
    });
}

HRESULT CColorInfo::ImportColorwayFromPattern(IPattern* u_pIPattern, BSTR u_bstrColorwayName)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!u_pIPattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The import starts as a clone of the current colourway, so screens that find no partner
        // in the other pattern keep the current colours.
        CComPtr<IColorwayHeader> copy = CloneAppend(m_usCurrentColorway);
        const USHORT index = static_cast<USHORT>(m_usNrOfColorways - 1u);
        // Works on a copy, so the caller's string is neither changed nor freed. A null name gives
        // an empty string.
        BSTR name = SysAllocStringLen(u_bstrColorwayName, u_bstrColorwayName ? SysStringLen(u_bstrColorwayName) : 0);
        CheckColorwayName(m_pPattern, &name, -1);
        const HRESULT named = copy->SetName(name);
        SysFreeString(name);
        ThrowIfFailed(named, copy);

        CComPtr<IColorwayHeader> sourceHeader;
        CComPtr<IColorwayColor> sourceColour;
        ThrowIfFailed(u_pIPattern->GetColorwayHeader(&sourceHeader), u_pIPattern);
        ThrowIfFailed(u_pIPattern->GetColorwayColor(&sourceColour), u_pIPattern);
        if (!sourceHeader || !sourceColour)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        TaskList sourceSequence, ownSequence;
        USHORT sourceCount = 0, ownCount = 0;
        ThrowIfFailed(sourceHeader->GetSequence(0, &sourceCount, &sourceSequence.values, TRUE), sourceHeader);
        // The sequence is read from the current colourway, which the new one was just cloned from.
        IColorwayHeader* own = Colorway(m_usCurrentColorway);
        ThrowIfFailed(own->GetSequence(0, &ownCount, &ownSequence.values, TRUE), own);
        USHORT sourceScreens = 0;
        char blotch = 0;
        ThrowIfFailed(sourceHeader->GetNrOfScreens(&sourceScreens, &blotch), sourceHeader);
        // The smallest of four numbers wins: 6 own screens, 4 in the source and sequences of 6 and
        // 4 entries give 4 matched positions.
        USHORT k = std::min(m_usNrOfScreens, sourceScreens);
        // Colours are matched by print position; a sequence shorter than that stops the match.
        k = std::min<USHORT>(k, std::min(sourceCount, ownCount));
        CComPtr<IColorwayColor> target;
        ThrowIfFailed(copy->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&target)), copy);
        for (USHORT i = 0; i < k; ++i) {
            CComPtr<IBaseColor> from, to;
            // Position i names a screen in each pattern. With source sequence {0, 2, 1} and own
            // sequence {0, 1, 2}, position 1 copies the colour of source screen 2 to own screen 1.
            ThrowIfFailed(sourceColour->GetColor(sourceSequence.values[i], &from), sourceColour);
            ThrowIfFailed(target->GetColor(ownSequence.values[i], &to), target);
            if (!from || !to)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            float x = 0, y = 0, z = 0;
            _EBaseColorProperties property{};
            _ColorKey key{};
            // Values are copied into the clone's existing colour object, so the two patterns do
            // not come to share one.
            ThrowIfFailed(from->GetXYZ(&x, &y, &z), from);
            ThrowIfFailed(from->GetProperty(&property), from);
            ThrowIfFailed(from->GetColorKey(&key), from);
            ThrowIfFailed(to->SetXYZ(x, y, z), to);
            ThrowIfFailed(to->SetProperty(property), to);
            ThrowIfFailed(to->SetColorKey(key), to);
        }
        // Observers learn of the added colourway before it becomes current, so the number in the
        // following event is one they can already look up.
        Notify(ObserverEvent_AddColorway, nullptr, 0);
        // The switch with update also recolours the screens and saves the variable tags, so the
        // import needs no saving call of its own.
        ThrowIfFailed(SetCurrentColorway(index, TRUE), static_cast<IColorInfo*>(this));
    });
}
