// The eye dropper (every layer's value at a position, and the three picked colours) and the
// multiple protection or mark: the protection or the marks of the shades that the toggled
// screens show at a point or under the paint cursor.
#include <algorithm>
#include <cstring>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/OverlaySupport.h"
#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ServiceItf.h"
#include "platform/com/TaskMem.h"

// Runs a method's block as a lambda inside the common wrapper, whose result is the method's
// HRESULT. The macro is variadic because the preprocessor splits its argument at commas that only
// braces enclose. Locals and parameters are captured by reference, so a block can write to the out
// parameters directly.
#define OVERLAY_BODY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

// The records are handed to callers as raw memory with memcpy, so their size is part of the
// interface and must not change unnoticed.
static_assert(sizeof(_structEyeDropper) == 20, "the eye-dropper record is 20 bytes");

namespace {

// Appends an entry, written in place: a record built elsewhere and copied in would be read
// back as a whole right after its single-byte fields were written, which stalls the store.
void AddEyeDropperEntry(std::vector<_structEyeDropper>& list, USHORT package, USHORT model, _EModelType type, USHORT control,
                        UINT colour, bool state, bool selected)
{
    // The reference is valid only until the list grows again, so all fields are filled before
    // anything else is appended.
    _structEyeDropper& entry = list.emplace_back();
    entry.usPackageNr = package;
    entry.usModelPos = model;
    entry.eModelType = type;
    entry.usControlNr = control;
    entry.uiColor = colour;
    entry.boState = state ? 1 : 0;
    entry.boSelected = selected ? 1 : 0;
}

// Reads one pixel of a model and raises when the model reports an error. The coordinates are
// converted to unsigned, so they must already lie inside the repeat; a negative one would become a
// huge position.
UINT ValueAt(IImageModel* model, int x, int y)
{
    UINT value = 0;
    ThrowIfFailed(model->GetColorFromPosition(static_cast<unsigned>(x), static_cast<unsigned>(y), &value), model);
    return value;
}

// The paint cursor's raw buffer, given back when the operation ends.
class CursorBuffer {
public:
    CursorBuffer() = default;
    // Copying is ruled out because two copies would each give back the same raw buffer.
    CursorBuffer(const CursorBuffer&) = delete;
    CursorBuffer& operator=(const CursorBuffer&) = delete;
    ~CursorBuffer()
    {
        // Only a buffer that was really obtained is given back. The area is still alive here,
        // since members are released after the destructor's body, and this also runs when an
        // exception ends the operation early.
        if (area && buffer)
            area->ReleaseRawBuffer();
    }
    CComPtr<IArea> area;
    BYTE* buffer = nullptr;
    UINT width = 0, height = 0;
};

}  // namespace

// Maps any position to the matching one inside a single repeat, using the design's size, drop and
// drop kind. Both the eye dropper and the multiple protection go through it before they read
// pixels directly. Missing raw data raises a null-pointer error.
void CPattern::PlaceInRepeat(int x, int y, int* outX, int* outY)
{
    if (!m_pRawData)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    unsigned width = 0, height = 0;
    int drop = 0;
    _EDropKind kind = DropKind_None;
    ThrowIfFailed(m_pRawData->GetWidthPixel(&width), m_pRawData);
    ThrowIfFailed(m_pRawData->GetHeightPixel(&height), m_pRawData);
    ThrowIfFailed(m_pRawData->GetDropPixel(1, &drop), m_pRawData);
    ThrowIfFailed(m_pRawData->GetDropKind(&kind), m_pRawData);
    // An empty design has no repeat to place a position into.
    if (width == 0 || height == 0)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, kSource, __LINE__);
    SetInRapp(x, y, width, height, static_cast<unsigned>(drop), kind, outX, outY);
}

