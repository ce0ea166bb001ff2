// CScreenInfo: construction and destruction, names, flags, packages, base colour and the three
// sets themselves.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Format.h"

using screeninfo_detail::Raise;

namespace {

// Output mode for each entry of m_sets. Current uses the device value itself as the slot, so this
// order and that of the device values must stay the same.
constexpr uint16_t kModeOfSlot[3] = {OUTPUTPARAM_PLOT, OUTPUTPARAM_ENGRAVE, OUTPUTPARAM_EXPOSE};

// The settings group of one device: its screen type and mesh.
template <class Group>
void ReadGroup(IGeneralSettings* settings, _ScreenType* type, unsigned int* mesh)
{
    // Each device keeps its settings behind its own interface, but with the same two getters, so
    // one template serves all three. The mesh is read into a local and stored only once its call
    // has succeeded.
    CComPtr<Group> group;
    ThrowIfFailed(settings->QueryInterface(com::IidOf<Group>(), reinterpret_cast<void**>(&group)), settings);
    ThrowIfFailed(group->GetScreenType(type), group);
    UINT value = 0;
    ThrowIfFailed(group->GetScreenMesh(&value), group);
    *mesh = value;
}

}  // namespace

// Sets up the flags, one output set per device and the defaults from the settings. Without a
// pattern no sets are made and Current returns null. A model number other than kNoModel enters the
// screen in package 0.
CScreenInfo::CScreenInfo(IPattern* pattern, unsigned short screenNr, unsigned short nrOfShades,
                         unsigned short modelNr)
    : CTagFileObject(kMainID, kSubID, kVersion), COmbraItemObject<CScreenInfo>(true), m_usScreenNr(screenNr),
      m_usNrOfShades(nrOfShades)
{
    if (modelNr != kNoModel)
        m_packages.push_back({0, modelNr});
    ResetFlags(nrOfShades);
    try {
        if (pattern) {
            // Engrave first, then plot, then expose.
            for (int slot : {1, 0, 2}) {
                CComPtr<IOmbraCreate> create;
                ThrowIfFailedChecked(CoCreateInstance(CLSID_OutputParam, nullptr, CLSCTX_INPROC_SERVER,
                                                      IID_IOmbraCreate, reinterpret_cast<void**>(&create)),
                                     nullptr);
                // Each set gets this screen both as the object it observes and as a sink for its
                // own events, so the sets know the screen before its constructor has finished.
                OutputParamCreateInfo info{kModeOfSlot[slot], screenNr, nrOfShades, pattern,
                                           static_cast<IObserving*>(this), static_cast<IObserverSink*>(this)};
                ThrowIfFailedChecked(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), create);
                ThrowIfFailed(create->QueryInterface(IID_IOutputParam, reinterpret_cast<void**>(&m_sets[slot])),
                              create);
            }
        }
        ReadSettingsDefaults();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the sets already
        // created have to be taken down here.
        DropSets();
        throw;
    }
}

// Takes the output device from the settings, then screen type and mesh from that device's group.
// Whatever goes wrong leaves as a COmbraException: those pass unchanged, and the other kinds are
// turned into one.
void CScreenInfo::ReadSettingsDefaults()
{
    try {
        CComPtr<IGeneralSettings> settings;
        DllGetOmbraRegistry(&settings);
        if (!settings)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        _OutputDevice device = DevicePlotter;
        ThrowIfFailed(settings->GetOutputDevice(&device), settings);
        m_eDevice = device;
        switch (device) {
        case DevicePlotter:
            ReadGroup<IPlotOutputParamReg>(settings, &m_eScreenType, &m_uiMesh);
            break;
        case DeviceEngraver:
            ReadGroup<IEngraveOutputParamReg>(settings, &m_eScreenType, &m_uiMesh);
            break;
        case DeviceExposer:
            ReadGroup<IExposeOutputParamReg>(settings, &m_eScreenType, &m_uiMesh);
            break;
        default:
            Raise(SCREENINFO_E_NODEVICE, __LINE__);
        }
    } catch (COmbraException*) {
        throw;
    } catch (const std::bad_alloc&) {
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    } catch (CMemoryException* e) {
        // MFC exceptions are thrown as pointers and must be deleted by whoever ends them.
        // CMemoryException derives from CException, so its handler has to stand first to keep the
        // out-of-memory code.
        e->Delete();
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    } catch (CException* e) {
        e->Delete();
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    } catch (...) {
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    }
}

