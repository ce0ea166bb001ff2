/*
 * Stands in for a design's headers (colourways, colour info, package container, masks, screen
 * names) so that code under test can call them without real data. Getters answer from public
 * fields and tables that a test fills; the changing calls mostly append a line of text to a
 * per-object list, and some also update the table that the matching getter reads. Colourway
 * headers and the colour info can also write to one shared `journal`, which shows the order of
 * calls across objects. Failure switches make chosen calls return E_FAIL with an error record set
 * first. Objects handed out carry a reference that the caller releases.
 */
#include "testing/fwhost/DesignDoubles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/ScreenDoubles.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"

namespace {

// Creates a COM object of a double class and returns it owned. CreateInstance leaves the reference
// count at zero, so the CComPtr takes the first reference; without it the object would have no
// owner.
template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

// Shared by the name getters. The pointer is tested before the string is allocated, so a null
// `out` leaks nothing; on success the caller owns the BSTR and frees it with SysFreeString.
HRESULT TextOut(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = com::BstrFromUtf8(text);
    return S_OK;
}

}  // namespace

CComPtr<FakeColorwayHeader> FakeColorwayHeader::Make(const std::string& name)
{
    CComPtr<FakeColorwayHeader> colorway = MakeObject<FakeColorwayHeader>();
    colorway->name = name;
    return colorway;
}

// One list for all colourway headers, built on first use. It lives until the program ends, so
// entries from an earlier test stay in it unless they are removed.
std::vector<FakeColorwayHeader::Creation>& FakeColorwayHeader::Created()
{
    static std::vector<Creation> created;
    return created;
}

HRESULT FakeColorwayHeader::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    // The size must match exactly because the copy below reads a whole ColorwayHeaderCreateInfo
    // from the caller's bytes. A rejected call adds nothing to Created().
    if (!u_pbyCreateInfo || uiBytes != sizeof(ColorwayHeaderCreateInfo)) {
        SetError(6, __LINE__, "DesignDoubles.cpp");
        return E_FAIL;
    }
    Creation creation{this, {}};
    // The bytes are copied, so the record stays valid after the caller's buffer is gone. Pointers
    // inside the struct, if any, are copied as they are.
    std::memcpy(&creation.info, u_pbyCreateInfo, sizeof(creation.info));
    Created().push_back(creation);
    return S_OK;
}

HRESULT FakeColorwayHeader::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    if (!u_ppIFinalDestroy)
        return E_POINTER;
    *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
    AddRef();
    return S_OK;
}

HRESULT FakeColorwayHeader::GetName(BSTR* u_pbstrName)
{
    return TextOut(name, u_pbstrName);
}

// Common end of the logged colourway calls. With `fail` set, the call leaves error 4334, returns
// E_FAIL and appears in neither list, so a logged line means the call succeeded.
HRESULT FakeColorwayHeader::Log(std::string call)
{
    if (fail) {
        SetError(4334, __LINE__, "DesignDoubles.cpp");
        return E_FAIL;
    }
    // The journal takes its copy first, because the move below empties `call`.
    if (journal)
        journal->push_back(call);
    calls.push_back(std::move(call));
    return S_OK;
}

// The log text is the verb and then the arguments in parameter order: screen 3 into package 1
// gives "add 3 1". The colourway's screen count is not changed.
HRESULT FakeColorwayHeader::AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    return Log("add " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usPackageNr));
}

HRESULT FakeColorwayHeader::RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    return Log("remove " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usPackageNr));
}

// Logs screen, old package, new package: moving screen 4 from package 2 to 5 gives "replace 4 2
// 5".
HRESULT FakeColorwayHeader::ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr)
{
    return Log("replace " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usOldPackageNr) + " " +
               std::to_string(u_usNewPackageNr));
}

CComPtr<FakeColorInfo> FakeColorInfo::Make(int colorways)
{
    CComPtr<FakeColorInfo> info = MakeObject<FakeColorInfo>();
    // Names count from zero, so Make(2) holds "Colourway 0" and "Colourway 1", and the number in
    // the name equals the index that GetColorwayHeader takes.
    for (int k = 0; k < colorways; ++k)
        info->colorways.push_back(FakeColorwayHeader::Make("Colourway " + std::to_string(k)));
    return info;
}

HRESULT FakeColorInfo::GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader)
{
    if (!u_ppIScreenInfoHeader)
        return E_POINTER;
    *u_ppIScreenInfoHeader = screenInfoHeader;
    // A null header is a valid answer: the caller then gets null with S_OK.
    if (screenInfoHeader)
        screenInfoHeader->AddRef();
    return S_OK;
}

