/*
 * Answers the design document's COM calls from public fields that a test fills in beforehand, and
 * records what the code under test asks for. FakePattern is the hub: its getters lend out
 * sub-objects with a reference added for the caller, through CopyOut or QueryInterface. Many of
 * its actions end in Logged, which runs the test's hook, appends to the shared log and then
 * decides whether the call is to fail. Events take their own path through InformObservers, which
 * records them in the same log before passing them to the observer mix-in. The screen info and
 * container fakes keep separate tables and call lists, so their calls do not show up in the
 * pattern's log.
 */
#include "testing/fwhost/FakePattern.h"

#include <cstdio>
#include <cstring>

#include "Includes/ColorwayItf.h"
#include "testing/fwhost/FakeImageModel.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"

namespace {

// CreateInstance yields an ATL object with a reference count of zero. The CComPtr built from it
// takes the first reference, so the object lives exactly as long as someone holds it.
template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

// Lends a held object through a plain interface pointer. The conversion to Itf* adds no reference,
// so the caller's is added by hand; an unset member gives null with S_OK, so callers have to test
// the pointer as well as the result.
template <class Itf, class T>
HRESULT CopyOut(const CComPtr<T>& held, Itf** out)
{
    if (!out)
        return E_POINTER;
    *out = held;
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

}  // namespace

HRESULT FakeScreenInfo::GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades)
{
    if (!u_pusNrOfShades)
        return E_POINTER;
    // The callback wins over the table and is asked anew on each call, so the answer can change
    // while a screen is being loaded.
    if (liveShades) {
        *u_pusNrOfShades = liveShades(u_usScreenNr);
        return S_OK;
    }
    auto found = shades.find(u_usScreenNr);
    *u_pusNrOfShades = found == shades.end() ? 256 : found->second;
    return S_OK;
}

// The list for `key` in task-allocator memory; nothing allocated or written for an empty one.
static HRESULT HandOutList(const std::map<USHORT, std::vector<USHORT>>& lists, USHORT key, USHORT* count, USHORT** out)
{
    if (!count || !out)
        return E_POINTER;
    auto found = lists.find(key);
    // A key that is missing and a key with an empty list look the same to the caller.
    const size_t n = found == lists.end() ? 0 : found->second.size();
    *count = static_cast<USHORT>(n);
    // The count is already 0 here, while the list pointer keeps whatever the caller had in it; the
    // count has to be read first.
    if (n == 0)
        return S_OK;
    auto* values = static_cast<USHORT*>(CoTaskMemAlloc(n * sizeof(USHORT)));
    if (!values)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < n; ++i)
        values[i] = found->second[i];
    *out = values;
    return S_OK;
}

HRESULT FakeScreenInfo::GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                            USHORT** u_ppusPackageNrs)
{
    return HandOutList(involved, u_usScreenNr, u_pusNrOfPackages, u_ppusPackageNrs);
}

HRESULT FakeScreenInfo::GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                       USHORT** u_ppScreens)
{
    return HandOutList(secondary, u_usPackageNr, u_pusNrOfScreens, u_ppScreens);
}

// The new position is the size of `models` before the append, so the first model gets 0 and the
// second 1. The pixmap type is set on the model itself; the model type and fill colour are kept
// just in `added`.
HRESULT FakeImageModelContainer::AddModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                          unsigned int u_uiFillColor, USHORT* u_pusModelIndex)
{
    if (!u_pusModelIndex)
        return E_POINTER;
    CComPtr<FakeImageModel> model = MakeObject<FakeImageModel>();
    model->pixmapType = u_ePixmapType;
    added.push_back({u_ePixmapType, u_eModelType, u_uiFillColor});
    *u_pusModelIndex = static_cast<USHORT>(models.size());
    models.push_back(CComPtr<IImageModel>(model));
    return S_OK;
}

// Make(2) gives packages 0 and 1, each with an empty container, and one screen info for the whole
// pattern. Members not set here keep their defaults from the class.
CComPtr<FakePattern> FakePattern::Make(int packages)
{
    CComPtr<FakePattern> pattern = MakeObject<FakePattern>();
    for (int i = 0; i < packages; ++i)
        pattern->containers.push_back(MakeObject<FakeImageModelContainer>());
    pattern->screenInfo = MakeObject<FakeScreenInfo>();
    return pattern;
}

