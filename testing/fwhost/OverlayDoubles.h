// Doubles of the design as the pattern's layer list, eye dropper and multiple protection or
// mark read it, each answering only what those call, from plain data the test sets:
//   OverlayModel      one image model: a value per pixel (width x height, row after row; a
//                     position is taken modulo the size) and an opacity in per cent;
//   OverlayPackage    one package: its models' properties and models, its quick mask and its
//                     picture position;
//   OverlayColorway   one colourway (IColorwayHeader, IColorwayColor): the print sequence of
//                     package 0, the blotch switch, one FakeBaseColor and XYZ per screen, the
//                     toggle and selected status per screen and package (on unless set);
//   OverlayDesign     the colour info with its screen info and mask info headers and the
//                     package header (IColorInfo, IScreenInfoHeader, IScreenInfo,
//                     IMaskInfoHeader, IMaskInfo, IImageModelContainerHeader): the colourways,
//                     the screens (shades, model per package, protection and mark tables and
//                     switches), the masks (package and model), the picture statuses, the
//                     packages in display order with their background flags. Destroy and
//                     FinalDestroy succeed doing nothing. Every setter call is logged in `log`.
//   FakePaintCursorArea, FakePaintCursorMgr  the paint cursor's shape (width x height bytes) and
//                     its manager (registered with DllSetPaintCursorMgr); the area counts its
//                     raw-buffer releases;
//   FakeRenderingObj  a view's rendering object that does nothing.
// All count as live test objects; apartment-threaded, used on the test's thread. Header-only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Defines/FinalDestroy.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/ServiceItf.h"
#include "testing/fwhost/LiveObjects.h"
#include "testing/fwhost/ScreenDoubles.h"
#include "OmbraServiceFakes.h"
#include "PatternFakes.h"
#include "platform/com/AtlCom.h"
#include "platform/com/TaskMem.h"