// Looks in `heldColorways` first and falls back to the `colorways` list. The out pointer is
// cleared before the search, so a failed lookup leaves null and not an old value.
HRESULT FakeColorInfo::GetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader** u_ppIColorwayHeader)
{
    if (!u_ppIColorwayHeader)
        return E_POINTER;
    *u_ppIColorwayHeader = nullptr;
    // An entry here wins over the list and need not lie within its range. With two colourways and
    // an entry for 5, number 5 succeeds while number 4 fails with error 4283.
    if (auto held = heldColorways.find(u_usColorwayNr); held != heldColorways.end()) {
        *u_ppIColorwayHeader = held->second;
        (*u_ppIColorwayHeader)->AddRef();
        return S_OK;
    }
    if (u_usColorwayNr >= colorways.size()) {
        SetError(4283, __LINE__, "DesignDoubles.cpp");
        return E_FAIL;
    }
    *u_ppIColorwayHeader = colorways[u_usColorwayNr];
    (*u_ppIColorwayHeader)->AddRef();
    return S_OK;
}

// Counts the `colorways` list only; entries in `heldColorways` do not raise the number.
HRESULT FakeColorInfo::GetNumberOfColorways(USHORT* u_pusNrOfColorways)
{
    if (!u_pusNrOfColorways)
        return E_POINTER;
    *u_pusNrOfColorways = static_cast<USHORT>(colorways.size());
    return S_OK;
}

HRESULT FakeColorInfo::GetCurrentColorway(USHORT* u_pusCurrentColorway)
{
    if (!u_pusCurrentColorway)
        return E_POINTER;
    *u_pusCurrentColorway = currentColorway;
    return S_OK;
}

HRESULT FakeColorInfo::GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode)
{
    if (!u_peColorInfoMode)
        return E_POINTER;
    *u_peColorInfoMode = static_cast<_EColorInfoMode>(mode);
    return S_OK;
}

CComPtr<FakeImageModelContainerHeader> FakeImageModelContainerHeader::Make()
{
    return MakeObject<FakeImageModelContainerHeader>();
}

HRESULT FakeImageModelContainerHeader::GetSaveBitmapFlag(LONG* u_plSaveBitmap)
{
    if (!u_plSaveBitmap)
        return E_POINTER;
    *u_plSaveBitmap = saveBitmap;
    return S_OK;
}