// ATL calls this when the last reference goes, before the destructor runs, so these sub-objects
// are let go while the pattern itself is still whole. The raw pointers, such as `screenInfoHeader`
// and the archivers, are left alone because no reference was taken on them.
void FakePattern::FinalRelease()
{
    rawData.Release();
    repeater.Release();
    containers.clear();
    screenInfo.Release();
    colorInfo.Release();
    maskInfoHeader.Release();
    packageHeader.Release();
    colorwayColor.Release();
    quickMaskMgr.Release();
    baseColors.clear();
}

HRESULT FakePattern::GetCreationMode(_ECreationMode* u_peCreationMode)
{
    if (!u_peCreationMode)
        return E_POINTER;
    *u_peCreationMode = creationMode;
    return S_OK;
}

HRESULT FakePattern::GetPatternAccess(_EPatternAccess* u_pePatternAccess)
{
    if (!u_pePatternAccess)
        return E_POINTER;
    *u_pePatternAccess = access;
    return S_OK;
}

HRESULT FakePattern::GetName(BSTR* u_pbstrName)
{
    if (!u_pbstrName)
        return E_POINTER;
    *u_pbstrName = com::BstrFromUtf8(name);
    return S_OK;
}

HRESULT FakePattern::GetRawData(IRawData** u_ppIRawData)
{
    return CopyOut(rawData, u_ppIRawData);
}

HRESULT FakePattern::GetRepeater(IRepeater** u_ppIRepeater)
{
    return CopyOut(repeater, u_ppIRepeater);
}

HRESULT FakePattern::GetImageModelContainer(USHORT u_usPackageNr, IImageModelContainer** u_ppIImageModelContainer)
{
    // This replacement answers even when `containers` is empty, and it does not count in
    // GetNrOfPackages, which goes by `containers` alone.
    if (u_usPackageNr == 0 && packageZero)
        return CopyOut(packageZero, u_ppIImageModelContainer);
    // Package numbers start at 0, so with two packages the number 2 is already refused; the check
    // has to come before the indexing below.
    if (u_usPackageNr >= containers.size())
        return E_INVALIDARG;
    return CopyOut(containers[u_usPackageNr], u_ppIImageModelContainer);
}

HRESULT FakePattern::GetScreenInfo(IScreenInfo** u_ppIScreenInfo)
{
    // A header under test takes precedence over the fake screen info. QueryInterface supplies the
    // caller's reference, so none is added here.
    if (screenInfoHeader) {
        if (!u_ppIScreenInfo)
            return E_POINTER;
        return screenInfoHeader->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(u_ppIScreenInfo));
    }
    return CopyOut(screenInfo, u_ppIScreenInfo);
}

// Unlike GetScreenInfo, this does not fall back on `screenInfo`: without a header the answer is
// null with S_OK.
HRESULT FakePattern::GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader)
{
    if (!u_ppIScreenInfoHeader)
        return E_POINTER;
    *u_ppIScreenInfoHeader = screenInfoHeader;
    if (screenInfoHeader)
        screenInfoHeader->AddRef();
    return S_OK;
}

HRESULT FakePattern::GetColorInfo(IColorInfo** u_ppIColorInfo)
{
    return CopyOut(colorInfo, u_ppIColorInfo);
}

HRESULT FakePattern::GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader)
{
    return CopyOut(maskInfoHeader, u_ppIMaskInfoHeader);
}

HRESULT FakePattern::GetMaskInfo(IMaskInfo** u_ppIMaskInfo)
{
    if (!u_ppIMaskInfo)
        return E_POINTER;
    *u_ppIMaskInfo = nullptr;
    // No mask info header counts as a design without masks, not as an error; the output was
    // cleared above so that the caller sees null.
    if (!maskInfoHeader)
        return S_OK;
    return maskInfoHeader->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(u_ppIMaskInfo));
}

HRESULT FakePattern::GetImageModelContainerHeader(IImageModelContainerHeader** u_ppIImageModelContainerHeader)
{
    return CopyOut(packageHeader, u_ppIImageModelContainerHeader);
}

// The value and the name are stored before Logged runs, so they stay recorded even when the call
// is scripted to fail. std::to_string promotes the char to int, so a flag of 1 is logged as
// "SetModifiedFlag(1)". SaveVariableTags and UpdateStructForOverlayCalc work the same way.
HRESULT FakePattern::SetModifiedFlag(char u_boModified)
{
    modifiedFlags.push_back(u_boModified);
    calls.push_back("SetModifiedFlag");
    return Logged("SetModifiedFlag", "SetModifiedFlag(" + std::to_string(u_boModified) + ")");
}