// Takes down a half-built screen in three passes: destroy the sets, tell the observers once,
// release the references. The sets stay referenced until the event has gone out. Results of
// Destroy are ignored, as an error is already on its way to the caller.
void CScreenInfo::DropSets() noexcept
{
    bool any = false;
    for (auto& set : m_sets) {
        if (set) {
            // Lets go of the pattern; the Destroy event below ends the registration with the screen.
            set->Destroy();
            any = true;
        }
    }
    if (any)
        InformObservers(ObserverEvent_Destroy, nullptr, 0);
    for (auto& set : m_sets)
        set.Release();
}

CScreenInfo::~CScreenInfo()
{
    InformObservers(ObserverEvent_Destroy, nullptr, 0);
    for (auto& set : m_sets) {
        if (set) {
            // COM offers no way to ask for a reference count, but Release returns the new one.
            // After this pair, 1 means that only m_sets holds the set; 2 or more means someone
            // else does too, which is logged and nothing more.
            set.p->AddRef();
            if (set.p->Release() > 1)
                DllLogMsg(4096, __FILE__, __LINE__,
                          "Warning: More than one outstanding reference during ScreenInfo destruction !");
        }
    }
    // The members free themselves in reverse declaration order; the sets and the halftone table
    // go first, as the header expects of a screen it deletes.
    m_halftoneTable.clear();
    for (auto& set : m_sets)
        set.Release();
}

// ---- plain properties --------------------------------------------------------------------------

void CScreenInfo::GetName(BSTR* name) const
{
    if (!name)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *name = m_bstrName.Copy();
}

void CScreenInfo::SetName(BSTR name)
{
    m_bstrName = name;
}

void CScreenInfo::GetProductionName(BSTR* name) const
{
    if (!name)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *name = m_bstrProductionName.Copy();
}

void CScreenInfo::SetProductionName(BSTR name)
{
    m_bstrProductionName = name;
}

void CScreenInfo::GetWrongPPName(BSTR* name) const
{
    if (!name)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *name = m_bstrWrongPPName.Copy();
}

// Changes the number and gives a name only to a screen that has none, so chosen names survive. A
// name given here counts as well: an unnamed screen renumbered to 3 is called "3" and keeps that
// name when it later becomes 5.
void CScreenInfo::Renumber(unsigned short screenNr)
{
    m_usScreenNr = screenNr;
    if (m_bstrName.Length() != 0)
        return;
    if (screenNr > 0) {
        m_bstrName = COmbraBSTR(win32::Format("%d", static_cast<int>(screenNr)).c_str());
        return;
    }
    // Screen 0 is not named after its number but takes text 14 of the text manager.
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (!texts) {
        // Without a text manager screen 0 gets its number as name, as a load names it.
        m_bstrName = COmbraBSTR("0");
        return;
    }
    COmbraBSTR text;
    ThrowIfFailed(texts->GetString(14, &text), texts);
    m_bstrName = std::move(text);
}

void CScreenInfo::GetShowProtect(bool* on) const
{
    if (!on)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *on = m_bShowProtect;
}

void CScreenInfo::GetShowMark(bool* on) const
{
    if (!on)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *on = m_bShowMark;
}

void CScreenInfo::IsBackground(bool* on) const
{
    if (!on)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *on = m_bBackground;
}

void CScreenInfo::MakeBackground()
{
    // Shade 0 is the one that ResetFlags leaves clear; a background has it set in both arrays. A
    // later ResetFlags clears it again without touching m_bBackground.
    m_bBackground = true;
    // A screen without shades has no shade 0 to protect.
    if (!m_protect.empty())
        m_protect[0] = 1;
    if (!m_mark.empty())
        m_mark[0] = 1;
}

// ---- shade flags -------------------------------------------------------------------------------

void CScreenInfo::ResetFlags(unsigned short nrOfShades)
{
    // Every shade starts protected and marked except shade 0: four shades give 0, 1, 1, 1.
    m_protect.assign(nrOfShades, 1);
    m_mark.assign(nrOfShades, 1);
    // A screen of halftone mode 0 has no shade 0 to clear.
    if (nrOfShades > 0) {
        m_protect[0] = 0;
        m_mark[0] = 0;
    }
}

