// Packages, selection and model properties: adding and removing packages, the current package,
// which models a package holds and which of them are shown or selected, the models' opacity and
// colour values, and the small switches the views share (protected screens, quick-mask display
// mode, the save-bitmap flag's address). The pattern finds the sub-object that knows the answer
// and forwards: screens and masks are named by their control numbers, which the screen info and
// the mask info translate into model indexes of a package's container.
#include <cstring>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/TaskMem.h"

// Runs a method body as a lambda inside OmbraMethodBody, which gives the HRESULT the method
// returns, so helpers in a body can throw instead of passing codes upwards. The macro is variadic
// because commas outside parentheses in a body would otherwise split it into several arguments. A
// return inside a body leaves only the lambda, not the method, and a body may give back nothing or
// an HRESULT.
#define PACKAGES_BODY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

// GetEditProperties hands these records to the caller as raw bytes, so a change of size or packing
// in the struct must stop the build here and not reach the caller.
static_assert(sizeof(_EditProperties) == 12, "_EditProperties is a 12-byte record");

namespace designdoc::packages {

// Raised for a package number at or past the count, and also when package 0 is to be removed.
constexpr int kPackageOutOfRange = 4334;
// Raised for a model index past the end of a package's list, and also for a model type that a
// lookup does not handle.
constexpr int kModelOutOfRange = 4338;

// Throws a pointer to a heap object, so a handler has to catch COmbraException* and not a
// reference. Being noreturn, it can end a switch branch or a check without a return behind it.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, CPattern::kSource, line);
}

// A model colour in TRC form has bytes 0 and 2 exchanged and byte 3 cleared; the same exchange
// turns it back.
constexpr UINT SwapTrc(UINT value)
{
    // Example: 0x00112233 gives 0x00330000 from the low byte, 0x00002200 from the middle one and
    // 0x00000011 from byte 2, together 0x00332211. Whatever stood in byte 3 is lost, so 0xFF112233
    // gives the same result and does not come back whole from a second exchange.
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

// A list in task-allocator memory for the caller, a copy of `items`; null for none.
template <class T>
T* HandOut(const std::vector<T>& items)
{
    // The null list goes with a count of 0, which the calling method reports on its own from the
    // size of its vector.
    if (items.empty())
        return nullptr;
    // Memory from this allocator can cross the COM boundary: the receiver owns the list and frees
    // it with CoTaskMemFree.
    auto* list = static_cast<T*>(CoTaskMemAlloc(items.size() * sizeof(T)));
    if (!list)
        throw std::bad_alloc();
    // A plain byte copy, so T has to be trivially copyable, as the numbers, enums and flat records
    // used here are. A type that owns memory must not go through this template.
    std::memcpy(static_cast<void*>(list), items.data(), items.size() * sizeof(T));
    return list;
}

// Frees a list that a sub-object handed out, also when a call in between raises.
template <class T>
struct TaskList {
    // Pass the address of this field as the out parameter. Starting at null matters, because the
    // destructor also runs when the call fails before it has written a list.
    T* items = nullptr;
    // CoTaskMemFree accepts null. Do not copy an instance: both copies would free the same list.
    ~TaskList() { CoTaskMemFree(items); }
};

// Only SelectStatus_On counts as on; every other status value reads as off. The flags handed out
// as 0 or 1 and the list of selected models all go through this test.
bool IsOn(_ESelectStatus status)
{
    return status == SelectStatus_On;
}

// A model's colour or density value.
UINT ColorOf(IImageModel* model)
{
    // The model has one value field for all kinds of content. The RGB, TRC and 8-bit getters all
    // read it here and differ only in what they do with the number afterwards.
    UINT value = 0;
    ThrowIfFailed(model->GetModelColor(&value), model);
    return value;
}

// Stores the number unchanged and informs nobody. Exchanging bytes, limiting the value and telling
// observers are left to the calling method.
void SetColorOf(IImageModel* model, UINT value)
{
    ThrowIfFailed(model->SetModelColor(value), model);
}

}  // namespace designdoc::packages

namespace dpk = designdoc::packages;

// ---- helpers -------------------------------------------------------------------------------------

void CPattern::RequirePackage(USHORT u_usPackageNr) const
{
    // Valid numbers run from 0 to m_usNrOfPackages - 1: with three packages, 2 passes and 3
    // raises. With a count of 0 every number is refused.
    if (u_usPackageNr >= m_usNrOfPackages)
        dpk::Raise(dpk::kPackageOutOfRange, __LINE__);
}

// Returns the member itself without adding a reference, so callers must not release it. Going
// through here turns a pattern without a header into an error code and not into a call through
// null.
IImageModelContainerHeader* CPattern::RequireHeader()
{
    if (!m_pHeader)
        dpk::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return m_pHeader;
}

// Two separate failures are covered: a failed HRESULT, and a call that succeeds but leaves the
// pointer null. Callers can therefore use the result without a check of their own.
CComPtr<IImageModelContainer> CPattern::RequireContainer(USHORT u_usPackageNr)
{
    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(GetImageModelContainer(u_usPackageNr, &container), Self());
    if (!container)
        dpk::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return container;
}

// Copies the container's list into a vector, so callers need not free anything on any path. The
// position of a record in the vector is the model index that the other calls to the container
// take.
std::vector<_ModelProperties> CPattern::PackageModelsProperties(IImageModelContainer* container)
{
    USHORT count = 0;
    // Declared before the call, so the list is freed both after the copy below and when the call
    // or the copy throws.
    dpk::TaskList<_ModelProperties> list;
    ThrowIfFailed(container->GetModelsProperties(&count, &list.items), container);
    // Only the records the container handed out are read, whatever it claims.
    if (!list.items)
        count = 0;
    return std::vector<_ModelProperties>(list.items, list.items + count);
}