HRESULT FakePattern::QuickSave()
{
    return Logged("QuickSave", "QuickSave()");
}

HRESULT FakePattern::GetTmpArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = tmpArchiver;
    return S_OK;
}

HRESULT FakePattern::GetTagArchiver(void** u_ppvArchiver)
{
    // This test comes before the pointer check, so while the archiver is withheld even a null
    // pointer gets E_NOTIMPL.
    if (!handsOutTagArchiver)
        return E_NOTIMPL;
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = tagArchiver;
    return S_OK;
}

// Common end of the logged calls. `name` is matched against `failing` and `entry` goes into the
// log, so a scripted failure hits a call whatever its arguments are. A caller that must not change
// state on failure has to look at `failing` itself beforehand, as SelectScreen does.
HRESULT FakePattern::Logged(const char* name, const std::string& entry)
{
    // The hook runs before the entry is added, so it sees the log as it stood before this call.
    if (onCall)
        onCall();
    // Added before the failure test, so a failed call appears in the log too.
    log.push_back(entry);
    if (failing == name) {
        SetError(failWith, __LINE__, "FakePattern.cpp");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT FakePattern::GetArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = archiver;
    return S_OK;
}

HRESULT FakePattern::HalftoneInitialize()
{
    return Logged("HalftoneInitialize", "HalftoneInitialize()");
}

HRESULT FakePattern::SaveVariableTags(char u_boModifiedFlag)
{
    savedVariableTags.push_back(u_boModifiedFlag);
    calls.push_back("SaveVariableTags");
    return Logged("SaveVariableTags", "SaveVariableTags(" + std::to_string(u_boModifiedFlag) + ")");
}

HRESULT FakePattern::UpdateStructForOverlayCalc(char u_boSendEvent)
{
    overlayUpdates.push_back(u_boSendEvent);
    calls.push_back("UpdateStructForOverlayCalc");
    return Logged("UpdateStructForOverlayCalc", "UpdateStructForOverlayCalc(" + std::to_string(u_boSendEvent) + ")");
}

HRESULT FakePattern::SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected,
                                  char u_boUpdate)
{
    // A call scripted to fail leaves the statuses untouched but is still logged below.
    if (failing != "SelectScreen") {
        selected[{u_usPackageNr, u_usScreenNr}] = u_eSelected;
        CComPtr<IColorwayColor> colour;
        // The colourway is optional here: if none can be had, the status is kept in the table
        // alone and the call still succeeds.
        if (selectIntoColorway && SUCCEEDED(GetColorwayColor(&colour)) && colour)
            {
            char found = 0;
            // The argument order turns round: this call takes the screen first, while SelectScreen
            // and the key of `selected` put the package first. Neither its result nor `found`
            // affects the outcome.
            colour->SetSelectedStatusForScreen(u_usScreenNr, u_usPackageNr, u_eSelected, &found);
        }
    }
    return Logged("SelectScreen", "SelectScreen(" + std::to_string(u_usPackageNr) + ", " +
                                      std::to_string(u_usScreenNr) + ", " + std::to_string(u_eSelected) + ", " +
                                      std::to_string(u_boUpdate) + ")");
}

HRESULT FakePattern::GetNrOfPackages(USHORT* u_pusNrOfPackages)
{
    if (!u_pusNrOfPackages)
        return E_POINTER;
    *u_pusNrOfPackages = static_cast<USHORT>(containers.size());
    return S_OK;
}

HRESULT FakePattern::IsValid(char* u_pboValid)
{
    if (!u_pboValid)
        return E_POINTER;
    *u_pboValid = valid;
    return S_OK;
}

HRESULT FakePattern::SetPointerOfBitmapFlag(LONG* u_pdwBitmapFlag)
{
    bitmapFlag = u_pdwBitmapFlag;
    return S_OK;
}

HRESULT FakePattern::SetFullModelInMemory(char u_boFullModelInMemory)
{
    fullModelInMemory.push_back(u_boFullModelInMemory);
    return S_OK;
}