size_t CScreenInfo::ShadeIndex(const std::vector<char>& flags, int shade) const
{
    // The arrays may be shorter than a caller expects (halftone mode 0); nothing reaches past them.
    if (shade < 0 || static_cast<size_t>(shade) >= flags.size())
        Raise(OMBRA_E_INDEX, __LINE__);
    return static_cast<size_t>(shade);
}

// Stores the value as given, where Mark reduces it to 0 or 1. Callers of IsProtected should
// therefore test for nonzero, not for 1.
void CScreenInfo::Protect(int shade, char on)
{
    m_protect[ShadeIndex(m_protect, shade)] = on;
}

void CScreenInfo::Mark(int shade, char on)
{
    m_mark[ShadeIndex(m_mark, shade)] = on != 0 ? 1 : 0;
}

char CScreenInfo::IsProtected(int shade) const
{
    return m_protect[ShadeIndex(m_protect, shade)];
}

char CScreenInfo::IsMarked(int shade) const
{
    return m_mark[ShadeIndex(m_mark, shade)];
}

// Replaces a whole flag array and returns whether any flag changed between zero and nonzero.
// Without transparency the caller's array leaves out shade 0, whose stored flag is kept: for 5
// shades, size must be 5 with transparency and 4 without.
bool CScreenInfo::SetFlags(std::vector<char>& stored, bool transparency, int size, const char* flags)
{
    const int first = transparency ? 0 : 1;
    // Computed in 64 bits, because size + 1 would overflow an int at its largest value.
    const long long n = transparency ? size : static_cast<long long>(size) + 1;
    if (size < 0 || n == 0 || static_cast<size_t>(n) != stored.size())
        Raise(OMBRA_E_INDEX, __LINE__);
    if (size > 0 && !flags)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    for (long long i = first; i < n; ++i) {
        // Compares truth values, not bytes, so a 7 over a stored 1 is no change. The first real
        // difference copies the complete array at once; if there is none, the stored bytes stay as
        // they are.
        if ((flags[i - first] != 0) != (stored[static_cast<size_t>(i)] != 0)) {
            std::memcpy(stored.data() + first, flags, static_cast<size_t>(size));
            return true;
        }
    }
    return false;
}

bool CScreenInfo::SetProtect(bool transparency, int size, const char* flags)
{
    return SetFlags(m_protect, transparency, size, flags);
}

bool CScreenInfo::SetMark(bool transparency, int size, const char* flags)
{
    return SetFlags(m_mark, transparency, size, flags);
}

// Counterpart of SetFlags with the same layout: 5 shades come out as 5 flags with transparency and
// 4 without. The copy is freed with CoTaskMemFree and is null when the count is 0. Both results
// are written only after the allocation has succeeded.
void CScreenInfo::GetFlags(const std::vector<char>& stored, bool transparency, int* size, char** flags)
{
    if (!size || !flags)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    const size_t first = transparency ? 0 : 1;
    // Without shades there is no shade 0 to leave out either: the count stays 0.
    const size_t count = stored.size() > first ? stored.size() - first : 0;
    char* copy = nullptr;
    if (count) {
        copy = static_cast<char*>(CoTaskMemAlloc(count));
        if (!copy)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        std::memcpy(copy, stored.data() + first, count);
    }
    *size = static_cast<int>(count);
    *flags = copy;
}

void CScreenInfo::GetProtect(bool transparency, int* size, char** flags) const
{
    GetFlags(m_protect, transparency, size, flags);
}

void CScreenInfo::GetMark(bool transparency, int* size, char** flags) const
{
    GetFlags(m_mark, transparency, size, flags);
}

// ---- package list ------------------------------------------------------------------------------

unsigned short CScreenInfo::GetImageModelPosition(unsigned short package) const
{
    // A package the screen does not belong to is a normal answer here, kNoModel, whereas
    // SetImageModelPosition raises for it.
    for (const PackageEntry& entry : m_packages) {
        if (entry.package == package)
            return entry.model;
    }
    return kNoModel;
}

void CScreenInfo::SetImageModelPosition(unsigned short package, unsigned short model)
{
    for (PackageEntry& entry : m_packages) {
        if (entry.package == package) {
            entry.model = model;
            return;
        }
    }
    Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
}