// Keeps each flag in call order, so a test can see both the values and how often the call came.
HRESULT FakeImageModelContainerHeader::SetModifiedExceptBitmap(char u_boModified)
{
    modifiedExceptBitmap.push_back(u_boModified);
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::IsProgressShown(char* u_pboShown)
{
    if (!u_pboShown)
        return E_POINTER;
    *u_pboShown = progressShown;
    return S_OK;
}

// Steps are recorded as they arrive, without clamping or adding up the percentages.
HRESULT FakeImageModelContainerHeader::StepProgress(int u_inPercent)
{
    progressSteps.push_back(u_inPercent);
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::GetLoadModelMode(_ELoadModelMode* u_peLoadModelMode)
{
    if (!u_peLoadModelMode)
        return E_POINTER;
    *u_peLoadModelMode = loadMode;
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::GetMemCacheSize(unsigned int* u_puiCacheWidth)
{
    if (!u_puiCacheWidth)
        return E_POINTER;
    *u_puiCacheWidth = memCacheSize;
    return S_OK;
}

// Answers with the preset `recalcCacheSize` and leaves `memCacheSize` alone; the new size takes
// effect only when ReallocAllModels is called with it.
HRESULT FakeImageModelContainerHeader::RecalcMemCacheSize(unsigned int* u_puiNewCacheWidth, _EPixmapType u_ePixmapType,
                                                          short u_shPackageNr)
{
    if (!u_puiNewCacheWidth)
        return E_POINTER;
    // Logged after the null test, so a rejected call leaves no line. Recalc and Realloc share this
    // list, which keeps their relative order visible.
    memoryCalls.push_back("Recalc " + std::to_string(u_ePixmapType) + " " + std::to_string(u_shPackageNr));
    *u_puiNewCacheWidth = recalcCacheSize;
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::ReallocAllModels(unsigned int u_uiCacheWidth)
{
    memoryCalls.push_back("Realloc " + std::to_string(u_uiCacheWidth));
    // From here on GetMemCacheSize reports this width. After ReallocAllModels(512) the log ends in
    // "Realloc 512" and the getter answers 512.
    memCacheSize = u_uiCacheWidth;
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::GetUndoModelBegin(USHORT* u_pusModelBegin)
{
    if (!u_pusModelBegin)
        return E_POINTER;
    *u_pusModelBegin = undoModelBegin;
    return S_OK;
}

// Puts the header into the Global Interface Table, from which another apartment can fetch it by
// cookie. Zero means not registered, so repeated calls return the same cookie and register once.
DWORD FakeImageModelContainerHeader::RegisterInGit()
{
    if (gitCookie == 0) {
        // The table holds a reference of its own, which keeps this object alive until
        // RevokeFromGit is called.
        ThrowIfFailedNoItf(GetGITNoAddRef()->RegisterInterfaceInGlobal(
            static_cast<IImageModelContainerHeader*>(this), IID_IImageModelContainerHeader, &gitCookie));
    }
    return gitCookie;
}

void FakeImageModelContainerHeader::RevokeFromGit()
{
    // Clearing the cookie makes a second call do nothing and lets RegisterInGit register afresh.
    if (gitCookie != 0) {
        GetGITNoAddRef()->RevokeInterfaceFromGlobal(gitCookie);
        gitCookie = 0;
    }
}

// The count comes from `names`, the same list that bounds GetPackageName, and not from
// `containers`.
HRESULT FakeImageModelContainerHeader::GetNrOfPackages(USHORT* u_pusNrOfPackages)
{
    if (!u_pusNrOfPackages)
        return E_POINTER;
    *u_pusNrOfPackages = static_cast<USHORT>(names.size());
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName)
{
    if (!u_pbstrPackageName)
        return E_POINTER;
    if (u_usPackageNr >= names.size())
        return E_INVALIDARG;
    // As the container header hands names out: exactly 20 units, zeros after the name.
    std::u16string text(20, u'\0');
    BSTR name = com::BstrFromUtf8(names[u_usPackageNr]);
    // The view points into the BSTR, so the string may be freed only after the replace below has
    // copied from it.
    const std::u16string_view view = com::BstrView(name);
    // Replaces as many zeros as it writes units, which keeps the text at 20. A 9-unit name leaves
    // 11 zeros after it; a 25-unit name is cut to its first 20.
    text.replace(0, std::min<size_t>(view.size(), 20), view.substr(0, 20));
    SysFreeString(name);
    *u_pbstrPackageName = SysAllocStringLen(text.data(), 20);
    return S_OK;
}

CComPtr<FakeMaskInfoHeader> FakeMaskInfoHeader::Make()
{
    return MakeObject<FakeMaskInfoHeader>();
}

// `names` holds ordinary and alpha masks together, with the alpha masks at the end, so the
// ordinary count is the rest. Five names with `alphaMasks` 2 give three ordinary masks.
// `alphaMasks` must not exceed the number of names, or the subtraction wraps.
HRESULT FakeMaskInfoHeader::GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks)
{
    if (!u_pusNrOfOrdinaryMasks || !u_pusNrOfAlphaMasks)
        return E_POINTER;
    *u_pusNrOfAlphaMasks = alphaMasks;
    *u_pusNrOfOrdinaryMasks = static_cast<USHORT>(names.size() - alphaMasks);
    return S_OK;
}

HRESULT FakeMaskInfoHeader::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    // Only an exact size passes, since the copy below takes the whole struct. A rejected call
    // leaves `created` as it was; unlike the colourway header's Create, it sets no error record.
    if (!u_pbyCreateInfo || uiBytes != sizeof(InfoHeaderCreateInfo))
        return E_INVALIDARG;
    std::memcpy(&created, u_pbyCreateInfo, sizeof(created));
    return S_OK;
}

// Only the call is noted. Together with FinalDestroy below it shows the order of the two teardown
// steps in `calls`.
HRESULT FakeMaskInfoHeader::Destroy()
{
    calls.push_back("Destroy");
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetFinalDestroy(IFinalDestroy** pDestroy)
{
    if (!pDestroy)
        return E_POINTER;
    *pDestroy = static_cast<IFinalDestroy*>(this);
    AddRef();
    return S_OK;
}

HRESULT FakeMaskInfoHeader::FinalDestroy()
{
    calls.push_back("FinalDestroy");
    return S_OK;
}

HRESULT FakeMaskInfoHeader::AddMask(USHORT u_usModelNr)
{
    calls.push_back("AddMask " + std::to_string(u_usModelNr));
    // Inserts before the alpha masks so that they stay last, which GetNrOfMasks relies on. With
    // five names, two of them alpha, the new "Mask 5" lands at index 3 and the alpha masks move to
    // 4 and 5. The number in the name is the count before the insertion.
    names.insert(names.end() - alphaMasks, "Mask " + std::to_string(names.size()));
    return S_OK;
}

HRESULT FakeMaskInfoHeader::RemoveMask(USHORT u_usMaskNr)
{
    calls.push_back("RemoveMask " + std::to_string(u_usMaskNr));
    // A number past the end is logged but erases nothing, and the call still succeeds. Masks
    // behind an erased one move down by one.
    if (u_usMaskNr < names.size())
        names.erase(names.begin() + u_usMaskNr);
    return S_OK;
}

HRESULT FakeMaskInfoHeader::SetCurrentOrdinaryMask(USHORT u_usMaskNr)
{
    calls.push_back("SetCurrentOrdinaryMask " + std::to_string(u_usMaskNr));
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetImageModelPosition(USHORT u_usMaskNr, short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    // A mask without an entry answers -1, which the caller must tell apart from model 0.
    // SetImageModelPosition below fills this table.
    auto found = modelOfMask.find(u_usMaskNr);
    *u_pshModelNr = found == modelOfMask.end() ? -1 : found->second;
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetModelNrForCurrentOrdinaryMask(short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    *u_pshModelNr = currentOrdinaryModel;
    return S_OK;
}

HRESULT FakeMaskInfoHeader::SetImageModelPosition(USHORT u_usMaskNr, short u_shModelNr)
{
    calls.push_back("SetImageModelPosition(" + std::to_string(u_usMaskNr) + ", " + std::to_string(u_shModelNr) + ")");
    // Stored as well as logged, so GetImageModelPosition returns the new model straight away; a
    // second call for the same mask overwrites the first.
    modelOfMask[u_usMaskNr] = u_shModelNr;
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetPackageNrForAlphaMask(USHORT u_usMaskNr, short* u_pshPackageNr)
{
    if (!u_pshPackageNr)
        return E_POINTER;
    // As with models, -1 means that the mask has no package.
    auto found = packageOfMask.find(u_usMaskNr);
    *u_pshPackageNr = found == packageOfMask.end() ? -1 : found->second;
    return S_OK;
}

// The call is only logged; GetPackageNrForAlphaMask goes on answering from what `packageOfMask`
// already holds.
HRESULT FakeMaskInfoHeader::SetPackageNrForAlphaMask(USHORT u_usMaskNr, short u_shPackageNr)
{
    calls.push_back("SetPackageNrForAlphaMask " + std::to_string(u_usMaskNr) + " " + std::to_string(u_shPackageNr));
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName)
{
    // The number is tested first, so a bad number gives E_INVALIDARG even with a null pointer;
    // with a good number TextOut reports the null as E_POINTER.
    if (u_usMaskNr >= names.size())
        return E_INVALIDARG;
    return TextOut(names[u_usMaskNr], u_pstrMaskName);
}

CComPtr<FakeScreenNames> FakeScreenNames::Make(std::vector<std::string> names)
{
    CComPtr<FakeScreenNames> screens = MakeObject<FakeScreenNames>();
    screens->names = std::move(names);
    return screens;
}

// The first argument is ignored, so the answer is the same for whatever value is passed there.
HRESULT FakeScreenNames::GetNrOfScreens(USHORT, USHORT* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    *u_pusNrOfScreens = static_cast<USHORT>(names.size());
    return S_OK;
}

HRESULT FakeScreenNames::GetName(USHORT u_usScreenNr, BSTR* u_pstrName)
{
    if (u_usScreenNr >= names.size())
        return E_INVALIDARG;
    return TextOut(names[u_usScreenNr], u_pstrName);
}

HRESULT FakeColorwayHeader::GetNrOfScreens(USHORT* u_pusNrOfScreens, char* u_pboBlotch)
{
    // Both outputs are required; if either is null, neither is written.
    if (!u_pusNrOfScreens || !u_pboBlotch)
        return E_POINTER;
    *u_pusNrOfScreens = screens;
    *u_pboBlotch = blotch;
    return S_OK;
}

// Reports the screen as found whether or not the table knew it, and stores the status under the
// pair of screen and package.
HRESULT FakeColorwayHeader::SetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                     _ESelectStatus u_eToggleStatus, char u_boUpdate, char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = 1;
    // Stored before Log runs, so a call that fails because of `fail` still changes what
    // GetToggleStatusForScreen returns.
    toggleStatus[{u_usScreenNr, u_usPackageNr}] = u_eToggleStatus;
    // `u_boUpdate` is a char, but to_string promotes it to int, so a flag of 1 is written as the
    // digit 1.
    return Log("toggle " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usPackageNr) + " " +
               std::to_string(u_eToggleStatus) + " " + std::to_string(u_boUpdate));
}

HRESULT FakeColorwayHeader::SetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus u_eSelectedStatus, char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = 1;
    // Selection and toggling have separate tables, so selecting a screen leaves its toggle status
    // unchanged. As above, the entry is written even if Log then fails.
    selectedStatus[{u_usScreenNr, u_usPackageNr}] = u_eSelectedStatus;
    return Log("select " + std::to_string(u_usScreenNr) + " " + std::to_string(u_usPackageNr) + " " +
               std::to_string(u_eSelectedStatus));
}

HRESULT FakeColorInfo::GetNumberOfScreens(USHORT, USHORT* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    *u_pusNrOfScreens = screens;
    return S_OK;
}

namespace {

// Adds the line to the object's own list and, when a test has set one, to the shared journal.
// Since several doubles may write to one journal, it gives the order between objects that the
// separate lists cannot.
void Journal(std::vector<std::string>& calls, std::vector<std::string>* journal, const std::string& call)
{
    calls.push_back(call);
    if (journal)
        journal->push_back(call);
}

}  // namespace

HRESULT FakeColorInfo::SetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eSelectedStatus,
                                                   char u_boUpdate, char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = 1;
    pictureSelected[u_usPackageNr] = u_eSelectedStatus;
    // The word "picture" keeps these lines apart from the colourway's "select" and "toggle" lines
    // in a shared journal. Package 2 with status value 1 and no update gives "picture select 2 1
    // 0".
    Journal(calls, journal, "picture select " + std::to_string(u_usPackageNr) + " " +
                                std::to_string(u_eSelectedStatus) + " " + std::to_string(u_boUpdate));
    return S_OK;
}

HRESULT FakeColorInfo::SetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eToggleStatus,
                                                 char u_boUpdate, char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = 1;
    pictureToggle[u_usPackageNr] = u_eToggleStatus;
    Journal(calls, journal, "picture toggle " + std::to_string(u_usPackageNr) + " " +
                                std::to_string(u_eToggleStatus) + " " + std::to_string(u_boUpdate));
    return S_OK;
}

// Only records the request; neither `masks` nor the mask info header changes.
HRESULT FakeColorInfo::RemoveMask(USHORT u_usMaskNr)
{
    Journal(calls, journal, "remove mask " + std::to_string(u_usMaskNr));
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetMaskNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr, short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    // The key is model first and then package; swapping them would look up another mask. A pair
    // without an entry answers -1.
    auto found = maskOfModel.find({u_usModelNr, u_usPackageNr});
    *u_pshMaskNr = found == maskOfModel.end() ? -1 : found->second;
    return S_OK;
}

// Makes a new colour on each call, so what a caller does to one does not show in the next. Its
// `trc` comes from `trcColors`, or is 0 for a screen without an entry.
HRESULT FakeColorwayHeader::GetColor(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor)
{
    if (!u_ppIBaseColor)
        return E_POINTER;
    CComPtr<FakeBaseColor> color = FakeBaseColor::Make(0, 0, 0);
    if (!color)
        return E_OUTOFMEMORY;
    auto found = trcColors.find(u_usScreenNr);
    color->trc = found == trcColors.end() ? 0 : found->second;
    *u_ppIBaseColor = color.Detach();
    return S_OK;
}

HRESULT FakeColorInfo::RemovePicture(USHORT u_usPackageNr, char u_boAndPackage)
{
    // The char flag is cast to int so that the line shows its number. Only the log changes: the
    // picture's stored statuses stay.
    calls.push_back("remove picture " + std::to_string(u_usPackageNr) + " " + std::to_string(int(u_boAndPackage)));
    if (journal)
        journal->push_back(calls.back());
    return S_OK;
}

HRESULT FakeColorInfo::AddMask(char u_boImageModel, _EModelType u_eMaskType, unsigned int u_uiFillColor,
                               short u_shPackageNrForAlphaMask)
{
    // The line lists the image model flag, mask type, fill colour and alpha package, all as
    // numbers; a package of -1 appears as "-1".
    calls.push_back("add mask " + std::to_string(int(u_boImageModel)) + " " + std::to_string(int(u_eMaskType)) + " " +
                    std::to_string(u_uiFillColor) + " " + std::to_string(u_shPackageNrForAlphaMask));
    if (journal)
        journal->push_back(calls.back());
    return S_OK;
}

HRESULT FakeColorInfo::AddScreen(_EHalftoneMode u_eHalftoneMode, IBaseColor*, unsigned int, USHORT u_usPackageNr,
                                 char u_boIntoColorInfo, USHORT u_usScreenNr, int u_inPosition, char u_boImageModel,
                                 char u_boBackground)
{
    // The colour and the unnamed number after it are left out of the line, so a test cannot check
    // them here.
    calls.push_back("add screen " + std::to_string(int(u_eHalftoneMode)) + " " + std::to_string(u_usPackageNr) + " " +
                    std::to_string(int(u_boIntoColorInfo)) + " " + std::to_string(u_usScreenNr) + " " +
                    std::to_string(u_inPosition) + " " + std::to_string(int(u_boImageModel)) + " " +
                    std::to_string(int(u_boBackground)));
    if (journal)
        journal->push_back(calls.back());
    // Runs after the logging, so the hook finds this call already in `calls`, and whatever it logs
    // itself comes later. It lets a test change state in the middle of the operation under test.
    if (onAddScreen)
        onAddScreen(u_usPackageNr);
    return S_OK;
}

HRESULT FakeColorInfo::RemoveAlphaMaskButNotModel(USHORT u_usMaskNr)
{
    calls.push_back("remove alpha mask " + std::to_string(u_usMaskNr));
    if (journal)
        journal->push_back(calls.back());
    return S_OK;
}

HRESULT FakeColorInfo::GetNumberOfMasks(USHORT* u_pusNrOfMasks)
{
    if (!u_pusNrOfMasks)
        return E_POINTER;
    *u_pusNrOfMasks = masks;
    return S_OK;
}

HRESULT FakeColorInfo::SetPictureProperties(USHORT u_usNrOfPackages, _UIModelProperties* u_pstructUIPictureProp)
{
    // A null array is accepted only with a count of 0; that call then records an empty list.
    if (!u_pstructUIPictureProp && u_usNrOfPackages)
        return E_POINTER;
    // Each call adds one list holding copies of the caller's entries: a call with three packages
    // adds one list of three.
    pictureProperties.emplace_back(u_pstructUIPictureProp, u_pstructUIPictureProp + u_usNrOfPackages);
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetAlphaMaskNrForPackage(USHORT u_usPackageNr, short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    // Looks up by package where GetPackageNrForAlphaMask looks up by mask. The two tables are
    // independent, so a test that needs both directions has to fill both.
    auto found = alphaMaskOfPackage.find(u_usPackageNr);
    *u_pshMaskNr = found == alphaMaskOfPackage.end() ? short{-1} : found->second;
    return S_OK;
}

HRESULT FakeColorInfo::AddPictureProperties(_UIModelProperties u_structUIPictureProp)
{
    // Only the package number of the struct is logged; its other fields leave no trace.
    calls.push_back("add picture properties " + std::to_string(u_structUIPictureProp.usPackageNr));
    if (journal)
        journal->push_back(calls.back());
    return S_OK;
}

// ---- the selection and package calls the pattern's views make ------------------------------------

namespace {

// The status of `key` in `table`: Off and not found for a key not in it.
template <class Key>
HRESULT StatusOut(const std::map<Key, _ESelectStatus>& table, const Key& key, _ESelectStatus* status, char* found)
{
    if (!status)
        return E_POINTER;
    // Uses find and not operator[], so a query never adds an entry, and an unknown key stays
    // unknown.
    auto entry = table.find(key);
    *status = entry == table.end() ? SelectStatus_Off : entry->second;
    // `found` is optional. It separates a stored Off from a missing key, both of which give
    // SelectStatus_Off.
    if (found)
        *found = entry == table.end() ? 0 : 1;
    return S_OK;
}

}  // namespace

HRESULT FakeColorwayHeader::GetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus* u_peSelectedStatus, char* u_pboFound)
{
    // The pair type is written out because the template deduces Key from both the table and this
    // argument; a braced list would not serve here.
    return StatusOut(selectedStatus, std::pair<USHORT, USHORT>(u_usScreenNr, u_usPackageNr), u_peSelectedStatus,
                     u_pboFound);
}

HRESULT FakeColorwayHeader::GetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                     _ESelectStatus* u_peToggleStatus, char* u_pboFound)
{
    return StatusOut(toggleStatus, std::pair<USHORT, USHORT>(u_usScreenNr, u_usPackageNr), u_peToggleStatus,
                     u_pboFound);
}

HRESULT FakeColorInfo::GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader)
{
    if (!u_ppIMaskInfoHeader)
        return E_POINTER;
    *u_ppIMaskInfoHeader = maskInfoHeader;
    // The reference is the caller's; a design without a mask header answers null with S_OK.
    if (maskInfoHeader)
        maskInfoHeader->AddRef();
    return S_OK;
}