// Takes a position inside the package's container, not a screen or mask number; use FindModel for
// those. The index is not compared with a count here: the container's answer decides, and a null
// model raises.
CComPtr<IImageModel> CPattern::ModelOfPackage(USHORT u_usPackageNr, USHORT u_usModelNr)
{
    CComPtr<IImageModelContainer> container = RequireContainer(u_usPackageNr);
    CComPtr<IImageModel> model;
    ThrowIfFailed(container->GetImageModel(&model, u_usModelNr), container);
    if (!model)
        dpk::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return model;
}

// Calls one of the pattern's own getters and turns a failed code or a null result into an
// exception. The interface type follows from the getter passed in, so &CPattern::GetMaskInfo gives
// a CComPtr<IMaskInfo>.
template <class Itf>
CComPtr<Itf> CPattern::RequireSubObject(HRESULT (STDMETHODCALLTYPE CPattern::*accessor)(Itf**))
{
    CComPtr<Itf> object;
    ThrowIfFailed((this->*accessor)(&object), Self());
    if (!object)
        dpk::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return object;
}

// Goes from the colour info to the header of one colourway and asks that header for its colour
// interface. Each call makes the whole trip again, so a loop over the colourways gets a different
// object for each number.
CComPtr<IColorwayColor> CPattern::ColorwayColorOf(USHORT u_usColorwayNr)
{
    IColorInfo* colorInfo = RequireColorInfo();
    CComPtr<IColorwayHeader> header;
    ThrowIfFailed(colorInfo->GetColorwayHeader(u_usColorwayNr, &header), colorInfo);
    if (!header)
        dpk::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayColor> color;
    // No null check is needed after this: by the rules of COM, a QueryInterface that succeeds has
    // set the pointer.
    ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&color)), header);
    return color;
}

// Translates a model type and control number into a position in the package's container, then
// fetches the model there. The opacity, compression, picture, screen and mask value methods name
// their models this way, while the SetModel and GetModel colour methods take the position
// directly.
CComPtr<IImageModel> CPattern::FindModel(USHORT u_usPackageNr, _EModelType u_eModelType, USHORT u_usControlNr)
{
    short index = -1;
    switch (u_eModelType) {
    case ModelType_Screen: {
        CComPtr<IScreenInfo> info = RequireSubObject(&CPattern::GetScreenInfo);
        ThrowIfFailed(info->GetImageModelPosition(u_usControlNr, u_usPackageNr, &index), info);
        break;
    }
    case ModelType_Mask: {
        // Unlike the screen info, the mask info is asked without a package number. The position it
        // gives is then used in the container of the package that the caller named, and the mask
        // value methods name package 0.
        CComPtr<IMaskInfo> info = RequireSubObject(&CPattern::GetMaskInfo);
        ThrowIfFailed(info->GetImageModelPosition(u_usControlNr, &index), info);
        break;
    }
    case ModelType_Picture: {
        CComPtr<IImageModelContainer> container = RequireContainer(u_usPackageNr);
        // 0xFFFF becomes -1 as a short, the same start value that the other types use. A picture
        // is found by its package alone, so the control number plays no part.
        USHORT position = 0xFFFF;
        ThrowIfFailed(container->GetPicturePosition(&position), container);
        index = static_cast<short>(position);
        break;
    }
    // An alpha mask also ends up here: it cannot be looked up by control number through this
    // method.
    default:
        dpk::Raise(dpk::kModelOutOfRange, __LINE__);
    }
    // The sub-objects answer with a signed short, but the container takes an unsigned one: a
    // position of -1 arrives there as 65535.
    return ModelOfPackage(u_usPackageNr, static_cast<USHORT>(index));
}

// ---- packages ------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfPackages(USHORT* u_pusNrOfPackages)
{
    if (!u_pusNrOfPackages)
        return E_POINTER;
    *u_pusNrOfPackages = m_usNrOfPackages;
    return S_OK;
}