// Packages are added and dropped at the end, so the lower numbers keep their containers and
// contents: going from 3 to 1 drops packages 2 and 1 and leaves 0. The change is made before
// Logged, so it stands even if the call is scripted to fail.
HRESULT FakePattern::SetNrOfPackages(USHORT u_usNrOfPackages)
{
    while (containers.size() > u_usNrOfPackages)
        containers.pop_back();
    while (containers.size() < u_usNrOfPackages)
        containers.push_back(MakeObject<FakeImageModelContainer>());
    return Logged("SetNrOfPackages", "SetNrOfPackages(" + std::to_string(u_usNrOfPackages) + ")");
}

HRESULT FakePattern::RemovePackage(USHORT u_usPackageNr)
{
    // A number out of range returns here without a log entry.
    if (u_usPackageNr >= containers.size())
        return E_INVALIDARG;
    // Later packages move down by one: after removing 1 of 0, 1 and 2, the former package 2
    // answers as 1. The keys in `selected` and `deletedModels` are not renumbered.
    containers.erase(containers.begin() + u_usPackageNr);
    return Logged("RemovePackage", "RemovePackage(" + std::to_string(u_usPackageNr) + ")");
}

HRESULT FakePattern::OverlayInitialize(char u_boCreate)
{
    return Logged("OverlayInitialize", "OverlayInitialize(" + std::to_string(u_boCreate) + ")");
}

HRESULT FakePattern::GetColorwayHeader(IColorwayHeader** u_ppIColorwayHeader)
{
    if (!u_ppIColorwayHeader)
        return E_POINTER;
    *u_ppIColorwayHeader = nullptr;
    USHORT current = 0;
    // A missing colour info and a failed query both end in E_FAIL with the output already null; no
    // error record is set.
    if (!colorInfo || FAILED(colorInfo->GetCurrentColorway(&current)))
        return E_FAIL;
    return colorInfo->GetColorwayHeader(current, u_ppIColorwayHeader);
}

HRESULT FakePattern::GetColorwayColor(IColorwayColor** u_ppIColorwayColor)
{
    // A colour set by the test is handed out without consulting `colorInfo`, so a test can do
    // without a full colour info.
    if (colorwayColor)
        return CopyOut(colorwayColor, u_ppIColorwayColor);
    if (!u_ppIColorwayColor)
        return E_POINTER;
    *u_ppIColorwayColor = nullptr;
    CComPtr<IColorwayHeader> header;
    const HRESULT hr = GetColorwayHeader(&header);
    if (FAILED(hr))
        return hr;
    return header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(u_ppIColorwayColor));
}

// Events bypass Logged, so `failing` cannot stop one; the result comes from the mix-in.
HRESULT FakePattern::InformObservers(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize)
{
    if (onCall)
        onCall();
    Event event{u_eReason, {}};
    // The bytes are copied because the sender's buffer need not outlive the call; a null pointer
    // or a size of 0 or less is recorded as an event without data.
    if (u_pvData && u_inDataSize > 0) {
        const auto* bytes = static_cast<const uint8_t*>(u_pvData);
        event.data.assign(bytes, bytes + u_inDataSize);
    }
    // An event with reason 3 is stored here, as "Event(3)" in `log` and as "event 3" in `calls`.
    // All this happens before the sending, so anything a sink triggers on the pattern while being
    // informed is logged after its cause.
    events.push_back(std::move(event));
    log.push_back("Event(" + std::to_string(u_eReason) + ")");
    calls.push_back("event " + std::to_string(static_cast<int>(u_eReason)));
    return IObservingImpl<FakePattern>::InformObservers(u_eReason, u_pvData, u_inDataSize);
}

CComPtr<FakeScreenOwner> FakeScreenOwner::Make()
{
    return MakeObject<FakeScreenOwner>();
}

HRESULT FakeScreenOwner::AddObserver(IObserverSink* u_pObserverToAdd)
{
    // Refusing comes before the mix-in is reached, so a refused sink is not registered.
    if (refuseAdd) {
        SetError(4350, __LINE__, "FakePattern.cpp");
        return E_FAIL;
    }
    return IObservingImpl<FakeScreenOwner>::AddObserver(u_pObserverToAdd);
}

HRESULT FakeImageModelContainer::GetPicturePosition(USHORT* u_pusModelPosition)
{
    if (!u_pusModelPosition)
        return E_POINTER;
    *u_pusModelPosition = picturePosition;
    return S_OK;
}