HRESULT FakeColorInfo::GetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peSelectedStatus,
                                                   char* u_pboFound)
{
    // Reads the table that SetSelectedStatusForPicture writes; before the first set, a package
    // reads as Off and not found.
    return StatusOut(pictureSelected, u_usPackageNr, u_peSelectedStatus, u_pboFound);
}

HRESULT FakeColorInfo::GetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peToggleStatus,
                                                 char* u_pboFound)
{
    return StatusOut(pictureToggle, u_usPackageNr, u_peToggleStatus, u_pboFound);
}

HRESULT FakeMaskInfoHeader::SetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus)
{
    calls.push_back("SetSelectedStatusForMask " + std::to_string(u_usMaskNr) + " " + std::to_string(u_eToggleStatus));
    // Overwrites an earlier status for the same mask number; GetSelectedStatusForMask reads it
    // back.
    maskSelected[u_usMaskNr] = u_eToggleStatus;
    return S_OK;
}

HRESULT FakeMaskInfoHeader::GetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus)
{
    // This call has no output for whether the mask was found, so an unknown mask looks the same as
    // one that is Off.
    return StatusOut(maskSelected, u_usMaskNr, u_peToggleStatus, nullptr);
}

HRESULT FakeMaskInfoHeader::GetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus)
{
    // `maskToggle` is separate from `maskSelected`, so selecting a mask does not alter this
    // answer.
    return StatusOut(maskToggle, u_usMaskNr, u_peToggleStatus, nullptr);
}