// Only stores the number that RequirePackage checks against from then on. No observer is informed
// and no package is made or removed.
HRESULT STDMETHODCALLTYPE CPattern::SetNrOfPackages(USHORT u_usNrOfPackages)
{
    m_usNrOfPackages = u_usNrOfPackages;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetCurrentPackage(USHORT* u_pusCurrentPackage)
{
    if (!u_pusCurrentPackage)
        return E_POINTER;
    *u_pusCurrentPackage = m_usCurrentPackage;
    return S_OK;
}

// Choosing the package that is already current ends early, so observers hear of real changes only.
HRESULT STDMETHODCALLTYPE CPattern::SetCurrentPackage(USHORT u_usCurrentPackage)
{
    if (u_usCurrentPackage == m_usCurrentPackage)
        return S_OK;
    // Stored before the observers are informed, so one that calls GetCurrentPackage while handling
    // the event gets the new number. If informing them fails, the caller receives that code but
    // the new number stays.
    m_usCurrentPackage = u_usCurrentPackage;
    USHORT payload = u_usCurrentPackage;
    return InformObservers(ObserverEvent_CurrentPackageChanged, &payload, sizeof payload);
}

HRESULT STDMETHODCALLTYPE CPattern::AddPackage(BSTR u_bstrPAckageName, BSTR u_bstrPictureName)
{
    // The event before the change must go out while the document is still in its old state, and
    // the add event only once the header has its new container. A missing header raises before
    // either event, so observers do not see the start of a change that cannot begin.
    HRESULT hr = PACKAGES_BODY({
        IImageModelContainerHeader* header = RequireHeader();
        Inform(ObserverEvent_BeforeDocChanged);
        // The whole design as shape; the new package's alpha mask filled with 0xFF.
        ThrowIfFailed(header->AddImageModelContainer(u_bstrPAckageName, u_bstrPictureName, 0, 0, 0, 0, 0xFF), header);
        Inform(ObserverEvent_AddPackage);
    });
    // The overlay is set up again only after the body has succeeded. Its own result is what the
    // caller gets, so a failure code can also come back when the package has already been added.
    if (FAILED(hr))
        return hr;
    return OverlayInitialize(FALSE);
}

HRESULT STDMETHODCALLTYPE CPattern::RemovePackage(USHORT u_usPackageNr)
{
    // The number is checked before the first event, so a refused request leaves the observers
    // alone. The new count is stored before the remove event, so an observer that asks for the
    // number of packages while handling it gets the count without the removed one. The event
    // carries the number the package had before.
    HRESULT hr = PACKAGES_BODY({
        // Package 0 always stays.
        if (u_usPackageNr == 0)
            dpk::Raise(dpk::kPackageOutOfRange, __LINE__);
        RequirePackage(u_usPackageNr);
        IImageModelContainerHeader* header = RequireHeader();
        Inform(ObserverEvent_BeforeDocChanged);
        ThrowIfFailed(header->RemoveImageModelContainer(u_usPackageNr), header);
        // The header may tell the pattern its new count itself, as it does after an add: taking
        // its count, not one less than ours, keeps the two from drifting apart (a second
        // decrement would hide package 0 from every view).
        USHORT remaining = 0;
        ThrowIfFailed(header->GetNrOfPackages(&remaining), header);
        m_usNrOfPackages = remaining;
        USHORT payload = u_usPackageNr;
        Inform(ObserverEvent_RemovePackage, &payload, sizeof payload);
    });
    if (FAILED(hr))
        return hr;
    return OverlayInitialize(FALSE);
}

// The address is the header's (in this process and apartment); no check.
HRESULT STDMETHODCALLTYPE CPattern::SetPointerOfBitmapFlag(LONG* u_pdwBitmapFlag)
{
    // Only the address is kept, not the value behind it, and ownership does not pass to the
    // pattern. Whoever owns the flag has to keep it alive as long as this address may be handed
    // out.
    m_plBitmapFlag = u_pdwBitmapFlag;
    return S_OK;
}

// Hands out the address and not the flag's value, so the receiver reads and writes the same LONG
// as its owner. The answer is null if null was stored.
HRESULT STDMETHODCALLTYPE CPattern::GetPointerOfBitmapFlag(LONG** u_ppdwBitmapFlag)
{
    if (!u_ppdwBitmapFlag)
        return E_POINTER;
    *u_ppdwBitmapFlag = m_plBitmapFlag;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMinRequiredNrOfFileLines(int u_inMinNrOfLines)
{
    return PACKAGES_BODY({
        IImageModelContainerHeader* header = RequireHeader();
        ThrowIfFailed(header->SetMinRequiredNrOfFileLines(u_inMinNrOfLines), header);
    });
}

// ---- models, selection and UI states -------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted)
{
    // Output pointers are checked ahead of the body here and in the other getters, so a null one
    // gives a plain E_POINTER and raises no exception.
    if (!u_pboDeleted)
        return E_POINTER;
    // A model counts as deleted when its record says it is not loaded. An index past the end of
    // the list is an error and not a deleted model: with four models, 3 is answered and 4 raises.
    return PACKAGES_BODY({
        const std::vector<_ModelProperties> models = PackageModelsProperties(RequireContainer(u_usPackageNr));
        if (u_usModelNr >= models.size())
            dpk::Raise(dpk::kModelOutOfRange, __LINE__);
        *u_pboDeleted = models[u_usModelNr].boLoaded ? 0 : 1;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected,
                                                 char u_boUpdate)
{
    // Works in three steps: set the status in every colourway, inform the observers if asked, then
    // adjust what is shown. If the screen is not in the package or already has the wanted status,
    // the body stops before all three, so a repeated call changes nothing. In the mode where the
    // toggle follows the selection, the last step copies the new status to the toggle, whether it
    // is on or off.
    return PACKAGES_BODY({
        RequirePackage(u_usPackageNr);
        IColorInfo* colorInfo = RequireColorInfo();
        USHORT colorways = 0;
        _EColorInfoMode mode = ColorInfoMode_Edit;
        ThrowIfFailed(colorInfo->GetNumberOfColorways(&colorways), colorInfo);
        ThrowIfFailed(colorInfo->GetColorInfoMode(&mode), colorInfo);

        // Colourway 0 tells whether the screen is in the package and how it is selected.
        CComPtr<IColorwayColor> color = ColorwayColorOf(0);
        _ESelectStatus current = SelectStatus_Off;
        char found = 0;
        ThrowIfFailed(color->GetSelectedStatusForScreen(u_usScreenNr, u_usPackageNr, &current, &found), color);
        if (!found || current == u_eSelected)
            return;

        for (USHORT w = 0; w < colorways; ++w) {
            // Replaces the interface held so far. With three colourways, color ends up at number
            // 2; with none, it still holds colourway 0 from the check above. The toggle calls
            // further down depend on this leftover value.
            color = ColorwayColorOf(w);
            ThrowIfFailed(color->SetSelectedStatusForScreen(u_usScreenNr, u_usPackageNr, u_eSelected, &found), color);
        }
        if (u_boUpdate) {
            // 16 bytes: package, 2 padding, model type 0 (screen), status, screen, update, 1 padding.
            uint8_t payload[16] = {};
            // Copied into 32-bit variables first, so that exactly four bytes go into the record
            // whatever size the enums have. For package 1 and screen 5, bytes 0 and 1 hold 1 and
            // bytes 12 and 13 hold 5. The buffer starts zeroed, so the padding bytes are 0.
            const int32_t type = ModelType_Screen;
            const int32_t status = u_eSelected;
            std::memcpy(payload, &u_usPackageNr, 2);
            std::memcpy(payload + 4, &type, 4);
            std::memcpy(payload + 8, &status, 4);
            std::memcpy(payload + 12, &u_usScreenNr, 2);
            payload[14] = static_cast<uint8_t>(u_boUpdate);
            Inform(ObserverEvent_SelectModel, payload, sizeof payload);
        }
        // The last colourway's colour interface stays in hand for the toggles.
        const int modeBits = mode;
        if (dpk::IsOn(u_eSelected) && (modeBits & (ColorInfoMode_Edit | ColorInfoMode_EditEdgeToEdge))) {
            // In the two edit modes a selected screen takes the selection away from the package's
            // picture. The caller's update flag is passed on with it.
            ThrowIfFailed(colorInfo->SetSelectedStatusForPicture(u_usPackageNr, SelectStatus_Off, u_boUpdate, &found),
                          colorInfo);
            // Selecting a screen in these modes also makes it shown: the toggle is read first and
            // set only if it is off. Deselecting a screen does not come through this branch and
            // leaves the toggle as it was.
            _ESelectStatus toggle = SelectStatus_On;
            ThrowIfFailed(color->GetToggleStatusForScreen(u_usScreenNr, u_usPackageNr, &toggle, &found), color);
            if (toggle == SelectStatus_Off)
                ThrowIfFailed(color->SetToggleStatusForScreen(u_usScreenNr, u_usPackageNr, SelectStatus_On, TRUE, &found),
                              color);
        }
        if (modeBits & kColorInfoModeToggleFollowsSelection)
            ThrowIfFailed(color->SetToggleStatusForScreen(u_usScreenNr, u_usPackageNr, u_eSelected, TRUE, &found), color);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate)
{
    // Unlike SelectScreen, the present status is not compared first, so selecting a mask twice
    // passes the status on twice and, with the update flag, informs the observers twice. The event
    // has the same 16-byte layout as for a screen, so one handler can read both and tell them
    // apart by the model type.
    return PACKAGES_BODY({
        CComPtr<IMaskInfo> info = RequireSubObject(&CPattern::GetMaskInfo);
        ThrowIfFailed(info->SetSelectedStatusForMask(u_usMaskNr, u_eSelected), info);
        if (!u_boUpdate)
            return;
        // 16 bytes: package 0, 2 padding, model type 1 (mask), status, mask, update, 1 padding.
        uint8_t payload[16] = {};
        const int32_t type = ModelType_Mask;
        const int32_t status = u_eSelected;
        std::memcpy(payload + 4, &type, 4);
        std::memcpy(payload + 8, &status, 4);
        std::memcpy(payload + 12, &u_usMaskNr, 2);
        payload[14] = static_cast<uint8_t>(u_boUpdate);
        Inform(ObserverEvent_SelectModel, payload, sizeof payload);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                    _ESelectStatus* u_peSelected)
{
    if (!u_peSelected)
        return E_POINTER;
    // Takes a position in the package, finds out the type of the model there and asks the
    // sub-object that keeps the selection for that type. The answer starts as off and is written
    // only at the end, so a failure on the way leaves the caller's variable untouched.
    return PACKAGES_BODY({
        RequirePackage(u_usPackageNr);
        _ESelectStatus answer = SelectStatus_Off;
        CComPtr<IImageModelContainer> container = RequireContainer(u_usPackageNr);
        CComPtr<IImageModel> model;
        ThrowIfFailed(container->GetImageModel(&model, u_usModelNr), container);
        char temporary = 0;
        if (model)
            ThrowIfFailed(model->IsTemporary(&temporary), model);
        if (!model || temporary) {
            *u_peSelected = answer;
            // A missing or temporary model is reported as not selected, with success. Callers can
            // walk over the positions without sorting these out first.
            return;
        }
        _EModelType type = ModelType_Screen;
        ThrowIfFailed(model->GetModelType(&type), model);
        char found = 0;
        switch (type) {
        case ModelType_Screen: {
            CComPtr<IScreenInfoHeader> screens = RequireSubObject(&CPattern::GetScreenInfoHeader);
            short screen = -1;
            ThrowIfFailed(screens->GetScreenNrFromPosition(u_usModelNr, u_usPackageNr, &screen), screens);
            // A negative number means that the screen info has no screen at this position; the
            // answer then stays off and no error is raised.
            if (screen >= 0) {
                CComPtr<IColorwayColor> color = RequireSubObject(&CPattern::GetColorwayColor);
                ThrowIfFailed(color->GetSelectedStatusForScreen(static_cast<USHORT>(screen), u_usPackageNr, &answer,
                                                                &found),
                              color);
            }
            break;
        }
        case ModelType_Mask:
        case ModelType_AlphaMask: {
            CComPtr<IMaskInfoHeader> masks = RequireSubObject(&CPattern::GetMaskInfoHeader);
            // An ordinary mask is looked up under package 0 whatever package was asked for, while
            // an alpha mask belongs to its own package. Passing the same number for both would
            // look one of them up in the wrong place.
            const USHORT package = type == ModelType_Mask ? 0 : u_usPackageNr;
            short mask = -1;
            ThrowIfFailed(masks->GetMaskNrFromPosition(u_usModelNr, package, &mask), masks);
            if (mask < 0) {
                // A query changes nothing: marking the unknown model temporary here would have
                // the next save drop its pixels.
                DllLogMsg(4096, kSource, __LINE__, "Warning: a mask model that the mask info does not know");
                break;
            }
            CComPtr<IMaskInfo> info = RequireSubObject(&CPattern::GetMaskInfo);
            ThrowIfFailed(info->GetSelectedStatusForMask(static_cast<USHORT>(mask), &answer), info);
            break;
        }
        // A picture has no control number: the colour info keeps its selection for the package as
        // a whole.
        case ModelType_Picture: {
            IColorInfo* colorInfo = RequireColorInfo();
            ThrowIfFailed(colorInfo->GetSelectedStatusForPicture(u_usPackageNr, &answer, &found), colorInfo);
            break;
        }
        default:
            break;
        }
        *u_peSelected = answer;
    });
}

// Hands out one byte per model, 1 if it is shown and 0 if not, in the order of the container.
// Temporary models and types without a toggle keep their place with a 0, so the byte at index i
// belongs to model i. A package without models gives a null list and a count of 0.
HRESULT STDMETHODCALLTYPE CPattern::GetUIStates(USHORT u_usPackageNr, USHORT* u_pusNrOfModels, char** u_ppboUI)
{
    if (!u_pusNrOfModels || !u_ppboUI)
        return E_POINTER;
    return PACKAGES_BODY({
        const std::vector<_ModelProperties> models = PackageModelsProperties(RequireContainer(u_usPackageNr));
        std::vector<char> states(models.size(), 0);
        CComPtr<IScreenInfoHeader> screens;
        CComPtr<IColorwayColor> color;
        CComPtr<IMaskInfoHeader> masks;
        CComPtr<IMaskInfo> maskInfo;
        for (USHORT i = 0; i < models.size(); ++i) {
            if (models[i].boTemporary)
                continue;
            _ESelectStatus toggle = SelectStatus_Off;
            char found = 0;
            switch (models[i].usModelType) {
            case ModelType_Screen: {
                // The sub-objects are fetched when the first model that needs them turns up and
                // then kept for the rest of the loop. Testing screens alone is enough, because
                // color is fetched in the same step. A package without screens does not ask for
                // either.
                if (!screens) {
                    screens = RequireSubObject(&CPattern::GetScreenInfoHeader);
                    color = RequireSubObject(&CPattern::GetColorwayColor);
                }
                short screen = -1;
                ThrowIfFailed(screens->GetScreenNrFromPosition(i, u_usPackageNr, &screen), screens);
                if (screen >= 0)
                    ThrowIfFailed(color->GetToggleStatusForScreen(static_cast<USHORT>(screen), u_usPackageNr, &toggle,
                                                                  &found),
                                  color);
                break;
            }
            case ModelType_Mask: {
                // The same pattern as for the screens: masks stands for both pointers, so the two
                // must always be fetched together.
                if (!masks) {
                    masks = RequireSubObject(&CPattern::GetMaskInfoHeader);
                    maskInfo = RequireSubObject(&CPattern::GetMaskInfo);
                }
                short mask = -1;
                ThrowIfFailed(masks->GetMaskNrFromPosition(i, 0, &mask), masks);
                if (mask >= 0)
                    ThrowIfFailed(maskInfo->GetToggleStatusForMask(static_cast<USHORT>(mask), &toggle), maskInfo);
                break;
            }
            case ModelType_Picture: {
                IColorInfo* colorInfo = RequireColorInfo();
                ThrowIfFailed(colorInfo->GetToggleStatusForPicture(u_usPackageNr, &toggle, &found), colorInfo);
                break;
            }
            // An alpha mask comes here as well and stays at 0, since its toggle is not asked for.
            default:
                break;
            }
            states[i] = dpk::IsOn(toggle) ? 1 : 0;
        }
        *u_ppboUI = dpk::HandOut(states);
        *u_pusNrOfModels = static_cast<USHORT>(models.size());
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelTypes(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                                  _EModelType** u_ppeModelTypes)
{
    if (!u_pusNrOfModels || !u_ppeModelTypes)
        return E_POINTER;
    // Temporary models are not left out, so the index in this list is also the model's position in
    // the package. The list is allocated before either output is written, so if the memory runs
    // out both stay as the caller had them.
    return PACKAGES_BODY({
        const std::vector<_ModelProperties> models = PackageModelsProperties(RequireContainer(u_usPackageNr));
        std::vector<_EModelType> types;
        types.reserve(models.size());
        for (const _ModelProperties& model : models)
            types.push_back(static_cast<_EModelType>(model.usModelType));
        *u_ppeModelTypes = dpk::HandOut(types);
        *u_pusNrOfModels = static_cast<USHORT>(models.size());
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetEditProperties(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                                      _EditProperties** u_ppstructEditProp)
{
    if (!u_pusNrOfModels || !u_ppstructEditProp)
        return E_POINTER;
    // Joins in one pass what GetModelTypes, GetUIStates and IsModelSelected answer separately, and
    // adds the control number. There is one record for each position, and an index here is the
    // same index there.
    return PACKAGES_BODY({
        const std::vector<_ModelProperties> models = PackageModelsProperties(RequireContainer(u_usPackageNr));
        std::vector<_EditProperties> records(models.size());
        // Zero-filled, padding included: the records are handed out byte for byte.
        if (!records.empty())
            std::memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(_EditProperties));
        CComPtr<IScreenInfoHeader> screens;
        CComPtr<IColorwayColor> color;
        CComPtr<IMaskInfoHeader> masks;
        CComPtr<IMaskInfo> maskInfo;
        for (USHORT i = 0; i < models.size(); ++i) {
            _EditProperties& record = records[i];
            const auto type = static_cast<_EModelType>(models[i].usModelType);
            // A temporary model has only its type and the temporary flag filled in. Its control
            // number of 0 does not mean screen or mask 0, so a reader has to look at boTemporary
            // first.
            if (models[i].boTemporary) {
                record.eModelType = type;
                record.boTemporary = 1;
                continue;
            }
            _ESelectStatus toggle = SelectStatus_Off;
            _ESelectStatus selected = SelectStatus_Off;
            char found = 0;
            switch (type) {
            case ModelType_Screen: {
                if (!screens) {
                    screens = RequireSubObject(&CPattern::GetScreenInfoHeader);
                    color = RequireSubObject(&CPattern::GetColorwayColor);
                }
                short screen = -1;
                ThrowIfFailed(screens->GetScreenNrFromPosition(i, u_usPackageNr, &screen), screens);
                // If no screen is known at this position, -1 is stored as 0xFFFF, which keeps it
                // apart from the real screen number 0. Shown and selected then stay off.
                record.usControlNr = static_cast<USHORT>(screen);
                if (screen >= 0) {
                    const auto s = static_cast<USHORT>(screen);
                    ThrowIfFailed(color->GetToggleStatusForScreen(s, u_usPackageNr, &toggle, &found), color);
                    ThrowIfFailed(color->GetSelectedStatusForScreen(s, u_usPackageNr, &selected, &found), color);
                }
                break;
            }
            case ModelType_Mask: {
                if (!masks) {
                    masks = RequireSubObject(&CPattern::GetMaskInfoHeader);
                    maskInfo = RequireSubObject(&CPattern::GetMaskInfo);
                }
                short mask = -1;
                ThrowIfFailed(masks->GetMaskNrFromPosition(i, 0, &mask), masks);
                // As for the screens, 0xFFFF marks a position that the mask info cannot match to a
                // mask.
                record.usControlNr = static_cast<USHORT>(mask);
                if (mask >= 0) {
                    const auto m = static_cast<USHORT>(mask);
                    ThrowIfFailed(maskInfo->GetToggleStatusForMask(m, &toggle), maskInfo);
                    ThrowIfFailed(maskInfo->GetSelectedStatusForMask(m, &selected), maskInfo);
                }
                break;
            }
            // The control number stays 0 from the zero fill: a picture is identified by its
            // package.
            case ModelType_Picture: {
                IColorInfo* colorInfo = RequireColorInfo();
                ThrowIfFailed(colorInfo->GetToggleStatusForPicture(u_usPackageNr, &toggle, &found), colorInfo);
                ThrowIfFailed(colorInfo->GetSelectedStatusForPicture(u_usPackageNr, &selected, &found), colorInfo);
                break;
            }
            // An alpha mask falls in this group. Its type does not show in the record, so use
            // GetModelTypes where it matters.
            default:
                // Any other model that is not temporary keeps an all-zero record.
                continue;
            }
            record.eModelType = type;
            record.boUIState = dpk::IsOn(toggle) ? 1 : 0;
            record.boSelected = dpk::IsOn(selected) ? 1 : 0;
        }
        *u_ppstructEditProp = dpk::HandOut(records);
        *u_pusNrOfModels = static_cast<USHORT>(models.size());
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetControlNrFromPosition(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                             _EModelType* u_peModelType, USHORT* u_pusControlNr)
{
    if (!u_peModelType || !u_pusControlNr)
        return E_POINTER;
    _EModelType type = ModelType_Screen;
    _EPixmapType pixmap = PixmapType_None;
    // Checks the package number and the model index before any sub-object is asked, and supplies
    // the type that chooses between them. Its error goes back unchanged, and the local variables
    // keep the caller's outputs untouched until everything has worked.
    HRESULT hr = GetModelProperties(u_usPackageNr, u_usModelNr, &type, &pixmap);
    if (FAILED(hr))
        return hr;
    return PACKAGES_BODY({
        short control = 0;
        switch (type) {
        case ModelType_Screen: {
            CComPtr<IScreenInfoHeader> screens = RequireSubObject(&CPattern::GetScreenInfoHeader);
            ThrowIfFailed(screens->GetScreenNrFromPosition(u_usModelNr, u_usPackageNr, &control), screens);
            break;
        }
        case ModelType_Mask: {
            CComPtr<IMaskInfoHeader> masks = RequireSubObject(&CPattern::GetMaskInfoHeader);
            ThrowIfFailed(masks->GetMaskNrFromPosition(u_usModelNr, 0, &control), masks);
            break;
        }
        // Leaves control at its start value, so a picture is answered with control number 0.
        case ModelType_Picture:
            break;
        default:
            dpk::Raise(dpk::kModelOutOfRange, __LINE__);
        }
        *u_peModelType = type;
        *u_pusControlNr = static_cast<USHORT>(control);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelProperties(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       _EModelType* u_peModelType, _EPixmapType* u_pePixmapType)
{
    if (!u_peModelType || !u_pePixmapType)
        return E_POINTER;
    // The index is compared with the copied list before it is used, because reading a vector past
    // its end would not be caught. The type and pixmap fields are narrow numbers in the record and
    // are cast to their enums without a check.
    return PACKAGES_BODY({
        RequirePackage(u_usPackageNr);
        const std::vector<_ModelProperties> models = PackageModelsProperties(RequireContainer(u_usPackageNr));
        if (u_usModelNr >= models.size())
            dpk::Raise(dpk::kModelOutOfRange, __LINE__);
        *u_peModelType = static_cast<_EModelType>(models[u_usModelNr].usModelType);
        *u_pePixmapType = static_cast<_EPixmapType>(models[u_usModelNr].usPixmapType);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetSelectedModelProperties(USHORT* u_pusCurrentPackageNr, USHORT** u_pusSelModelNrs,
                                                               UINT** u_puiSelModelValues, _EPixmapType** u_pePixmapType,
                                                               UINT* u_puiNrOfSelModels, short* u_shAlphaMaskModelNr,
                                                               USHORT* u_usNrOfNonTempModels)
{
    if (!u_pusCurrentPackageNr || !u_pusSelModelNrs || !u_puiSelModelValues || !u_pePixmapType ||
        !u_puiNrOfSelModels || !u_shAlphaMaskModelNr || !u_usNrOfNonTempModels)
        return E_POINTER;
    // Gathers everything about the selection of the current package in one call. The package
    // number is read once at the start, so all the answers describe the same package. With nothing
    // selected the three lists are null and the count is 0, while the alpha mask and the number of
    // non-temporary models are still filled in.
    return PACKAGES_BODY({
        const USHORT package = m_usCurrentPackage;
        CComPtr<IImageModelContainer> container = RequireContainer(package);
        const std::vector<_ModelProperties> models = PackageModelsProperties(container);
        USHORT nonTemporary = 0;
        std::vector<USHORT> selected;
        for (USHORT i = 0; i < models.size(); ++i) {
            if (models[i].boTemporary)
                continue;
            ++nonTemporary;
            // This comparison depends on the order of the enum: the alpha mask and every type
            // numbered above it are skipped. They have been counted as non-temporary by now, so
            // that number can be larger than the number of models asked about.
            if (models[i].usModelType >= ModelType_AlphaMask)
                continue;
            _ESelectStatus status = SelectStatus_Off;
            // Uses the public method, so the selection rule for each type stays in one place. Its
            // failure is thrown again and ends the whole call, so no partial list is handed out.
            ThrowIfFailed(IsModelSelected(package, i, &status), Self());
            if (dpk::IsOn(status))
                selected.push_back(i);
        }
        std::vector<UINT> values;
        std::vector<_EPixmapType> pixmaps;
        for (USHORT index : selected) {
            // Both lists are filled in the order of selected, so entry k of all three describes
            // one model. If models 0 and 2 are selected, entry 1 holds the number 2 and the colour
            // and pixmap type of model 2.
            values.push_back(dpk::ColorOf(ModelOfPackage(package, index)));
            pixmaps.push_back(static_cast<_EPixmapType>(models[index].usPixmapType));
        }
        short alphaMaskModel = -1;
        CComPtr<IMaskInfoHeader> masks = RequireSubObject(&CPattern::GetMaskInfoHeader);
        short alphaMask = -1;
        ThrowIfFailed(masks->GetAlphaMaskNrForPackage(package, &alphaMask), masks);
        if (alphaMask != -1) {
            // Without an alpha mask this step is skipped and the caller gets -1, which cannot be
            // mistaken for a model position.
            CComPtr<IMaskInfo> info = RequireSubObject(&CPattern::GetMaskInfo);
            ThrowIfFailed(info->GetImageModelPosition(static_cast<USHORT>(alphaMask), &alphaMaskModel), info);
        }

        // The three lists are made before anything is handed out, so a failure leaks none.
        USHORT* numbers = dpk::HandOut(selected);
        UINT* colors = nullptr;
        try {
            colors = dpk::HandOut(values);
            *u_pePixmapType = dpk::HandOut(pixmaps);
        } catch (...) {
            // If the second allocation fails, colors is still null, which CoTaskMemFree accepts;
            // if the third fails, both lists are freed. The pixmap list needs no freeing here,
            // because making it is the last step that can throw.
            CoTaskMemFree(numbers);
            CoTaskMemFree(colors);
            throw;
        }
        *u_pusSelModelNrs = numbers;
        *u_puiSelModelValues = colors;
        *u_pusCurrentPackageNr = package;
        *u_puiNrOfSelModels = static_cast<UINT>(selected.size());
        *u_shAlphaMaskModelNr = alphaMaskModel;
        *u_usNrOfNonTempModels = nonTemporary;
    });
}

// ---- model values --------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::IsModelCompressed(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                      USHORT u_usControlNr, char* u_pboCompressed)
{
    if (!u_pboCompressed)
        return E_POINTER;
    // Finds the model by its control number and looks only at its pixmap type. The three
    // compressed formats give 1; a new compressed format has to be added to this test or it will
    // be reported as uncompressed.
    return PACKAGES_BODY({
        CComPtr<IImageModel> model = FindModel(u_usPackageNr, u_eModelType, u_usControlNr);
        _EPixmapType pixmap = PixmapType_None;
        ThrowIfFailed(model->GetPixmapType(&pixmap), model);
        *u_pboCompressed = (pixmap == PixmapType_L08Compressed || pixmap == PixmapType_L12Compressed ||
                            pixmap == PixmapType_TrCCompressed)
                               ? 1
                               : 0;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                    USHORT u_usControlNr, USHORT u_usOpacity)
{
    USHORT current = 0;
    // Reading the present opacity first also proves that the model can be found, so a wrong number
    // fails here before anything is changed.
    HRESULT hr = GetModelOpacity(u_usPackageNr, u_eModelType, u_usControlNr, &current);
    if (FAILED(hr))
        return hr;
    // Package 0 is always fully opaque.
    const USHORT opacity = u_usPackageNr == 0 ? 100 : u_usOpacity;
    // The comparison uses the adjusted value. For package 0 with a present opacity of 100, a
    // request for 40 becomes 100, equals the present value and ends here with S_OK, no write and
    // no event.
    if (opacity == current)
        return S_OK;
    // The event carries the opacity that was stored, which for package 0 is 100 and not what the
    // caller asked for.
    return PACKAGES_BODY({
        CComPtr<IImageModel> model = FindModel(u_usPackageNr, u_eModelType, u_usControlNr);
        ThrowIfFailed(model->SetModelOpacity(opacity), model);
        // 12 bytes: package, 2 padding, model type, opacity, control number.
        uint8_t payload[12] = {};
        const int32_t type = u_eModelType;
        std::memcpy(payload, &u_usPackageNr, 2);
        std::memcpy(payload + 4, &type, 4);
        std::memcpy(payload + 8, &opacity, 2);
        std::memcpy(payload + 10, &u_usControlNr, 2);
        return InformObservers(ObserverEvent_ModelOpacityChanged, payload, sizeof payload);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                    USHORT u_usControlNr, USHORT* u_pusOpacity)
{
    if (!u_pusOpacity)
        return E_POINTER;
    return PACKAGES_BODY({
        CComPtr<IImageModel> model = FindModel(u_usPackageNr, u_eModelType, u_usControlNr);
        ThrowIfFailed(model->GetModelOpacity(u_pusOpacity), model);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor)
{
    // The number is a position in the package's container, not a control number, and the colour is
    // stored without any exchange of bytes. Unlike the screen and mask setters, this group of
    // model setters informs no observer, so a caller that wants a redraw has to see to it.
    return PACKAGES_BODY({
        dpk::SetColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr), u_uiColor);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT* u_puiColor)
{
    if (!u_puiColor)
        return E_POINTER;
    return PACKAGES_BODY({
        *u_puiColor = dpk::ColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor)
{
    // Stores the exchanged form in the field that SetModelRGBColor also writes. Setting 0x000000FF
    // here makes GetModelRGBColor answer 0x00FF0000.
    return PACKAGES_BODY({
        dpk::SetColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr), dpk::SwapTrc(u_uiColor));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT* u_puiColor)
{
    if (!u_puiColor)
        return E_POINTER;
    // The same exchange on the way out brings back what SetModelTRCColor was given, apart from
    // byte 3, which is always 0.
    return PACKAGES_BODY({
        const UINT value = dpk::ColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr));
        *u_puiColor = dpk::SwapTrc(value);
    });
}

// The 12-bit values are not offered.
HRESULT STDMETHODCALLTYPE CPattern::SetModelL12Value(USHORT, USHORT, USHORT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelL12Value(USHORT, USHORT, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr, BYTE u_byValue)
{
    // Puts the 8-bit value into the colour field with the upper bytes 0, so it replaces a colour
    // stored there before.
    return PACKAGES_BODY({
        dpk::SetColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr), u_byValue);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr, BYTE* u_pbyValue)
{
    if (!u_pbyValue)
        return E_POINTER;
    return PACKAGES_BODY({
        const UINT value = dpk::ColorOf(ModelOfPackage(u_usPackageNr, u_usModelNr));
        *u_pbyValue = static_cast<BYTE>(value & 0xFFu);
    });
}

// The update flag is not used: the picture's colour is stored as it is.
HRESULT STDMETHODCALLTYPE CPattern::SetPictureTRCColor(USHORT u_usPackageNr, UINT u_uiColor, char)
{
    // The 0 is a filler, since FindModel ignores the control number for a picture.
    // SetModelTRCColor would exchange bytes 0 and 2 of the same value, so the two setters are not
    // interchangeable; read a picture's colour back with GetPictureTRCColor.
    return PACKAGES_BODY({
        dpk::SetColorOf(FindModel(u_usPackageNr, ModelType_Picture, 0), u_uiColor);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetPictureTRCColor(USHORT u_usPackageNr, UINT* u_puiColor)
{
    if (!u_puiColor)
        return E_POINTER;
    return PACKAGES_BODY({
        *u_puiColor = dpk::ColorOf(FindModel(u_usPackageNr, ModelType_Picture, 0));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetScreenL12Value(USHORT, USHORT, USHORT, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetScreenL12Value(USHORT, USHORT, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr, BYTE u_byValue,
                                                      char u_boUpdate)
{
    // Asks the screen info directly instead of using FindModel, since it needs the number of
    // shades from it as well. With two shades a value of 100 is stored as 255 and only 0 stays 0;
    // with any other number of shades 100 is stored as 100. The event reports the stored value,
    // not the one passed in.
    return PACKAGES_BODY({
        CComPtr<IScreenInfo> info = RequireSubObject(&CPattern::GetScreenInfo);
        short index = -1;
        USHORT shades = 0;
        ThrowIfFailed(info->GetImageModelPosition(u_usScreenNr, u_usPackageNr, &index), info);
        ThrowIfFailed(info->GetNrOfShades(u_usScreenNr, &shades), info);
        // A two-shade screen knows only off and full.
        const USHORT stored = shades == 2 ? (u_byValue ? 255 : 0) : u_byValue;
        dpk::SetColorOf(ModelOfPackage(u_usPackageNr, static_cast<USHORT>(index)), stored);
        if (!u_boUpdate)
            return S_OK;
        // 12 bytes: package, screen, stored value, 2 padding, number of shades.
        uint8_t payload[12] = {};
        const uint32_t shadeCount = shades;
        std::memcpy(payload, &u_usPackageNr, 2);
        std::memcpy(payload + 2, &u_usScreenNr, 2);
        std::memcpy(payload + 4, &stored, 2);
        std::memcpy(payload + 8, &shadeCount, 4);
        return InformObservers(ObserverEvent_ScreenShadingChanged, payload, sizeof payload);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr, BYTE* u_pbyValue)
{
    if (!u_pbyValue)
        return E_POINTER;
    // Returns what was stored, which can differ from what was set: a two-shade screen that was
    // given 100 answers 255.
    return PACKAGES_BODY({
        const UINT value = dpk::ColorOf(FindModel(u_usPackageNr, ModelType_Screen, u_usScreenNr));
        *u_pbyValue = static_cast<BYTE>(value & 0xFFu);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetMaskL08Value(USHORT u_usMaskNr, BYTE u_byValue, char u_boUpdate)
{
    // Masks are looked up in package 0, so no package number is needed. The value is stored as
    // given, without the off-or-full rule that two-shade screens have, and the observers hear of
    // it only with the update flag.
    return PACKAGES_BODY({
        dpk::SetColorOf(FindModel(0, ModelType_Mask, u_usMaskNr), u_byValue);
        if (!u_boUpdate)
            return;
        // 4 bytes: mask, stored value, 1 padding.
        uint8_t payload[4] = {};
        std::memcpy(payload, &u_usMaskNr, 2);
        payload[2] = u_byValue;
        Inform(ObserverEvent_PatternChanged, payload, sizeof payload);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetMaskL08Value(USHORT u_usMaskNr, BYTE* u_pbyValue)
{
    if (!u_pbyValue)
        return E_POINTER;
    return PACKAGES_BODY({
        const UINT value = dpk::ColorOf(FindModel(0, ModelType_Mask, u_usMaskNr));
        *u_pbyValue = static_cast<BYTE>(value & 0xFFu);
    });
}

// ---- switches ------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::ActivateProtectedScreens(char u_boActivate)
{
    // Turned into a bool first, so that different non-zero values count as the same state. Without
    // this, a 2 after a 1 would look like a change and run OverlayInitialize for nothing.
    const bool activate = u_boActivate != 0;
    if (activate == m_boProtectedScreens)
        return S_OK;
    m_boProtectedScreens = activate;
    return OverlayInitialize(TRUE);
}

HRESULT STDMETHODCALLTYPE CPattern::SetQuickMaskDisplayMode(_EQuickMaskDisplayMode u_eQuickMaskDisplayMode,
                                                            char u_boUpdate)
{
    // With the update flag the order is fixed: the event before the change, the new mode, the
    // display mode event, then the event that the document has changed. Observers reacting to the
    // last two already find the new mode through the getter. Without the flag the mode is only
    // stored, and the caller has to see to any redraw.
    return PACKAGES_BODY({
        if (u_boUpdate)
            Inform(ObserverEvent_BeforeDocChanged);
        m_eQuickMaskDisplayMode = u_eQuickMaskDisplayMode;
        if (!u_boUpdate)
            return;
        // The views redraw from the pattern's display mode, which this event carries.
        int32_t payload = m_eDisplayMode;
        Inform(ObserverEvent_DisplayModeChanged, &payload, sizeof payload);
        Inform(ObserverEvent_DocChanged);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetQuickMaskDisplayMode(_EQuickMaskDisplayMode* u_peQuickMaskDisplayMode)
{
    if (!u_peQuickMaskDisplayMode)
        return E_POINTER;
    *u_peQuickMaskDisplayMode = m_eQuickMaskDisplayMode;
    return S_OK;
}

#undef PACKAGES_BODY