namespace overlaytest {

// A new CComObject starts with a reference count of zero, so the CComPtr takes the first reference
// and the returned pointer owns the double. Deleting or releasing it by hand would upset that
// count.
template <class T>
CComPtr<T> MakeDouble()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

// A copy of a list in task-allocator memory (null for an empty list).
template <class T>
T* TaskCopy(const std::vector<T>& list)
{
    // An empty list gets no block, so the receiver sees a null pointer beside a count of 0.
    // Otherwise the block belongs to the receiver, who frees it with CoTaskMemFree.
    if (list.empty())
        return nullptr;
    T* copy = static_cast<T*>(::CoTaskMemAlloc(sizeof(T) * list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        copy[i] = list[i];
    return copy;
}

// One image model with its pixels in values, row after row. The fields are public and must agree:
// values needs width * height entries and neither size may be 0, because At takes a remainder by
// both. A model made without Make has a size of 1 x 1 but no values yet, so fill them before
// reading a pixel.
class OverlayModel : public CComObjectRootEx<CComSingleThreadModel>, public IImageModelNotImpl {
public:
    BEGIN_COM_MAP(OverlayModel)
    COM_INTERFACE_ENTRY(IImageModel)
    END_COM_MAP()

    static CComPtr<OverlayModel> Make(int width, int height, unsigned value, unsigned short opacity = 100)
    {
        CComPtr<OverlayModel> model = MakeDouble<OverlayModel>();
        model->width = width;
        model->height = height;
        model->values.assign(static_cast<size_t>(width) * height, value);
        model->opacity = opacity;
        return model;
    }
    // Wraps the position in both directions: in a model 4 wide and 3 high, At(5, 4) is column 1 of
    // row 1, element 1 * 4 + 1 = 5. Pass no negative position, since % keeps the sign and the
    // index would miss the pixel meant.
    unsigned& At(int x, int y) { return values[static_cast<size_t>(y % height) * width + x % width]; }

    // Reads through At, so a position past the edge gives the wrapped pixel and S_OK, not an
    // error.
    HRESULT STDMETHODCALLTYPE GetColorFromPosition(unsigned int x, unsigned int y, unsigned int* value) override
    {
        if (!value)
            return E_POINTER;
        *value = At(static_cast<int>(x), static_cast<int>(y));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetModelOpacity(unsigned short* value) override
    {
        *value = opacity;
        return S_OK;
    }

    int width = 1, height = 1;
    std::vector<unsigned> values;
    unsigned short opacity = 100;
    virtual ~OverlayModel() = default;

private:
    // Ties the live count to this object's lifetime: a reference that is never released keeps the
    // count raised, which a test can detect at its end.
    FwLiveObject live_;
};

// properties and models run in parallel: entry i of one describes entry i of the other. Add keeps
// them in step, and a test that edits one list by hand must edit the other too. The property list
// goes out as a copy, the models as counted references.
class OverlayPackage : public CComObjectRootEx<CComSingleThreadModel>, public IImageModelContainerNotImpl {
public:
    BEGIN_COM_MAP(OverlayPackage)
    COM_INTERFACE_ENTRY(IImageModelContainer)
    END_COM_MAP()

    // Adds a loaded model; its index.
    USHORT Add(_EModelType type, _EPixmapType pixmap, CComPtr<OverlayModel> model, unsigned short opacity = 100)
    {
        _ModelProperties props{};
        // Taken before the push, so the first model gets position 0, and the number returned is
        // the index GetImageModel accepts.
        props.usModelPosition = static_cast<USHORT>(properties.size());
        props.usPixmapType = static_cast<USHORT>(pixmap);
        props.usModelType = static_cast<USHORT>(type);
        props.usOpacity = opacity;
        props.boLoaded = 1;
        properties.push_back(props);
        models.push_back(model);
        // A null model is allowed and leaves an entry with properties but no model. For a real
        // one, the opacity given here replaces the one set in OverlayModel::Make, so that
        // GetModelOpacity and the property list agree.
        if (model)
            model->opacity = opacity;
        return props.usModelPosition;
    }

    HRESULT STDMETHODCALLTYPE GetModelsProperties(USHORT* count, _ModelProperties** list) override
    {
        // Lets a test check how often the list is fetched, for example that a caller reads it once
        // and keeps it.
        ++propertyReads;
        *count = static_cast<USHORT>(properties.size());
        *list = TaskCopy(properties);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImageModel(IImageModel** model, USHORT index) override
    {
        *model = nullptr;
        // An index past the end is an error with a null model, while an entry added without a
        // model gives null with S_OK. Callers have to tell the two apart by the result.
        if (index >= models.size())
            return E_INVALIDARG;
        *model = models[index];
        // The assignment from the CComPtr copies only the plain pointer, so the caller's reference
        // is added here.
        if (*model)
            (*model)->AddRef();
        return S_OK;
    }
    // The index is written in either case, and a caller that wants nothing else may pass a null
    // model. quickMask must be negative for no quick mask or a valid index into models, since it
    // is used as a subscript directly.
    HRESULT STDMETHODCALLTYPE GetQuickMask(IImageModel** model, short* index) override
    {
        *index = quickMask;
        if (model) {
            *model = nullptr;
            if (quickMask >= 0 && models[quickMask]) {
                *model = models[quickMask];
                (*model)->AddRef();
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPicturePosition(USHORT* position) override
    {
        *position = picture;
        return S_OK;
    }

    std::vector<_ModelProperties> properties;
    std::vector<CComPtr<OverlayModel>> models;
    short quickMask = -1;
    USHORT picture = 0xFFFF;
    int propertyReads = 0;
    virtual ~OverlayPackage() = default;

private:
    FwLiveObject live_;
};

// One colourway behind two interfaces, so a caller holding the header reaches the colours with
// QueryInterface. A screen number is an index into colours, whose last entry is the blotch;
// sequence holds screen numbers in printing order. The two status maps are sparse, and a pair of
// screen and package without an entry gets a default.
class OverlayColorway : public CComObjectRootEx<CComSingleThreadModel>, public IColorwayHeaderNotImpl,
                        public IColorwayColorNotImpl {
public:
    BEGIN_COM_MAP(OverlayColorway)
    COM_INTERFACE_ENTRY(IColorwayHeader)
    COM_INTERFACE_ENTRY(IColorwayColor)
    END_COM_MAP()

    // A colourway of `screens` screens (the last is the blotch), printed in order.
    static CComPtr<OverlayColorway> Make(USHORT screens, bool blotchOn)
    {
        CComPtr<OverlayColorway> made = MakeDouble<OverlayColorway>();
        made->blotch = blotchOn;
        for (USHORT s = 0; s < screens; ++s) {
            made->sequence.push_back(s);
            // The values grow with the screen number so that screens can be told apart. Screen 2
            // is made from 20, 40 and 60 and gets trc 0x00102032 and property 2; the property
            // repeats after three screens, so screen 3 has property 0 again.
            CComPtr<FakeBaseColor> colour = FakeBaseColor::Make(10.0f * s, 20.0f * s, 30.0f * s);
            colour->trc = 0x00102030u + s;
            colour->property = static_cast<_EBaseColorProperties>(s % 3);
            made->colours.push_back(colour);
        }
        return made;
    }

    // Both package and withBlotch are ignored: each package gets the same list, and after Make it
    // contains the blotch even when the blotch is switched off.
    HRESULT STDMETHODCALLTYPE GetSequence(USHORT package, USHORT* count, USHORT** list, char withBlotch) override
    {
        (void)package;
        (void)withBlotch;
        *count = static_cast<USHORT>(sequence.size());
        *list = TaskCopy(sequence);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBlotch(char* on) override
    {
        *on = blotch ? 1 : 0;
        return S_OK;
    }
    // With three colours the count is 3 when the blotch is on and 2 when it is off. colours must
    // not be empty while it is off, as 0 - 1 would be reported as 65535.
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* count, char* on) override
    {
        *count = static_cast<USHORT>(blotch ? colours.size() : colours.size() - 1);
        *on = blotch ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColor(USHORT screen, IBaseColor** colour) override
    {
        // A refused screen leaves the output pointer as it was, so the caller must go by the
        // result.
        if (screen >= colours.size())
            return E_INVALIDARG;
        *colour = colours[screen];
        (*colour)->AddRef();
        return S_OK;
    }
    // Reads the xyz of the same object that GetColor hands out, so a test changes both through
    // colours[screen].
    HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT screen, float* x, float* y, float* z) override
    {
        if (screen >= colours.size())
            return E_INVALIDARG;
        *x = colours[screen]->xyz[0];
        *y = colours[screen]->xyz[1];
        *z = colours[screen]->xyz[2];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetToggleStatusForScreen(USHORT screen, USHORT package, _ESelectStatus* status,
                                                       char* found) override
    {
        // Uses find, not the subscript, so that a query adds no entry. A pair that is not in the
        // map counts as on, and found is 1 either way.
        auto it = toggles.find({screen, package});
        *status = it == toggles.end() ? SelectStatus_On : it->second;
        *found = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForScreen(USHORT screen, USHORT package, _ESelectStatus* status,
                                                         char* found) override
    {
        // Here a missing pair means off, unlike the toggle status above, so a test has to enter
        // each screen it wants selected.
        auto it = selected.find({screen, package});
        *status = it == selected.end() ? SelectStatus_Off : it->second;
        *found = 1;
        return S_OK;
    }

    std::vector<USHORT> sequence;
    bool blotch = false;
    std::vector<CComPtr<FakeBaseColor>> colours;
    std::map<std::pair<USHORT, USHORT>, _ESelectStatus> toggles;
    std::map<std::pair<USHORT, USHORT>, _ESelectStatus> selected;
    virtual ~OverlayColorway() = default;

private:
    FwLiveObject live_;
};

// One object plays the colour info, the screen and mask information and the package header, so
// references to its interfaces share one count and its getters for them query the object itself.
// The answers come from the public lists: a colourway, screen, mask or package number is an index
// into its list, so erasing or reordering entries renumbers them.
class OverlayDesign : public CComObjectRootEx<CComSingleThreadModel>, public IColorInfoNotImpl,
                      public IScreenInfoHeaderNotImpl, public IScreenInfoNotImpl, public IMaskInfoHeaderNotImpl,
                      public IMaskInfoNotImpl, public IImageModelContainerHeaderNotImpl, public IFinalDestroy {
public:
    // The getters for the headers and for IFinalDestroy look their interface up here, so an entry
    // taken out of this map makes its getter fail with E_NOINTERFACE.
    BEGIN_COM_MAP(OverlayDesign)
    COM_INTERFACE_ENTRY(IColorInfo)
    COM_INTERFACE_ENTRY(IScreenInfoHeader)
    COM_INTERFACE_ENTRY(IScreenInfo)
    COM_INTERFACE_ENTRY(IMaskInfoHeader)
    COM_INTERFACE_ENTRY(IMaskInfo)
    COM_INTERFACE_ENTRY(IImageModelContainerHeader)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    struct Screen {
        USHORT shades = 256;
        // A package without an entry has no model on this screen; GetImageModelPosition then
        // answers -1.
        std::map<USHORT, short> models;  // package -> model index
        bool showProtect = false, showMark = false, marked = false;
        // The lengths are not tied to shades: the getters report the length of the list itself, so
        // the test must size each table to match.
        std::vector<char> protect, mark;  // one byte per shade
        std::vector<char> transparencyMark;
    };
    // The sign of package sorts the masks: below 0 counts as ordinary, 0 or more as the alpha mask
    // of that package. Both kinds share one list and therefore one numbering.
    struct Mask {
        short package = -1;  // -1: an ordinary mask
        short model = -1;
        _ESelectStatus toggle = SelectStatus_On;
    };
    // These defaults apply once a package has an entry in pictures; a package without one is
    // reported as not found and off.
    struct Picture {
        _ESelectStatus toggle = SelectStatus_On, selected = SelectStatus_Off;
    };

    static CComPtr<OverlayDesign> Make() { return MakeDouble<OverlayDesign>(); }

    // Adds a package; its number (packages are shown in the order they are added).
    USHORT AddPackage()
    {
        // The three lists grow together because each package needs a position and a background
        // flag. A second package gets number 1 and position 1; a test may reorder positions
        // afterwards without changing package numbers.
        packages.push_back(MakeDouble<OverlayPackage>());
        positions.push_back(static_cast<USHORT>(packages.size() - 1));
        backgroundFlags.push_back(0);
        return static_cast<USHORT>(packages.size() - 1);
    }
    // A plain pointer without a reference of its own. colorways must hold an entry at current
    // before this is called.
    OverlayColorway* Current() { return colorways[current]; }

    // ---- IColorInfo
    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** out) override
    {
        // The query adds the caller's reference, so none is added here, unlike in the getters that
        // copy a pointer from a list.
        return _InternalQueryInterface(IID_IScreenInfoHeader, reinterpret_cast<void**>(out));
    }
    HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** out) override
    {
        return _InternalQueryInterface(IID_IMaskInfoHeader, reinterpret_cast<void**>(out));
    }
    HRESULT STDMETHODCALLTYPE GetColorwayHeader(USHORT colorway, IColorwayHeader** out) override
    {
        if (colorway >= colorways.size())
            return E_INVALIDARG;
        *out = colorways[colorway];
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* out) override
    {
        *out = current;
        return S_OK;
    }
    // The first argument is ignored and the length of screens is given. The colourways have their
    // own colour lists, so a test must give both the same number of screens.
    HRESULT STDMETHODCALLTYPE GetNumberOfScreens(USHORT, USHORT* out) override
    {
        *out = static_cast<USHORT>(screens.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetToggleStatusForPicture(USHORT package, _ESelectStatus* status, char* found) override
    {
        // found reports whether the package has an entry. Without one the status is off, although
        // a default Picture is toggled on.
        auto it = pictures.find(package);
        *found = it != pictures.end();
        *status = *found ? it->second.toggle : SelectStatus_Off;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForPicture(USHORT package, _ESelectStatus* status, char* found) override
    {
        auto it = pictures.find(package);
        *found = it != pictures.end();
        *status = *found ? it->second.selected : SelectStatus_Off;
        return S_OK;
    }
    // Destroy of the colour info and of the header alike.
    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override
    {
        return _InternalQueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(out));
    }
    // Releases and clears nothing, so the design still answers afterwards and goes with its last
    // reference.
    HRESULT STDMETHODCALLTYPE FinalDestroy() override { return S_OK; }

    // ---- IScreenInfoHeader, IScreenInfo
    HRESULT STDMETHODCALLTYPE GetScreenNrFromPosition(USHORT model, USHORT package, short* screen) override
    {
        *screen = -1;
        // Searches backwards from model to screen and stops at the first match, so the lowest
        // screen wins. If package 0 has model 4 on screen 0 and model 2 on screen 1, model 2 gives
        // 1 and model 7 gives -1, still with S_OK.
        for (size_t s = 0; s < screens.size() && *screen < 0; ++s) {
            auto it = screens[s].models.find(package);
            if (it != screens[s].models.end() && it->second == static_cast<short>(model))
                *screen = static_cast<short>(s);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT screen, USHORT package, short* model) override
    {
        // An unknown screen is an error, but a known screen without a model for the package is a
        // normal answer of -1.
        if (screen >= screens.size())
            return E_INVALIDARG;
        auto it = screens[screen].models.find(package);
        *model = it == screens[screen].models.end() ? -1 : it->second;
        return S_OK;
    }
    // This method and the switch and table methods below look the screen up with at, so a number
    // past the end throws std::out_of_range and does not come back as an HRESULT.
    HRESULT STDMETHODCALLTYPE GetNrOfShades(USHORT screen, USHORT* shades) override
    {
        *shades = screens.at(screen).shades;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetShowProtect(USHORT screen, char* on) override
    {
        *on = screens.at(screen).showProtect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowProtect(USHORT screen, char on) override
    {
        screens.at(screen).showProtect = on != 0;
        // Any nonzero switch is stored and logged as 1: screen 2 with the value 5 gives
        // "SetShowProtect 2 1". Tests that compare the log depend on this exact form and on the
        // order of the calls.
        log.push_back("SetShowProtect " + std::to_string(screen) + " " + std::to_string(on != 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetShowMark(USHORT screen, char* on) override
    {
        *on = screens.at(screen).showMark;
        return S_OK;
    }
    // The last argument is ignored and leaves no trace in the log.
    HRESULT STDMETHODCALLTYPE SetShowMark(USHORT screen, char on, char) override
    {
        screens.at(screen).showMark = on != 0;
        log.push_back("SetShowMark " + std::to_string(screen) + " " + std::to_string(on != 0));
        return S_OK;
    }
    // marked is a value of its own: neither SetMark nor SetShowMark changes it, so a test sets it
    // together with the mark table.
    HRESULT STDMETHODCALLTYPE IsScreenMarked(USHORT screen, char* marked) override
    {
        *marked = screens.at(screen).marked;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProtect(USHORT screen, char, int* size, char** table) override
    {
        // The unnamed flag is ignored, as there is one protection table per screen. The caller
        // gets a copy, so changing it has no effect here until it is passed to SetProtect.
        const std::vector<char>& list = screens.at(screen).protect;
        *size = static_cast<int>(list.size());
        *table = TaskCopy(list);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMark(USHORT screen, char transparency, int* size, char** table) override
    {
        // A nonzero flag selects the separate transparency table. The reference avoids a second
        // copy, as TaskCopy makes the one that is handed out.
        const std::vector<char>& list = transparency ? screens.at(screen).transparencyMark : screens.at(screen).mark;
        *size = static_cast<int>(list.size());
        *table = TaskCopy(list);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProtect(USHORT screen, char, int size, char* table) override
    {
        // Copies size bytes and takes size as the new length, whatever the table held before. The
        // caller keeps its buffer and may free it after the call.
        screens.at(screen).protect.assign(table, table + size);
        log.push_back("SetProtect " + std::to_string(screen));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMark(USHORT screen, char, int size, char* table, char) override
    {
        // Writes mark whatever the two unnamed flags say; transparencyMark changes only when the
        // test assigns it.
        screens.at(screen).mark.assign(table, table + size);
        log.push_back("SetMark " + std::to_string(screen));
        return S_OK;
    }

    // ---- IMaskInfoHeader, IMaskInfo
    HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* ordinary, USHORT* alpha) override
    {
        *ordinary = *alpha = 0;
        // The conditional picks the counter and the increment then acts on it: masks with packages
        // -1, 0 and -1 give 2 ordinary and 1 alpha.
        for (const Mask& mask : masks)
            ++*(mask.package < 0 ? ordinary : alpha);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaskNrFromPosition(USHORT model, USHORT package, short* mask) override
    {
        *mask = -1;
        // An ordinary mask has package -1, which max turns into 0, so it is found among the models
        // of package 0. With mask 0 as package -1, model 3 and mask 1 as package 1, model 3,
        // asking for model 3 gives mask 0 in package 0 and mask 1 in package 1.
        for (size_t m = 0; m < masks.size() && *mask < 0; ++m)
            if (masks[m].model == static_cast<short>(model) && std::max<short>(masks[m].package, 0) == package)
                *mask = static_cast<short>(m);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAlphaMaskNrForPackage(USHORT package, short* mask) override
    {
        *mask = -1;
        // Compares the package as stored, so an ordinary mask is not taken for the alpha mask of
        // package 0. With the two masks of the example above, package 0 gives -1 and package 1
        // gives 1.
        for (size_t m = 0; m < masks.size() && *mask < 0; ++m)
            if (masks[m].package == static_cast<short>(package))
                *mask = static_cast<short>(m);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetToggleStatusForMask(USHORT mask, _ESelectStatus* status) override
    {
        *status = masks.at(mask).toggle;
        return S_OK;
    }
    // Overloads the screen method of the same name; this one takes a mask number and no package. A
    // mask without a model answers -1 with S_OK.
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT mask, short* model) override
    {
        *model = masks.at(mask).model;
        return S_OK;
    }
    // An ordinary mask answers -1 with S_OK, so the caller must check the sign before using the
    // number as a package.
    HRESULT STDMETHODCALLTYPE GetPackageNrForAlphaMask(USHORT mask, short* package) override
    {
        *package = masks.at(mask).package;
        return S_OK;
    }

    // ---- IImageModelContainerHeader
    HRESULT STDMETHODCALLTYPE GetPackageFromPosition(USHORT position, USHORT* package) override
    {
        // Turns a place in the display order into a package number: with positions {1, 0}, place 0
        // shows package 1.
        if (position >= positions.size())
            return E_INVALIDARG;
        *package = positions[position];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT package, IImageModelContainer** out) override
    {
        if (package >= packages.size())
            return E_INVALIDARG;
        *out = packages[package];
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBackgroundFlag(USHORT package, char* flag) override
    {
        // Counted before the lookup, so a test sees each request, including one whose package
        // number makes at throw.
        ++backgroundReads;
        *flag = backgroundFlags.at(package);
        return S_OK;
    }

    std::vector<CComPtr<OverlayColorway>> colorways;
    // Must be a valid index into colorways, which starts empty: add a colourway before anything
    // asks for the current one.
    USHORT current = 0;
    std::vector<Screen> screens;
    std::vector<Mask> masks;
    std::map<USHORT, Picture> pictures;
    std::vector<CComPtr<OverlayPackage>> packages;
    std::vector<USHORT> positions;
    std::vector<char> backgroundFlags;
    int backgroundReads = 0;
    std::vector<std::string> log;
    virtual ~OverlayDesign() = default;

private:
    FwLiveObject live_;
};

// Holds the cursor shape as the test sets it. width, height and shape are independent fields, so
// shape must be given width * height bytes to match the size reported to the caller.
class FakePaintCursorArea : public CComObjectRootEx<CComSingleThreadModel>, public IAreaNotImpl {
public:
    BEGIN_COM_MAP(FakePaintCursorArea)
    COM_INTERFACE_ENTRY(IArea)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetWidthPixel(UINT* width) override
    {
        *width = this->width;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeightPixel(UINT* height) override
    {
        *height = this->height;
        return S_OK;
    }
    // Lends the buffer without copying: the pointer holds until shape is resized or the area is
    // destroyed, and a write through it changes the test's data.
    HRESULT STDMETHODCALLTYPE GetRawBufferPointer(BYTE** buffer) override
    {
        *buffer = shape.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseRawBuffer() override
    {
        // There is nothing to free; the count shows whether a caller gave the borrowed buffer
        // back.
        ++releases;
        return S_OK;
    }

    UINT width = 0, height = 0;
    std::vector<BYTE> shape;
    int releases = 0;
    virtual ~FakePaintCursorArea() = default;

private:
    FwLiveObject live_;
};

// Hands out one and the same area for each pixmap type and keeps the requested types in call
// order, so a test can check which cursor was asked for.
class FakePaintCursorMgr : public CComObjectRootEx<CComSingleThreadModel>, public IPaintCursorMgrNotImpl {
public:
    BEGIN_COM_MAP(FakePaintCursorMgr)
    COM_INTERFACE_ENTRY(IPaintCursorMgr)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetCursorArea(_EPixmapType type, IArea** out) override
    {
        types.push_back(type);
        *out = area;
        (*out)->AddRef();
        return S_OK;
    }

    // Created with the manager, so GetCursorArea works without further setup. A test may replace
    // it, but not with null, because GetCursorArea adds a reference without a check.
    CComPtr<FakePaintCursorArea> area = MakeDouble<FakePaintCursorArea>();
    std::vector<_EPixmapType> types;
    virtual ~FakePaintCursorMgr() = default;

private:
    FwLiveObject live_;
};

// A view's rendering object: the pattern only keeps it.
class FakeRenderingObj : public CComObjectRootEx<CComSingleThreadModel>, public IRenderingObjNotImpl {
public:
    // The drawing methods come from IRenderingObjNotImpl; this class adds only identity and a
    // reference count.
    BEGIN_COM_MAP(FakeRenderingObj)
    COM_INTERFACE_ENTRY(IRenderingObj)
    END_COM_MAP()
    virtual ~FakeRenderingObj() = default;

private:
    // Shows through the live count whether the object a view was given has been released.
    FwLiveObject live_;
};

}  // namespace overlaytest