HRESULT FakeImageModelContainer::GetQuickMask(IImageModel** u_ppQuickMaskModel, short* u_pshModelNr)
{
    if (!u_ppQuickMaskModel || !u_pshModelNr)
        return E_POINTER;
    *u_ppQuickMaskModel = quickMask;
    if (quickMask)
        quickMask->AddRef();
    *u_pshModelNr = quickMaskNr;
    return S_OK;
}

HRESULT FakeScreenInfo::GetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    // The key is (screen, package), the reverse of the pattern's `selected`.
    auto found = positions.find({u_usScreenNr, u_usPackageNr});
    *u_pshModelNr = found == positions.end() ? -1 : found->second;
    return S_OK;
}

HRESULT FakeScreenInfo::SetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr)
{
    calls.push_back("SetImageModelPosition(" + std::to_string(u_usScreenNr) + ", " + std::to_string(u_usPackageNr) +
                    ", " + std::to_string(u_usModelNr) + ")");
    // Positions are kept as short so that -1 can mean none; a model number of 65535 is logged as
    // such but reads back as -1.
    positions[{u_usScreenNr, u_usPackageNr}] = static_cast<short>(u_usModelNr);
    return S_OK;
}

HRESULT FakeScreenInfo::RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    calls.push_back("RemoveScreenFromPackage(" + std::to_string(u_usScreenNr) + ", " +
                    std::to_string(u_usPackageNr) + ")");
    positions.erase({u_usScreenNr, u_usPackageNr});
    return S_OK;
}

// Only logged: `positions` keeps its entry under the old package number.
HRESULT FakeScreenInfo::ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr)
{
    calls.push_back("ReplacePackageNr(" + std::to_string(u_usScreenNr) + ", " + std::to_string(u_usOldPackageNr) +
                    ", " + std::to_string(u_usNewPackageNr) + ")");
    return S_OK;
}

HRESULT FakeScreenInfo::GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ)
{
    if (!u_pflX || !u_pflY || !u_pflZ)
        return E_POINTER;
    auto found = colors.find(u_usScreenNr);
    const std::array<float, 3> xyz = found == colors.end() ? std::array<float, 3>{0, 0, 0} : found->second;
    *u_pflX = xyz[0];
    *u_pflY = xyz[1];
    *u_pflZ = xyz[2];
    return S_OK;
}

HRESULT FakeScreenInfo::GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    // An entry for the package hides `screenCount`, so AddScreen and RemoveScreen do not change
    // the number reported for such a package.
    auto found = screensOfPackage.find(u_usPackageNr);
    *u_pusNrOfScreens = found == screensOfPackage.end() ? screenCount : found->second;
    return S_OK;
}

CComPtr<FakeScreenInfo> FakeScreenInfo::Make()
{
    return MakeObject<FakeScreenInfo>();
}

HRESULT FakeScreenInfo::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    // The size must match exactly; a longer block is refused as well as a shorter one. The
    // contents are then copied, so `created` stays readable after the caller's block is gone.
    if (!u_pbyCreateInfo || uiBytes != sizeof(InfoHeaderCreateInfo))
        return E_INVALIDARG;
    std::memcpy(&created, u_pbyCreateInfo, sizeof(created));
    return S_OK;
}

HRESULT FakeScreenInfo::Destroy()
{
    calls.push_back("Destroy");
    return S_OK;
}

HRESULT FakeScreenInfo::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    if (!u_ppIFinalDestroy)
        return E_POINTER;
    *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
    AddRef();
    return S_OK;
}

// Leaves a trace and frees nothing; the object's lifetime still follows its reference count.
HRESULT FakeScreenInfo::FinalDestroy()
{
    calls.push_back("FinalDestroy");
    return S_OK;
}

HRESULT FakeScreenInfo::AddScreen(_EHalftoneMode u_eHalftoneMode, USHORT u_usModelNr)
{
    calls.push_back("AddScreen " + std::to_string(u_eHalftoneMode) + " " + std::to_string(u_usModelNr));
    ++screenCount;
    return S_OK;
}

HRESULT FakeScreenInfo::RemoveScreen(USHORT u_usScreenNr)
{
    calls.push_back("RemoveScreen " + std::to_string(u_usScreenNr));
    // The count is unsigned, so taking one from 0 would wrap to 65535; a removal with no screens
    // left is logged but changes nothing.
    if (screenCount > 0)
        --screenCount;
    return S_OK;
}