// Keeps at most one entry per package. Adding the same pair again does nothing; the same package
// with another model raises, and SetImageModelPosition is the way to change it.
void CScreenInfo::AddScreenToPackage(unsigned short package, unsigned short model)
{
    for (const PackageEntry& entry : m_packages) {
        if (entry.package == package) {
            if (entry.model == model)
                return;
            Raise(SCREENINFO_E_OTHERMODEL, __LINE__);
        }
    }
    m_packages.push_back({package, model});
}

void CScreenInfo::RemoveScreenFromPackage(unsigned short package)
{
    // A package that is not in the list is no error; the list just stays as it was.
    std::erase_if(m_packages, [package](const PackageEntry& entry) { return entry.package == package; });
}

// Keeps the entry's model and its place in the list. An unknown old number is ignored. The new
// number is not looked up first, so callers must pass one the screen does not use yet: the lookups
// stop at the first match.
void CScreenInfo::ReplacePackageNr(unsigned short oldPackage, unsigned short newPackage)
{
    for (PackageEntry& entry : m_packages) {
        if (entry.package == oldPackage) {
            entry.package = newPackage;
            return;
        }
    }
}

void CScreenInfo::GetInvolvedPackages(unsigned short* count, unsigned short** packages) const
{
    if (!count || !packages)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *count = static_cast<unsigned short>(m_packages.size());
    if (m_packages.empty())
        return;
    // Task memory, so the caller frees the list with CoTaskMemFree.
    auto* list = static_cast<unsigned short*>(CoTaskMemAlloc(m_packages.size() * sizeof(unsigned short)));
    if (!list)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    for (size_t i = 0; i < m_packages.size(); ++i)
        list[i] = m_packages[i].package;
    *packages = list;
}

// ---- base colour -------------------------------------------------------------------------------

void CScreenInfo::SetBaseColor(IBaseColor* color)
{
    // Null is accepted and means no colour: GetBaseColor then hands out null, while GetXYZColor
    // raises.
    m_pBaseColor = color;
}

void CScreenInfo::GetBaseColor(IBaseColor** color) const
{
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *color = m_pBaseColor;
    if (*color)
        (*color)->AddRef();
}

void CScreenInfo::GetXYZColor(float* x, float* y, float* z) const
{
    if (!m_pBaseColor)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(m_pBaseColor->GetXYZ(x, y, z), m_pBaseColor);
}

// ---- sets --------------------------------------------------------------------------------------

void CScreenInfo::HandOut(int slot, IOutputParam** set) const
{
    // An empty slot gives null without an error. A set that is handed out carries a reference of
    // its own, which the caller releases.
    if (!set)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *set = m_sets[static_cast<size_t>(slot)];
    if (*set)
        (*set)->AddRef();
}

// Destroys the sets in the order they were created but keeps the references in m_sets. Unlike
// DropSets it raises on the first failure, and the sets after that one are then not reached.
void CScreenInfo::DestroySets()
{
    for (int slot : {1, 0, 2}) {
        IOutputParam* set = m_sets[static_cast<size_t>(slot)];
        if (set)
            ThrowIfFailed(set->Destroy(), set);
    }
}

// Passes the number on to the sets only. The screen's own number changes through Renumber, so a
// full renumbering needs both calls.
void CScreenInfo::SetOutputScreenNr(unsigned short screenNr)
{
    for (auto& set : m_sets) {
        if (set)
            ThrowIfFailed(set->SetScreenNr(screenNr), set);
    }
}

IOutputParam* CScreenInfo::Current() const
{
    // A device outside the three slots has no current set; nothing indexes past them.
    if (m_eDevice < DevicePlotter || m_eDevice > DeviceExposer)
        return nullptr;
    // A borrowed pointer without AddRef, valid as long as m_sets holds the set; it is null when
    // the slot is empty.
    return m_sets[static_cast<size_t>(m_eDevice)];
}

// Takes the line from the caller, so that the error points to the place that needed the set. An
// unsupported device and an empty slot raise the same code.
IOutputParam* CScreenInfo::CurrentOrRaise(int line) const
{
    IOutputParam* set = Current();
    if (!set)
        Raise(SCREENINFO_E_NODEVICE, line);
    return set;
}
