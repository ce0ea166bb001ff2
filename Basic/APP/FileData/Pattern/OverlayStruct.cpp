// The overlay calculation structure: the flat list of layers of one colourway in print order
// (background, pictures, screen groups, blotch, quick mask, alpha masks) that the renderer
// walks, and the mark tables of its marked screens.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/OverlaySupport.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/TaskMem.h"

namespace {

// Appends a layer, written in place: a record built elsewhere and copied in would be read back
// as a whole right after its 16-bit fields were written, which stalls the store.
void PushLayer(std::vector<_structOverlayCalc>& list, USHORT package, USHORT model, IBaseColor* colour,
               unsigned pixmap, USHORT screen, unsigned shades, unsigned opacity, USHORT repeat)
{
    // The reference is good only until the list next grows, so the fields are filled at once and
    // it is not kept. The mark pointer is not set here; AttachMarkTables assigns it.
    _structOverlayCalc& layer = list.emplace_back();
    layer.usPackageNr = package;
    layer.usModelPos = model;
    layer.pIBaseColor = colour;
    layer.ePixmapType = static_cast<_EPixmapType>(pixmap);
    layer.usScreenNr = screen;
    layer.eHalftoneMode = static_cast<_EHalftoneMode>(shades);
    layer.usModelOpacity = static_cast<USHORT>(opacity);
    layer.usRepeat = repeat;
    // -1 means no alpha mask; LinkAlphaMaskLayers later replaces it with a record index where the
    // package has one.
    layer.shAlphaMask = -1;
}

// The opacity of a model in per cent as a byte value.
unsigned ScaledOpacity(unsigned percent)
{
    // Integer division rounds down: 100 gives 255, 50 gives 12750 / 100 = 127, and 0 stays 0.
    return percent * 255 / 100;
}

}  // namespace