// Touches neither `positions` nor `screensOfPackage`; a test that reads them back afterwards has
// to fill them itself.
HRESULT FakeScreenInfo::AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr)
{
    calls.push_back("AddScreenToPackage " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usPackageNr) +
                    " " + std::to_string(u_usModelNr));
    return S_OK;
}

HRESULT FakeScreenInfo::SetBaseColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor)
{
    if (!u_pIBaseColor)
        return E_POINTER;
    // Starts at 0 because the result of the query is not looked at: if it fails without writing,
    // black is logged.
    ULONG rgb = 0;
    u_pIBaseColor->GetRGBColor(&rgb);
    char hex[8];
    // The mask drops the top byte, so the text is exactly six digits and fits `hex` with its
    // terminator: 0xFFC08040 becomes "c08040".
    std::snprintf(hex, sizeof(hex), "%06lx", static_cast<unsigned long>(rgb & 0xFFFFFFu));
    calls.push_back("SetBaseColor " + std::to_string(u_usScreenNr) + " " + hex);
    return S_OK;
}

HRESULT FakeScreenInfo::GetScreenNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr, short* u_pshScreenNr)
{
    if (!u_pshScreenNr)
        return E_POINTER;
    // This table is separate from `positions`, so a position set through SetImageModelPosition
    // does not appear here.
    auto found = screenOfModel.find({u_usModelNr, u_usPackageNr});
    *u_pshScreenNr = found == screenOfModel.end() ? -1 : found->second;
    return S_OK;
}

HRESULT FakePattern::GetCurrentPackage(USHORT* u_pusCurrentPackage)
{
    if (!u_pusCurrentPackage)
        return E_POINTER;
    *u_pusCurrentPackage = currentPackage;
    return S_OK;
}

// Only logged; `selected` does not change.
HRESULT FakePattern::SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate)
{
    return Logged("SelectMask", "SelectMask(" + std::to_string(u_usMaskNr) + ", " + std::to_string(u_eSelected) +
                                    ", " + std::to_string(u_boUpdate) + ")");
}

// Reads the table that SelectScreen fills, taking the second number as a model. Queries are logged
// too, so a test that compares the whole log has to expect them.
HRESULT FakePattern::IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr, _ESelectStatus* u_peSelected)
{
    if (!u_peSelected)
        return E_POINTER;
    auto found = selected.find({u_usPackageNr, u_usModelNr});
    *u_peSelected = found == selected.end() ? SelectStatus_Off : found->second;
    return Logged("IsModelSelected",
                  "IsModelSelected(" + std::to_string(u_usPackageNr) + ", " + std::to_string(u_usModelNr) + ")");
}

HRESULT FakePattern::GetQuickMaskMgr(IQuickMaskMgr** u_ppIQuickMaskMgr)
{
    return CopyOut(quickMaskMgr, u_ppIQuickMaskMgr);
}

HRESULT FakePattern::GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod)
{
    if (!u_peCalcMethod)
        return E_POINTER;
    *u_peCalcMethod = overlayCalcMethod;
    return S_OK;
}

HRESULT FakePattern::GetBlendOpacity(USHORT* u_pusOpacity)
{
    if (!u_pusOpacity)
        return E_POINTER;
    *u_pusOpacity = blendOpacity;
    return S_OK;
}

HRESULT FakePattern::GetDisplayMode(_EDisplayMode* u_peDisplayMode)
{
    if (!u_peDisplayMode)
        return E_POINTER;
    *u_peDisplayMode = displayMode;
    return S_OK;
}

// Kept apart from `blendOpacity`, so GetBlendOpacity goes on answering the normal value.
HRESULT FakePattern::SetAlternativeBlendOpacity(USHORT u_usOpacity)
{
    alternativeOpacities.push_back(u_usOpacity);
    return Logged("SetAlternativeBlendOpacity", "SetAlternativeBlendOpacity(" + std::to_string(u_usOpacity) + ")");
}

HRESULT FakePattern::SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode)
{
    alternativeModes.push_back(u_eDisplayMode);
    return Logged("SetAlternativeDisplayMode", "SetAlternativeDisplayMode(" + std::to_string(u_eDisplayMode) + ")");
}