HRESULT FakeImageModelContainerHeader::AddImageModelContainer(BSTR u_bstrPAckageName, BSTR u_bstrPictureName,
                                                              unsigned int u_uiShapeOffsetX,
                                                              unsigned int u_uiShapeOffsetY,
                                                              unsigned int u_uiShapeWidth,
                                                              unsigned int u_uiShapeHeight,
                                                              unsigned int u_uiFillColorForMask)
{
    // Tested before anything is logged or added, so a failing call leaves both lists as they were.
    // The record carries the number the test stored in `packageFails`.
    if (packageFails) {
        SetError(packageFails, __LINE__, "DesignDoubles.cpp");
        return E_FAIL;
    }
    const std::string name = com::BstrToUtf8(u_bstrPAckageName);
    packageCalls.push_back("add " + name + " " + com::BstrToUtf8(u_bstrPictureName) + " " +
                           std::to_string(u_uiShapeOffsetX) + " " + std::to_string(u_uiShapeOffsetY) + " " +
                           std::to_string(u_uiShapeWidth) + " " + std::to_string(u_uiShapeHeight) + " " +
                           std::to_string(u_uiFillColorForMask));
    // The container and its name are added together, so that one package number fits both lists.
    containers.push_back(CComPtr<IImageModelContainer>(MakeObject<FakeImageModelContainer>()));
    names.push_back(name);
    // The pattern is told last, once the new package is in place, and its result becomes the
    // result of this call. Adding to two containers sends it 3.
    if (pattern)
        return pattern->SetNrOfPackages(static_cast<USHORT>(containers.size()));
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::RemoveImageModelContainer(USHORT u_usPackageNr)
{
    if (packageFails) {
        SetError(packageFails, __LINE__, "DesignDoubles.cpp");
        return E_FAIL;
    }
    packageCalls.push_back("remove " + std::to_string(u_usPackageNr));
    // Package 0 stays in place and a number past the end is ignored; both still return S_OK and
    // are logged. Removing 1 of three packages moves package 2 down to 1.
    if (u_usPackageNr > 0 && u_usPackageNr < containers.size())
        containers.erase(containers.begin() + u_usPackageNr);
    if (u_usPackageNr > 0 && u_usPackageNr < names.size())
        names.erase(names.begin() + u_usPackageNr);
    return S_OK;
}

HRESULT FakeImageModelContainerHeader::SetMinRequiredNrOfFileLines(int u_inNrOfLines)
{
    minLines.push_back(u_inNrOfLines);
    return S_OK;
}

// ---- Clones of a pattern ----------------------------------------------------------------------

HRESULT FakeColorInfo::Clone(IColorInfo** u_ppIColorInfo, IPattern* u_pIPattern)
{
    if (!u_ppIColorInfo)
        return E_POINTER;
    // `cloneFails` is both the switch and the error number: any value but zero makes the call
    // fail, with no clone recorded.
    if (cloneFails) {
        SetError(cloneFails, __LINE__, "FakeColorInfo");
        return E_FAIL;
    }
    // The clone gets as many colourways as this object, but new ones with default names. The
    // current colourway, mode and status tables are not carried over.
    CComPtr<FakeColorInfo> clone = Make(static_cast<int>(colorways.size()));
    clone->boundTo = u_pIPattern;
    // Both headers are shared with the source and not cloned, so a change to one shows through
    // both colour infos.
    clone->screenInfoHeader = screenInfoHeader;
    clone->maskInfoHeader = maskInfoHeader;
    // Recorded before Detach, which leaves the local pointer empty.
    clones.push_back(clone);
    *u_ppIColorInfo = clone.Detach();
    return S_OK;
}

HRESULT FakeColorInfo::SetColorInfoMode(_EColorInfoMode u_eColorInfoMode)
{
    mode = u_eColorInfoMode;
    return S_OK;
}

namespace {

// Common body of the two header clones, which differ only in the text they log. A failure returns
// before the call, the pattern or the clone is recorded.
HRESULT HandOutHeaderClone(FakeImageModelContainerHeader& source, IImageModelContainerHeader** out,
                           IPattern* pattern, std::string call)
{
    if (!out)
        return E_POINTER;
    if (source.cloneFails) {
        source.SetError(source.cloneFails, __LINE__, "FakeImageModelContainerHeader");
        return E_FAIL;
    }
    source.cloneCalls.push_back(std::move(call));
    source.clonedFor = pattern;
    CComPtr<FakeImageModelContainerHeader> clone = FakeImageModelContainerHeader::Make();
    // Copies the list and not the containers behind it. Later additions to one header's list do
    // not reach the other, and the package names are not copied.
    clone->containers = source.containers;
    source.clones.push_back(clone);
    *out = clone.Detach();
    return S_OK;
}

}  // namespace

HRESULT FakeImageModelContainerHeader::CloneWithEmptyModels(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                            IPattern* u_pIPattern, int u_inMinNrOfLines,
                                                            char u_boWriteDirectlyIntoFile)
{
    // Logs the line count and the direct-write flag as numbers, for example "empty 16 1"; neither
    // affects the clone that is made.
    return HandOutHeaderClone(*this, u_ppImageModelContainerHeader, u_pIPattern,
                              "empty " + std::to_string(u_inMinNrOfLines) + " " +
                                  std::to_string(int(u_boWriteDirectlyIntoFile)));
}

HRESULT FakeImageModelContainerHeader::PreviewClone(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                    IPattern* u_pIPattern, int u_inFileStartX, int u_inFileStartY,
                                                    unsigned int u_uiHeightInFile, unsigned int u_uiWidthInFile)
{
    // The log keeps the parameter order, in which height comes before width: start 10, 20 with
    // height 30 and width 40 gives "preview 10 20 30 40".
    return HandOutHeaderClone(*this, u_ppImageModelContainerHeader, u_pIPattern,
                              "preview " + std::to_string(u_inFileStartX) + " " + std::to_string(u_inFileStartY) +
                                  " " + std::to_string(u_uiHeightInFile) + " " + std::to_string(u_uiWidthInFile));
}

HRESULT FakeImageModelContainerHeader::SetPriority(_EPriorityLevel u_ePriority)
{
    priority = u_ePriority;
    return S_OK;
}

// Returns the identity order over the screens plus two more entries: with `screens` 3 the count is
// 5 and the sequence 0, 1, 2, 3, 4. The caller frees the array with CoTaskMemFree.
HRESULT FakeColorwayHeader::GetSequence(USHORT, USHORT* u_pusNrOfScreens, USHORT** u_ppusSequence, char)
{
    if (!u_pusNrOfScreens || !u_ppusSequence)
        return E_POINTER;
    const USHORT count = static_cast<USHORT>(screens + 2);
    *u_ppusSequence = static_cast<USHORT*>(CoTaskMemAlloc(sizeof(USHORT) * count));
    // If the allocation fails, the array pointer is null and the count is left unwritten.
    if (!*u_ppusSequence)
        return E_OUTOFMEMORY;
    for (USHORT i = 0; i < count; ++i)
        (*u_ppusSequence)[i] = i;
    *u_pusNrOfScreens = count;
    return S_OK;
}