// The walk reads every sub-object through the pattern's own members; each package's model
// properties are read once per walk.
void CPattern::CollectOverlayLayers(USHORT colorway, bool all, OverlayLayers& out)
{
    // Starting from an empty result keeps records and counts of an earlier walk from mixing with
    // this one; the counts later serve as index boundaries.
    out = OverlayLayers{};
    IColorInfo* colorInfo = RequireColorInfo();
    designdoc::DesignView view(colorInfo, m_pHeader, colorway);

    USHORT count = 0;
    designdoc::TaskMemPtr<USHORT> sequence;
    ThrowIfFailed(view.colorwayHeader->GetSequence(0, &count, sequence.Out(), TRUE), view.colorwayHeader);
    char blotch = 0;
    ThrowIfFailed(view.colorwayHeader->GetBlotch(&blotch), view.colorwayHeader);

    // A colour of the colourway, held by the result (one reference, whatever the number of
    // layers that name it).
    auto colourOf = [&](USHORT screen) {
        CComPtr<IBaseColor> colour;
        ThrowIfFailed(view.colorwayColor->GetColor(screen, &colour), view.colorwayColor);
        // The raw pointer stays valid after the move and when the vector grows, because only the
        // smart pointer changes place. It lives as long as the colours list, so records and
        // colours must be kept together.
        IBaseColor* held = colour;
        out.colours.push_back(std::move(colour));
        return held;
    };
    // The colour and the shade count of the screen being walked, fetched once for its layers.
    struct ScreenFacts {
        // 0xFFFF stands for nothing fetched yet, so the first request always loads the facts.
        USHORT screen = 0xFFFF;
        IBaseColor* colour = nullptr;
        USHORT shades = 0;
    } facts;
    auto factsOf = [&](USHORT screen) -> const ScreenFacts& {
        if (facts.screen != screen) {
            facts.colour = colourOf(screen);
            ThrowIfFailed(view.screenInfo->GetNrOfShades(screen, &facts.shades), view.screenInfo);
            facts.screen = screen;
        }
        return facts;
    };
    // Both add helpers raise the entire count with each record, which keeps it equal to the length
    // of the list.
    auto add = [&](const _structOverlayCalc& layer) {
        out.records.push_back(layer);
        ++out.entire;
    };
    auto addLayer = [&](USHORT package, USHORT model, IBaseColor* colour, unsigned pixmap, USHORT screen,
                        unsigned shades, unsigned opacity, USHORT repeat) {
        PushLayer(out.records, package, model, colour, pixmap, screen, shades, opacity, repeat);
        ++out.entire;
    };
    auto toggledOn = [&](USHORT screen, USHORT package) {
        _ESelectStatus status = SelectStatus_Off;
        char found = 0;
        ThrowIfFailed(view.colorwayColor->GetToggleStatusForScreen(screen, package, &status, &found),
                      view.colorwayColor);
        return status == SelectStatus_On;
    };

    // The layers of a screen in the packages after package 0, in display order.
    auto addSecondaryScreenEntries = [&](USHORT screen, std::vector<_structOverlayCalc>& side) {
        // The caller's buffer is reused from screen to screen, so layers of the previous screen
        // must go first.
        side.clear();
        for (USHORT position = 1; position < m_usNrOfPackages; ++position) {
            USHORT package = view.PackageAt(position);
            short model = -1;
            ThrowIfFailed(view.screenInfo->GetImageModelPosition(screen, package, &model), view.screenInfo);
            // The all-layers walk bypasses the toggle here, but not the loaded and opacity tests
            // below.
            if (model < 0 || !(all || toggledOn(screen, package)))
                continue;
            const _ModelProperties* props = view.Properties(package, model);
            if (!props || !props->boLoaded || props->usOpacity == 0)
                continue;
            const ScreenFacts& f = factsOf(screen);
            // Repeat 0 marks a layer that follows another of the same screen. The caller raises it
            // on the first one when the screen has no shown layer of its own in package 0.
            PushLayer(side, package, static_cast<USHORT>(model), f.colour, props->usPixmapType, screen, f.shades,
                                 ScaledOpacity(props->usOpacity), 0);
        }
        return static_cast<int>(side.size());
    };

    // Runs straight after the background is added, so the pictures take record indexes 1 to the
    // picture count. AttachMarkTables skips exactly that range.
    auto addPictureEntries = [&] {
        for (USHORT position = 0; position < m_usNrOfPackages; ++position) {
            USHORT package = view.PackageAt(position);
            const designdoc::PackageProperties& props = view.AllProperties(package);
            for (USHORT model = 0; model < props.count; ++model) {
                const _ModelProperties& p = props.records.get()[model];
                if (p.usModelType != ModelType_Picture)
                    continue;
                _ESelectStatus status = SelectStatus_Off;
                char found = 0;
                ThrowIfFailed(colorInfo->GetToggleStatusForPicture(package, &status, &found), colorInfo);
                // A picture without a toggle entry is left out even in the all-layers walk; the
                // flag only overrides a status other than on.
                if (!found || !(all || status == SelectStatus_On))
                    continue;
                if (!p.boLoaded || p.boTemporary || p.usOpacity == 0)
                    continue;
                addLayer(package, model, nullptr, p.usPixmapType, 0, 0, ScaledOpacity(p.usOpacity), 1);
                ++out.pictures;
            }
        }
    };

    // Room for one layer per screen and package, plus some extra: 6 screens and 3 packages reserve
    // 18 + 3 + 2 = 23. This only saves reallocations; the list may still grow beyond it.
    out.records.reserve(static_cast<size_t>(count) * m_usNrOfPackages + m_usNrOfPackages + 2);
    out.colours.reserve(count);
    std::vector<_structOverlayCalc> side;
    side.reserve(m_usNrOfPackages);
    for (USHORT i = 0; i < count; ++i) {
        const USHORT screen = sequence.get()[i];
        // The first place in the sequence is treated as the background whatever number it holds; a
        // number other than 0 is only logged.
        if (i == 0) {
            if (screen != 0)
                DllLogMsg(0x1000, __FILE__, __LINE__,
                          "Warning: Wrong print sequence, the backgroung isn't the first screen !");
            addLayer(0, designdoc::kBackgroundModel, colourOf(0), PixmapType_None, screen, 2, 0xFF, 1);
            ++out.screens;
            // In the normal walk a blend opacity of 10 drops the pictures and 0 drops the screens;
            // values between keep both. With 0 the loop ends after the background and pictures,
            // but the mask steps below still run.
            if (all || m_usBlendOpacity != 10)
                addPictureEntries();
            if (!all && m_usBlendOpacity == 0)
                break;
            continue;
        }
        // The blotch is recognised by its number, not by its place in the sequence: with 8 entries
        // it is screen 7. Without a blotch that number yields no layer.
        if (screen == count - 1) {
            if (blotch) {
                addLayer(0, designdoc::kBlotchModel, colourOf(screen), PixmapType_None, screen, 2, 0xFF, 1);
                ++out.screens;
            }
            continue;
        }
        short model = -1;
        ThrowIfFailed(view.screenInfo->GetImageModelPosition(screen, 0, &model), view.screenInfo);
        const bool on = toggledOn(screen, 0);
        // The other packages' layers are gathered before the own layer is added, because its
        // repeat value needs their number.
        const int k = addSecondaryScreenEntries(screen, side);
        const _ModelProperties* own = model >= 0 ? view.Properties(0, model) : nullptr;
        // A screen without a model in package 0 still has its own layer here (under protection
        // display, or in the all-layers walk); it shows nothing: pixmap type 0, opacity 0.
        auto addOwnLayer = [&](USHORT repeat) {
            const ScreenFacts& f = factsOf(screen);
            addLayer(0, static_cast<USHORT>(model), f.colour, own ? own->usPixmapType : 0, screen, f.shades,
                         own ? ScaledOpacity(own->usOpacity) : 0, repeat);
        };
        // The own layer needs the toggle on and a loaded model with some opacity. If one of these
        // is missing, the other packages' layers can still appear through the path below.
        const bool shown = on && own && own->boLoaded && own->usOpacity != 0;
        if (all || shown) {
            // The repeat value of the leading layer is the length of the screen's run. With two
            // layers from other packages the run reads 3, 0, 0.
            addOwnLayer(static_cast<USHORT>(k + 1));
            ++out.screens;
            for (const _structOverlayCalc& layer : side) {
                add(layer);
                ++out.screens;
            }
            continue;
        }
        bool protectionDisplay = false;
        if (!on && m_boProtectedScreens) {
            char show = 0;
            ThrowIfFailed(view.screenInfo->GetShowProtect(0, &show), view.screenInfo);
            // The flag of screen 0 applies to every screen; the screen's own flag is asked only
            // when that one is off.
            if (!show)
                ThrowIfFailed(view.screenInfo->GetShowProtect(screen, &show), view.screenInfo);
            protectionDisplay = show != 0;
        }
        for (size_t j = 0; j < side.size(); ++j) {
            add(side[j]);
            // With no own layer in front, the first of these layers leads the run and takes its
            // length: two layers read 2, 0.
            if (j == 0)
                out.records.back().usRepeat = static_cast<USHORT>(k);
            ++out.screens;
        }
        if (protectionDisplay) {
            // 0xFFFF sets the protection layer apart from ordinary run lengths. It comes after the
            // screen's other layers and, not being 0, is still considered by AttachMarkTables.
            addOwnLayer(0xFFFF);
            ++out.screens;
        }
    }

    // The quick mask of package 0.
    {
        CComPtr<IImageModel> quickMask;
        short model = -1;
        IImageModelContainer* container = view.Container(0);
        ThrowIfFailed(container->GetQuickMask(&quickMask, &model), container);
        const _ModelProperties* props = model >= 0 ? view.Properties(0, model) : nullptr;
        if (props) {
            short mask = -1;
            ThrowIfFailed(view.maskHeader->GetMaskNrFromPosition(static_cast<USHORT>(model), 0, &mask), view.maskHeader);
            // A negative number means that the model belongs to no mask, and then no layer is
            // added.
            if (mask >= 0) {
                _ESelectStatus status = SelectStatus_Off;
                if (!all)
                    ThrowIfFailed(view.maskInfo->GetToggleStatusForMask(static_cast<USHORT>(mask), &status),
                                  view.maskInfo);
                if (all || status == SelectStatus_On) {
                    // In mask layers the screen number field holds the mask number. The mask count
                    // raised here is what puts the start of the alpha masks behind this record.
                    addLayer(0, static_cast<USHORT>(model), nullptr, props->usPixmapType, static_cast<USHORT>(mask),
                              256, ScaledOpacity(props->usOpacity), 1);
                    ++out.masks;
                }
            }
        }
    }

    // The alpha masks of the packages that have layers (or of every package on request).
    USHORT ordinary = 0, alpha = 0;
    ThrowIfFailed(view.maskHeader->GetNrOfMasks(&ordinary, &alpha), view.maskHeader);
    // The packages that have a layer so far, marked once for all the masks.
    std::vector<bool> hasLayer;
    // The marks are complete before the first alpha mask is added, so one alpha layer can't cause
    // another to be taken.
    for (const _structOverlayCalc& layer : out.records) {
        // Grows just far enough for the package: number 3 in a list of one entry makes four, with
        // the gap left false.
        if (layer.usPackageNr >= hasLayer.size())
            hasLayer.resize(layer.usPackageNr + 1u, false);
        hasLayer[layer.usPackageNr] = true;
    }
    for (int mask = 0; mask < ordinary + alpha; ++mask) {
        short package = -1;
        ThrowIfFailed(view.maskInfo->GetPackageNrForAlphaMask(static_cast<USHORT>(mask), &package), view.maskInfo);
        if (package < 0)
            continue;
        // The setting takes the mask whatever its package holds; otherwise the size test must come
        // before the lookup, as a package without layers may lie beyond the end of the list.
        const bool taken = m_boAlphaMasksInOverlay || (static_cast<size_t>(package) < hasLayer.size() &&
                                                        hasLayer[static_cast<size_t>(package)]);
        if (!taken)
            continue;
        short model = -1;
        ThrowIfFailed(view.maskInfo->GetImageModelPosition(static_cast<USHORT>(mask), &model), view.maskInfo);
        const _ModelProperties* props = model >= 0 ? view.Properties(static_cast<USHORT>(package), model) : nullptr;
        // Unlike for screens and pictures, neither the loaded flag nor an opacity of 0 excludes
        // the layer.
        if (!props || props->boTemporary)
            continue;
        // Alpha masks count only towards the entire length, so they are the records behind
        // screens, pictures and masks. The mask number stored as screen number is what
        // LinkAlphaMaskLayers searches for.
        addLayer(static_cast<USHORT>(package), static_cast<USHORT>(model), nullptr, props->usPixmapType,
                  static_cast<USHORT>(mask), 0, ScaledOpacity(props->usOpacity), 1);
    }
}