HRESULT FakePattern::GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                        int* u_pinPictureLength, int* u_pinMaskLength,
                                                        _structOverlayCalc** u_ppStructOverlayCalc,
                                                        ICOMOverlay** u_ppIOverlay)
{
    // The overlay pointer is left out of this check because it is optional; a caller that passes
    // null simply gets no overlay.
    if (!u_pinEntireLength || !u_pinScreenLength || !u_pinPictureLength || !u_pinMaskLength || !u_ppStructOverlayCalc)
        return E_POINTER;
    const size_t n = overlayRecords.size();
    // Room for at least one record is requested, so an empty list still yields a block for the
    // caller to free and null is left to mean out of memory.
    auto* records = static_cast<_structOverlayCalc*>(CoTaskMemAlloc((n ? n : 1) * sizeof(_structOverlayCalc)));
    if (!records)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < n; ++i) {
        records[i] = overlayRecords[i];
        // The assignment above copies the bare pointer, so the copy needs a reference of its own
        // besides the one in `baseColors`.
        if (records[i].pIBaseColor)
            records[i].pIBaseColor->AddRef();
        // Cleared so that the copy does not share the mark table of the test's record. A record
        // with usRepeat 5 gets a new block of 5 bytes; one with 0 keeps null.
        records[i].pboMarked = nullptr;
        if (records[i].usRepeat != 0)
            records[i].pboMarked = static_cast<char*>(CoTaskMemAlloc(records[i].usRepeat));
    }
    *u_pinEntireLength = static_cast<int>(n);
    *u_pinScreenLength = overlayLengths[0];
    *u_pinPictureLength = overlayLengths[1];
    *u_pinMaskLength = overlayLengths[2];
    *u_ppStructOverlayCalc = records;
    if (u_ppIOverlay) {
        // Detach passes the single reference to the caller, so the overlay survives the end of
        // this block.
        CComPtr<FakeOverlay> overlay = MakeObject<FakeOverlay>();
        *u_ppIOverlay = overlay.Detach();
    }
    return Logged("GetOverlayStructForCurrentColorway", "GetOverlayStructForCurrentColorway()");
}

CComPtr<FakeQuickMaskMgr> FakeQuickMaskMgr::Make()
{
    return MakeObject<FakeQuickMaskMgr>();
}

HRESULT FakeQuickMaskMgr::GetUpdateRect(ICoordPair* u_pCorner1, ICoordPair* u_pCorner2, _EUpdateMode* u_peUpdateMode)
{
    if (!u_pCorner1 || !u_pCorner2 || !u_peUpdateMode)
        return E_POINTER;
    ++calls;
    *u_peUpdateMode = mode;
    return S_OK;
}

HRESULT FakePattern::GetComments(IComments** u_ppIComments)
{
    return CopyOut(comments, u_ppIComments);
}

HRESULT FakePattern::GetOverview(IOverview** u_ppIOverview)
{
    return CopyOut(overview, u_ppIOverview);
}

// The opacity is stored first, so GetBlendOpacity answers the new value even after a scripted
// failure.
HRESULT FakePattern::SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate)
{
    blendOpacity = u_usOpacity;
    return Logged("SetBlendOpacity",
                  "SetBlendOpacity(" + std::to_string(u_usOpacity) + ", " + std::to_string(int(u_boUpdate)) + ")");
}

HRESULT FakePattern::IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted)
{
    if (!u_pboDeleted)
        return E_POINTER;
    *u_pboDeleted = 0;
    for (const auto& entry : deletedModels) {
        // Pairs are (package, model); the same pair listed twice makes no difference.
        if (entry == std::make_pair(u_usPackageNr, u_usModelNr))
            *u_pboDeleted = 1;
    }
    return S_OK;
}

// The count covers every position in `models`, including null entries and models passed to
// RemoveModel, since that call leaves its entry in place. The caller owns the block and frees it
// with the task allocator.
HRESULT FakeImageModelContainer::GetModelsProperties(USHORT* u_pusNrOfModels, _ModelProperties** u_ppProperties)
{
    if (!u_pusNrOfModels || !u_ppProperties)
        return E_POINTER;
    *u_pusNrOfModels = static_cast<USHORT>(models.size());
    *u_ppProperties = nullptr;
    if (models.empty())
        return S_OK;
    *u_ppProperties = static_cast<_ModelProperties*>(CoTaskMemAlloc(sizeof(_ModelProperties) * models.size()));
    if (!*u_ppProperties)
        return E_OUTOFMEMORY;
    // Task memory comes uninitialised, so it is cleared to give the caller defined values in each
    // field.
    std::memset(*u_ppProperties, 0, sizeof(_ModelProperties) * models.size());
    return S_OK;
}