// The list and its count always agree: a failed rebuild leaves an empty list.
void CPattern::BuildEyeDropperList(int x, int y)
{
    // The old list goes first, and the new one is collected in a local vector that replaces it
    // only at the end. An exception in between therefore cannot leave a half-filled list.
    m_eyeDropper.clear();
    m_inEyeDropperLength = 0;
    int rx = 0, ry = 0;
    PlaceInRepeat(x, y, &rx, &ry);
    IColorInfo* colorInfo = RequireColorInfo();
    designdoc::DesignView view(colorInfo, m_pHeader, 0xFFFF);

    // The alpha model of every package (null for none).
    std::vector<CComPtr<IImageModel>> alphaModels(m_usNrOfPackages);
    for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
        short index = -1;
        alphaModels[p] = view.AlphaModel(p, &index);
    }
    // Each package's alpha value at the position, read when first needed.
    std::vector<int64_t> alphaValues(m_usNrOfPackages, -1);
    auto alphaAt = [&](USHORT p) {
        // -1 means not read yet; the 64-bit type leaves room for it beside every unsigned 32-bit
        // value. Callers must check that the package has an alpha model first, because none is
        // checked for here.
        if (alphaValues[p] < 0)
            alphaValues[p] = ValueAt(alphaModels[p], rx, ry);
        return static_cast<UINT>(alphaValues[p]);
    };

    USHORT count = 0;
    designdoc::TaskMemPtr<USHORT> sequence;
    ThrowIfFailed(view.colorwayHeader->GetSequence(0, &count, sequence.Out(), TRUE), view.colorwayHeader);
    char blotch = 0;
    ThrowIfFailed(view.colorwayHeader->GetBlotch(&blotch), view.colorwayHeader);

    // Reads a screen's toggle and selection state within one package. Only SelectStatus_On counts
    // as true, and the found flag is not looked at.
    auto screenStatus = [&](USHORT screen, USHORT package, bool* state, bool* selected) {
        _ESelectStatus toggle = SelectStatus_Off, select = SelectStatus_Off;
        char found = 0;
        ThrowIfFailed(view.colorwayColor->GetToggleStatusForScreen(screen, package, &toggle, &found), view.colorwayColor);
        ThrowIfFailed(view.colorwayColor->GetSelectedStatusForScreen(screen, package, &select, &found),
                      view.colorwayColor);
        *state = toggle == SelectStatus_On;
        *selected = select == SelectStatus_On;
    };

    std::vector<_structEyeDropper> entries;
    // An upper bound that avoids regrowth: every screen in every package, a picture per package
    // and one more. With 5 screens and 3 packages that is 15 + 3 + 1 = 19, while at most 1
    // background, 3 pictures, 3 x 3 screens and 1 blotch, 14 in all, are added.
    entries.reserve(static_cast<size_t>(count) * m_usNrOfPackages + m_usNrOfPackages + 1);
    for (USHORT i = 0; i < count; ++i) {
        const USHORT screen = sequence.get()[i];
        // The first place in the print sequence is treated as the background whatever its screen
        // number; a wrong number is only logged. The packages' pictures are listed straight after
        // it, before the other screens.
        if (i == 0) {
            if (screen != 0)
                DllLogMsg(0x1000, __FILE__, __LINE__,
                          "Warning: Wrong print sequence, the backgroung isn't the first screen !");
            AddEyeDropperEntry(entries, 0, designdoc::kBackgroundModel, ModelType_Screen, screen, 0, true, false);
            uint32_t background = 0;
            bool backgroundRead = false;
            for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
                IImageModelContainer* container = view.Container(p);
                USHORT position = 0xFFFF;
                ThrowIfFailed(container->GetPicturePosition(&position), container);
                if (position == 0xFFFF)
                    continue;
                CComPtr<IImageModel> picture;
                ThrowIfFailed(container->GetImageModel(&picture, position), container);
                if (!picture)
                    continue;
                UINT colour = ValueAt(picture, rx, ry);
                if (alphaModels[p]) {
                    // The background colour is the same for all pictures, so it is read once and
                    // only if a picture with an alpha mask needs it. It stays 0 when screen 0 has
                    // no base colour.
                    if (!backgroundRead) {
                        CComPtr<IBaseColor> base;
                        ThrowIfFailed(view.colorwayColor->GetColor(0, &base), view.colorwayColor);
                        if (base)
                            ThrowIfFailed(base->GetTrcColor(&background), base);
                        backgroundRead = true;
                    }
                    const int a = static_cast<int>(alphaAt(p));
                    USHORT opacity = 0;
                    ThrowIfFailed(picture->GetModelOpacity(&opacity), picture);
                    // f is the background's share from 0 to 255. Opacity 100 with alpha 255 gives
                    // 0, the pure picture; opacity 50 with alpha 128 gives 255 - 64 = 191.
                    const int f = 255 - (static_cast<int>(opacity) * a) / 100;
                    // The top byte is taken from the picture unchanged; only the three lower bytes
                    // are blended.
                    UINT blended = colour & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int c = static_cast<int>((colour >> shift) & 0xFF);
                        const int b = static_cast<int>((background >> shift) & 0xFF);
                        // The difference can be negative, so this has to be signed arithmetic.
                        // With c = 200, b = 100 and f = 191 it gives 200 - 19100 / 255 = 200 - 74
                        // = 126.
                        const int value = c + ((b - c) * f) / 255;
                        blended |= static_cast<UINT>(value & 0xFF) << shift;
                    }
                    colour = blended;
                }
                _ESelectStatus toggle = SelectStatus_Off, select = SelectStatus_Off;
                char found = 0;
                // Pictures have their own status calls on the colour information, addressed by
                // package alone. The screenStatus helper needs a screen number and cannot be used
                // for them.
                ThrowIfFailed(colorInfo->GetToggleStatusForPicture(p, &toggle, &found), colorInfo);
                ThrowIfFailed(colorInfo->GetSelectedStatusForPicture(p, &select, &found), colorInfo);
                AddEyeDropperEntry(entries, p, position, ModelType_Picture, 0, colour, toggle == SelectStatus_On,
                                        select == SelectStatus_On);
            }
            continue;
        }
        // The highest screen number stands for the blotch, wherever it comes in the sequence. It
        // gets an entry without a measured value, and only if the colourway has a blotch.
        if (screen == count - 1) {
            if (blotch)
                AddEyeDropperEntry(entries, 0, designdoc::kBlotchModel, ModelType_Screen, screen, 0, true, false);
            continue;
        }
        short model = -1;
        ThrowIfFailed(view.screenInfo->GetImageModelPosition(screen, 0, &model), view.screenInfo);
        UINT colour = 0;
        // A screen without a model in package 0 still gets its entry, with value 0 and the
        // position -1 stored as 0xFFFF. In the further packages such a screen is left out instead.
        if (model >= 0) {
            CComPtr<IImageModel> image;
            IImageModelContainer* container = view.Container(0);
            ThrowIfFailed(container->GetImageModel(&image, static_cast<USHORT>(model)), container);
            if (image)
                colour = ValueAt(image, rx, ry);
        }
        bool state = false, selected = false;
        screenStatus(screen, 0, &state, &selected);
        AddEyeDropperEntry(entries, 0, static_cast<USHORT>(model), ModelType_Screen, screen, colour, state, selected);

        USHORT shades = 0;
        for (USHORT p = 1; p < m_usNrOfPackages; ++p) {
            short secondary = -1;
            ThrowIfFailed(view.screenInfo->GetImageModelPosition(screen, p, &secondary), view.screenInfo);
            if (secondary < 0)
                continue;
            // The number of shades is the same for all packages, so it is asked for only when the
            // first further package contains the screen. Zero serves as the mark for not read yet.
            if (shades == 0)
                ThrowIfFailed(view.screenInfo->GetNrOfShades(screen, &shades), view.screenInfo);
            // A package without an alpha mask shows its screens fully.
            UINT a = alphaModels[p] ? alphaAt(p) : 255;
            // A screen with two shades is either on or off, so any alpha above zero counts as full
            // and cannot thin its value.
            if (shades == 2 && a != 0)
                a = 255;
            UINT value = 0;
            CComPtr<IImageModel> image;
            IImageModelContainer* container = view.Container(p);
            ThrowIfFailed(container->GetImageModel(&image, static_cast<USHORT>(secondary)), container);
            if (image && a != 0) {
                USHORT opacity = 0;
                ThrowIfFailed(image->GetModelOpacity(&opacity), image);
                // Opacity runs to 100 and alpha to 255, so 25500 is their full product and leaves
                // the value unchanged. Opacity 50, alpha 128 and value 200 give 1280000 / 25500 =
                // 50. With alpha 0 the pixel is not read and the value stays 0.
                value = static_cast<UINT>(opacity) * a * ValueAt(image, rx, ry) / 25500u;
            }
            screenStatus(screen, p, &state, &selected);
            AddEyeDropperEntry(entries, p, static_cast<USHORT>(secondary), ModelType_Screen, screen, value, state, selected);
        }
    }
    // List and count are replaced together, after the last call that can raise because of the
    // design.
    m_eyeDropper = std::move(entries);
    m_inEyeDropperLength = static_cast<int32_t>(m_eyeDropper.size());
}