// Stores in each screen and picture layer the record index of its package's alpha-mask layer, or
// -1. It relies on the order and counts left by CollectOverlayLayers: with 4 screens, 2 pictures,
// 1 mask and 9 records, layers 0 to 5 are linked and the alpha masks are 7 and 8.
void CPattern::LinkAlphaMaskLayers(OverlayLayers& layers)
{
    CComPtr<IMaskInfoHeader> maskHeader;
    IColorInfo* colorInfo = RequireColorInfo();
    ThrowIfFailed(colorInfo->GetMaskInfoHeader(&maskHeader), colorInfo);
    if (!maskHeader)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    const int count = static_cast<int>(layers.records.size());
    const int first = layers.screens + layers.pictures;
    const int alphaStart = first + layers.masks;
    // The alpha-mask layer of each package, looked up once (kUnknown: not yet).
    constexpr int kUnknown = -2;
    // Unknown is -2 because -1 is a valid answer: a package without an alpha-mask layer is
    // remembered too and not asked about again.
    std::vector<int> layerOfPackage;
    for (int j = 0; j < count; ++j) {
        _structOverlayCalc& layer = layers.records[j];
        layer.shAlphaMask = -1;
        if (j >= first)
            continue;
        if (layer.usPackageNr >= layerOfPackage.size())
            layerOfPackage.resize(layer.usPackageNr + 1u, kUnknown);
        int& found = layerOfPackage[layer.usPackageNr];
        if (found == kUnknown) {
            short mask = -1, index = -1;
            ThrowIfFailed(maskHeader->GetAlphaMaskNrForPackage(layer.usPackageNr, &mask), maskHeader);
            // The search starts behind the quick mask, since screen numbers and mask numbers share
            // one field and could match by chance. If several records match, the last one wins.
            for (int a = alphaStart; mask >= 0 && a < count; ++a)
                if (layers.records[a].usScreenNr == mask)
                    index = static_cast<short>(a);
            found = index;
        }
        layer.shAlphaMask = static_cast<short>(found);
    }
}

// Works on a local result and moves it into the members only after both steps succeed, so an
// exception leaves the previous structure intact. The links are indexes and survive the move. The
// records are replaced before the colours, so no stored record names a colour already released.
void CPattern::BuildOverlayStruct(USHORT u_usColorwayNr)
{
    OverlayLayers layers;
    CollectOverlayLayers(u_usColorwayNr, false, layers);
    LinkAlphaMaskLayers(layers);
    m_overlayStruct = std::move(layers.records);
    m_overlayColours = std::move(layers.colours);
    m_inEntireLength = layers.entire;
    m_inScreenLength = layers.screens;
    m_inPictureLength = layers.pictures;
    m_inMaskLength = layers.masks;
}

// Tables go to the screen and background layers of the first screens + pictures records; the
// picture layers (indexes 1 .. pictures of this array) are skipped. Each screen's marks are
// fetched once per call; every layer gets a table of its own.
void CPattern::AttachMarkTables(_structOverlayCalc* records, int count, int screens, int pictures)
{
    CComPtr<IScreenInfoHeader> screenHeader;
    IColorInfo* colorInfo = RequireColorInfo();
    ThrowIfFailed(colorInfo->GetScreenInfoHeader(&screenHeader), colorInfo);
    if (!screenHeader)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    CComPtr<IScreenInfo> screenInfo;
    ThrowIfFailed(screenHeader->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&screenInfo)), screenHeader);

    // The table a screen's layers get: none (empty), or its 256 bytes.
    std::map<short, std::vector<char>> tables;
    auto tableOf = [&](short screen) -> const std::vector<char>& {
        auto found = tables.find(screen);
        if (found != tables.end())
            return found->second;
        // The empty entry is made before the queries, so an unmarked screen is remembered as well.
        // References into a map stay valid when more screens are added.
        std::vector<char>& table = tables[screen];
        char marked = 0, shown = 0;
        ThrowIfFailed(screenInfo->IsScreenMarked(static_cast<USHORT>(screen), &marked), screenInfo);
        if (marked)
            ThrowIfFailed(screenInfo->GetShowMark(static_cast<USHORT>(screen), &shown), screenInfo);
        if (!marked || !shown)
            return table;
        int size = 0;
        designdoc::TaskMemPtr<char> fetched;
        ThrowIfFailed(screenInfo->GetMark(static_cast<USHORT>(screen), TRUE, &size, fetched.Out()), screenInfo);
        if (!fetched)
            return table;
        // 256 bytes are taken as they are, 4096 bytes mark every shade without being read, and 2
        // bytes set the ends. Any other size leaves the table empty, which means no table.
        if (size == 256) {
            table.assign(fetched.get(), fetched.get() + 256);
        } else if (size == 4096) {
            table.assign(256, 1);
        } else if (size == 2) {
            // Every byte is defined: the two marks at the ends, the shades between unmarked.
            table.assign(256, 0);
            // Bytes 1 and 0, for instance, give a table with 1 at index 0 and 0 everywhere else.
            table[0] = fetched.get()[0];
            table[255] = fetched.get()[1];
        }
        return table;
    };
    // The key needs the package too, because a model position is looked up within its package.
    std::map<std::pair<USHORT, USHORT>, short> screenOfModel;

    // The mask records behind the screens are left out, and the limit by count keeps the walk
    // inside a shorter array.
    const int end = std::min(count, screens + pictures);
    for (int k = 0; k < end; ++k) {
        if (k >= 1 && k <= pictures)
            continue;
        _structOverlayCalc& layer = records[k];
        // Skipping repeat 0 means that only the leading layer of a screen's run gets a table.
        if (layer.usModelPos == designdoc::kBlotchModel || layer.usRepeat == 0)
            continue;
        // The background keeps screen 0 without a lookup, since its model position is a marker
        // rather than a real position.
        short screen = 0;
        if (layer.usModelPos != designdoc::kBackgroundModel) {
            auto key = std::make_pair(layer.usPackageNr, layer.usModelPos);
            auto found = screenOfModel.find(key);
            if (found == screenOfModel.end()) {
                ThrowIfFailed(screenHeader->GetScreenNrFromPosition(layer.usModelPos, layer.usPackageNr, &screen),
                              screenHeader);
                screenOfModel[key] = screen;
            } else {
                screen = found->second;
            }
        }
        if (screen < 0)
            continue;
        const std::vector<char>& table = tableOf(screen);
        if (table.empty())
            continue;
        // A separate COM allocation per layer lets each table be released on its own with
        // CoTaskMemFree; the shared one ends with this call.
        auto* copy = static_cast<char*>(::CoTaskMemAlloc(256));
        if (!copy)
            throw new COmbraException(OMBRA_E_OUTOFMEMORY, kSource, __LINE__);
        std::memcpy(copy, table.data(), 256);
        layer.pboMarked = copy;
    }
}