// Switches protection or marks of the current package's screens, for the shades found at one point
// or under the paint cursor. Each toggled screen goes through the same steps: collect its pixels,
// scale them to shades, change a working copy of its flags and write that back. The observers are
// told at the end, once all screens are written. An error midway leaves the screens already
// written as they are and sends no notification.
void CPattern::SetMultipleProtectionOrMark(int x, int y, bool collectingCursor, bool wholeScreen, bool protect)
{
    int rx = 0, ry = 0;
    PlaceInRepeat(x, y, &rx, &ry);
    IColorInfo* colorInfo = RequireColorInfo();
    designdoc::DesignView view(colorInfo, m_pHeader, 0xFFFF);
    const USHORT package = m_usCurrentPackage;
    IImageModelContainer* container = view.Container(package);
    short alphaIndex = -1;
    CComPtr<IImageModel> alphaModel = view.AlphaModel(package, &alphaIndex);

    CursorBuffer cursor;
    CComPtr<IRepeater> repeater;
    if (collectingCursor) {
        CComPtr<IPaintCursorMgr> manager;
        DllGetPaintCursorMgr(&manager);
        if (!manager)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailed(manager->GetCursorArea(PixmapType_L08Expanded, &cursor.area), manager);
        if (!cursor.area)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailed(cursor.area->GetWidthPixel(&cursor.width), cursor.area);
        ThrowIfFailed(cursor.area->GetHeightPixel(&cursor.height), cursor.area);
        ThrowIfFailed(cursor.area->GetRawBufferPointer(&cursor.buffer), cursor.area);
        // An area without pixels may come without a buffer; a null pointer is an error only if
        // there is something to read.
        if (!cursor.buffer && cursor.width * cursor.height != 0)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    }
    const int w = static_cast<int>(cursor.width), h = static_cast<int>(cursor.height);

    USHORT screens = 0;
    ThrowIfFailed(colorInfo->GetNumberOfScreens(0, &screens), colorInfo);
    bool nothingFound = true;
    std::vector<USHORT> changed;
    IScreenInfo* info = view.screenInfo;

    // Copies a w x h block of a model from the unplaced cursor corner.
    auto copyBlock = [&](USHORT model, std::vector<BYTE>& block) {
        // The block starts as zeros, and an empty cursor ends here without asking for a repeater.
        // The corner is computed from the original x and y, so a cursor that crosses the repeat's
        // edge is left to the repeater. With w = 5 it begins at x - 2.
        block.assign(static_cast<size_t>(w) * h, 0);
        if (block.empty())
            return;
        // The repeater is fetched for the first block and shared by all later ones, so a
        // single-point call never needs it.
        if (!repeater) {
            ThrowIfFailed(GetRepeater(&repeater), Observed());
            if (!repeater)
                throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        }
        ThrowIfFailed(repeater->CopyBlockToBuffer(package, model, x - w / 2, y - h / 2, block.data(), w, h, 0, 0, w, h,
                                                  1.0, 1.0, BufferMode_HorizLines_OrgLT),
                      repeater);
    };

    // Screen 0 is left out because the background is handled separately after the loop. Screens
    // without a model in the package and screens that are toggled off are passed over and keep
    // their flags.
    for (USHORT s = 1; s < screens; ++s) {
        short model = -1;
        ThrowIfFailed(info->GetImageModelPosition(s, package, &model), info);
        if (model < 0)
            continue;
        _ESelectStatus toggle = SelectStatus_Off;
        char found = 0;
        ThrowIfFailed(view.colorwayColor->GetToggleStatusForScreen(s, package, &toggle, &found), view.colorwayColor);
        if (toggle != SelectStatus_On)
            continue;

        std::vector<BYTE> values, alphas;
        if (!collectingCursor) {
            CComPtr<IImageModel> image;
            ThrowIfFailed(container->GetImageModel(&image, static_cast<USHORT>(model)), container);
            if (!image)
                continue;
            values.push_back(static_cast<BYTE>(ValueAt(image, rx, ry) & 0xFF));
            if (alphaModel)
                alphas.push_back(static_cast<BYTE>(ValueAt(alphaModel, rx, ry) & 0xFF));
        } else {
            copyBlock(static_cast<USHORT>(model), values);
            // Pixels outside the cursor's shape are set to 0, the value for no shade. The alpha
            // block needs no such mask, since a pixel with value 0 is skipped whatever its alpha.
            for (size_t i = 0; i < values.size(); ++i)
                if (cursor.buffer[i] == 0)
                    values[i] = 0;
            if (alphaModel)
                copyBlock(static_cast<USHORT>(alphaIndex), alphas);
        }
        USHORT opacity = 0;
        // Opacity only enters the calculation together with an alpha mask, so it is not read for a
        // package without one.
        if (alphaModel) {
            CComPtr<IImageModel> image;
            ThrowIfFailed(container->GetImageModel(&image, static_cast<USHORT>(model)), container);
            if (image)
                ThrowIfFailed(image->GetModelOpacity(&opacity), image);
        }

        int size = 0;
        designdoc::TaskMemPtr<char> table;
        char shown = 0;
        if (protect) {
            ThrowIfFailed(info->GetProtect(s, FALSE, &size, table.Out()), info);
            ThrowIfFailed(info->GetShowProtect(s, &shown), info);
        } else {
            ThrowIfFailed(info->GetMark(s, FALSE, &size, table.Out()), info);
            ThrowIfFailed(info->GetShowMark(s, &shown), info);
        }
        size = std::max(size, 0);
        // The stored flags count only while their display is switched on. If it is off, the work
        // starts from all zeros, so a hit turns on just the shade found and does not bring back
        // older hidden flags.
        std::vector<char> working(static_cast<size_t>(size), 0);
        if (shown && table)
            std::memcpy(working.data(), table.get(), working.size());
        // Used only for a cursor without the whole-screen option: it notes which shades were hit,
        // however many pixels show them.
        std::vector<char> collected(collectingCursor && !wholeScreen ? working.size() : 0, 0);
        bool joined = false;

        for (size_t i = 0; i < values.size(); ++i) {
            unsigned v = values[i];
            const unsigned a = alphaModel ? alphas[i] : 255;
            // This looks at the value before scaling. A faint pixel that scales down to 0 changes
            // no shade, but it still counts as found and keeps the background from being switched
            // below.
            if (v != 0 && (!alphaModel || a != 0))
                nothingFound = false;
            // A screen with one shade beside the transparent one may store full as 255; it is
            // mapped to shade 1, the only one its table has.
            if (size == 1 && v == 255)
                v = 1;
            if (alphaModel) {
                // Scales the value to the shade that is really shown: alpha 128, opacity 50 and
                // value 200 give shade 50. With a single shade the division would round 1 down to
                // 0, so there alpha only decides between shown and not shown.
                if (size != 1)
                    v = a * opacity * v / 25500u;
                else if (a == 0)
                    v = 0;
            }
            // The table leaves out shade 0, so shade v is at index v - 1 and the valid values are
            // 1 to size. This check also keeps the code below from touching an empty table.
            if (v == 0 || v > static_cast<unsigned>(size))
                continue;
            if (!joined) {
                changed.push_back(s);
                joined = true;
            }
            // The first shade decides for the whole screen: if it is off, all go on, otherwise all
            // go off. One hit is enough, and going on would switch the screen back at the next
            // pixel.
            if (wholeScreen) {
                const char set = working[0] == 0 ? 1 : 0;
                std::fill(working.begin(), working.end(), set);
                break;
            }
            if (!collectingCursor)
                working[v - 1] = working[v - 1] ? 0 : 1;
            else
                collected[v - 1] = 1;
        }
        // Each shade that was hit is switched once. Switching per pixel would cancel itself out
        // whenever a shade covers an even number of pixels.
        if (collectingCursor && !wholeScreen)
            for (size_t i = 0; i < collected.size(); ++i)
                if (collected[i])
                    working[i] = working[i] ? 0 : 1;
        if (!joined)
            continue;
        // The display is on exactly when at least one flag is left, so removing the last protected
        // or marked shade also switches it off.
        const char any = std::any_of(working.begin(), working.end(), [](char c) { return c != 0; }) ? 1 : 0;
        if (protect) {
            ThrowIfFailed(info->SetShowProtect(s, any), info);
            ThrowIfFailed(info->SetProtect(s, FALSE, size, working.data()), info);
        } else {
            ThrowIfFailed(info->SetShowMark(s, any, FALSE), info);
            ThrowIfFailed(info->SetMark(s, FALSE, size, working.data(), FALSE), info);
        }
    }

    // A hit on no toggled screen means the background was meant. Its display flag is simply
    // reversed, without a table, and screen 0 joins the screens reported below.
    if (nothingFound) {
        changed.push_back(0);
        char shown = 0;
        if (protect) {
            ThrowIfFailed(info->GetShowProtect(0, &shown), info);
            ThrowIfFailed(info->SetShowProtect(0, shown ? 0 : 1), info);
        } else {
            ThrowIfFailed(info->GetShowMark(0, &shown), info);
            ThrowIfFailed(info->SetShowMark(0, shown ? 0 : 1, FALSE), info);
        }
    }

    // Observers hear of the coming change before the modified flag is set, then get two events for
    // each changed screen, the area event first. The overlay data is updated last, when all flags
    // have their final values.
    Inform(ObserverEvent_BeforeDocChanged);
    ThrowIfFailed(SetModifiedFlag(TRUE), Observed());
    for (USHORT screen : changed) {
        Inform(protect ? ObserverEvent_ProtectAreaChanged : ObserverEvent_MarkAreaChanged, &screen, sizeof screen);
        Inform(protect ? ObserverEvent_ProtectChanged : ObserverEvent_MarkChanged, &screen, sizeof screen);
    }
    ThrowIfFailed(UpdateStructForOverlayCalc(TRUE), Observed());
}

// ---- IPattern: the eye dropper --------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::SwitchEyeDropper(_EEyeDropperMode u_eMode)
{
    // The new mode is stored before it is announced, so an observer that asks the pattern in
    // return already sees it.
    m_eEyeDropperMode = u_eMode;
    int32_t mode = m_eEyeDropperMode;
    return InformObservers(ObserverEvent_EyeDropperChanged, &mode, sizeof mode);
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperPosition(int u_uiX, int u_uiY, char u_boUpdate)
{
    // The list is built even when no update is wanted. A failure, or u_boUpdate being 0, ends the
    // call without an event and leaves the mode as it is.
    HRESULT hr = OVERLAY_BODY({ BuildEyeDropperList(u_uiX, u_uiY); });
    if (FAILED(hr) || !u_boUpdate)
        return hr;
    // The first event still carries the active mode, so observers can tell which pick the colour
    // belongs to. Only then is the mode reset to None and announced. The first event's result is
    // dropped; the second one's is returned.
    int32_t mode = m_eEyeDropperMode;
    InformObservers(ObserverEvent_EyeDropperColorChanged, &mode, sizeof mode);
    m_eEyeDropperMode = EyeDropperMode_None;
    mode = m_eEyeDropperMode;
    return InformObservers(ObserverEvent_EyeDropperChanged, &mode, sizeof mode);
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperColor(UINT u_Color, UINT u_DarkestColor, UINT u_LightestColor)
{
    // All three colours are stored before the first event, so observers can read them at once. As
    // after a position pick, the eye dropper then goes back to None.
    m_uiEyeDropperColor = u_Color;
    m_uiEyeDropperDarkest = u_DarkestColor;
    m_uiEyeDropperLightest = u_LightestColor;
    int32_t mode = m_eEyeDropperMode;
    InformObservers(ObserverEvent_EyeDropperColorChanged, &mode, sizeof mode);
    m_eEyeDropperMode = EyeDropperMode_None;
    mode = m_eEyeDropperMode;
    return InformObservers(ObserverEvent_EyeDropperChanged, &mode, sizeof mode);
}

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperColor(UINT* u_puiColor, UINT* u_puiDarkestColor,
                                                       UINT* u_puiLightestColor)
{
    // Each output is optional: a null pointer is skipped and the call still succeeds.
    if (u_puiColor)
        *u_puiColor = m_uiEyeDropperColor;
    if (u_puiDarkestColor)
        *u_puiDarkestColor = m_uiEyeDropperDarkest;
    if (u_puiLightestColor)
        *u_puiLightestColor = m_uiEyeDropperLightest;
    return S_OK;
}

namespace {

// A caller's copy of the eye-dropper list (null for none).
_structEyeDropper* CopyEyeDropper(const std::vector<_structEyeDropper>& list)
{
    if (list.empty())
        return nullptr;
    // The memory comes from the COM task allocator, so the receiver can free it with
    // CoTaskMemFree. The records are plain data and can be copied as one block.
    auto* copy = static_cast<_structEyeDropper*>(::CoTaskMemAlloc(sizeof(_structEyeDropper) * list.size()));
    if (!copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
    std::memcpy(copy, list.data(), sizeof(_structEyeDropper) * list.size());
    return copy;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperStructure(int* u_pinLength, _structEyeDropper** u_ppstructEyeDropper)
{
    // An empty list is answered with the same null-pointer error as a missing argument, and the
    // outputs are not written. The copy is made before the length is set, so a failed allocation
    // leaves both outputs alone.
    return OVERLAY_BODY({
        if (!u_pinLength || !u_ppstructEyeDropper || m_eyeDropper.empty() || m_inEyeDropperLength == 0)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_ppstructEyeDropper = CopyEyeDropper(m_eyeDropper);
        *u_pinLength = m_inEyeDropperLength;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperStructureAtPosition(int u_uiX, int u_uiY, int* u_pinLength,
                                                                     _structEyeDropper** u_ppstructEyeDropper)
{
    // The list built here replaces the stored one, so a later GetEyeDropperStructure returns this
    // position's values. Observers are not told and the mode stays as it is.
    return OVERLAY_BODY({
        if (!u_pinLength || !u_ppstructEyeDropper)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        BuildEyeDropperList(u_uiX, u_uiY);
        *u_ppstructEyeDropper = CopyEyeDropper(m_eyeDropper);
        *u_pinLength = m_inEyeDropperLength;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperStructure(int u_inLength, _structEyeDropper* u_pstructEyeDropper)
{
    // Length 0 is allowed even with a null pointer and empties the list. Both checks come before
    // the assignment, so rejected input leaves the old list in place and sends no event.
    HRESULT hr = OVERLAY_BODY({
        if (u_inLength < 0)
            throw new COmbraException(OMBRA_E_INVALIDVALUE, kSource, __LINE__);
        if (u_inLength > 0 && !u_pstructEyeDropper)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        m_eyeDropper.assign(u_pstructEyeDropper, u_pstructEyeDropper + u_inLength);
        m_inEyeDropperLength = u_inLength;
    });
    if (FAILED(hr))
        return hr;
    int32_t mode = m_eEyeDropperMode;
    return InformObservers(ObserverEvent_EyeDropperSelectionChanged, &mode, sizeof mode);
}

HRESULT STDMETHODCALLTYPE CPattern::SetMultipleProtection(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                                          char u_boWholeScreen)
{
    // Protection and marks share one procedure; the last argument chooses between them, true for
    // protection and false for marks.
    return OVERLAY_BODY({ SetMultipleProtectionOrMark(u_uiX, u_uiY, u_boCollectingCursor, u_boWholeScreen, true); });
}

HRESULT STDMETHODCALLTYPE CPattern::SetMultipleMark(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                                    char u_boWholeScreen)
{
    return OVERLAY_BODY({ SetMultipleProtectionOrMark(u_uiX, u_uiY, u_boCollectingCursor, u_boWholeScreen, false); });
}

#undef OVERLAY_BODY
