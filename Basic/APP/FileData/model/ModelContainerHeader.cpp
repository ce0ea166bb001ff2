// The header's life cycle, its record, the direct-write mode and the free list.
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/ModelContainerHeaderSupport.h"

#include <algorithm>
#include <cstring>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "Includes/SettingsItf.h"
#include "platform/mfc/String.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/win32/Display.h"
#include "platform/win32/Gdi.h"


HRESULT WINAPI CImageModelContainerHeader::UpdateRegistry(BOOL bRegister)
{
    // The class is registered as apartment threaded, so a thread of another apartment has to reach
    // it through a marshalled interface, such as the one behind the global table cookie that
    // Create registers.
    return ::com::detail::UpdateRegistryOfClass(GetObjectCLSID(), "Model.ImageModelContainerHeader.1",
                                                "Model.ImageModelContainerHeader", "ImageModelContainerHeader Class",
                                                THREADFLAGS_APARTMENT, bRegister);
}

// The table has its full length from the start, so an entry can be indexed before any package
// exists. The free list also lives as long as the header, and the methods below use it without a
// null check.
CImageModelContainerHeader::CImageModelContainerHeader()
    : CTagFileObject(kMainID, 0, kVersion), m_vTable(kTableEntries), m_pFreeList(std::make_unique<CFreeListInTmpFile>())
{
}

// Catches what is left when Destroy did not run or did not finish. After a complete Destroy the
// containers are gone and both cookies are zero, so nothing is ended or revoked twice. An Ombra
// exception from one container is deleted and the loop goes on, because a destructor must not let
// it escape.
CImageModelContainerHeader::~CImageModelContainerHeader()
{
    for (CComPtr<IImageModelContainer>& c : m_vContainers) {
        try {
            EndContainer(c);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }
    IGlobalInterfaceTable* git = GetGITNoAddRef();
    if (git && m_dwHeaderCookie) {
        git->RevokeInterfaceFromGlobal(m_dwHeaderCookie);
    }
    if (git && m_dwPatternCookie) {
        git->RevokeInterfaceFromGlobal(m_dwPatternCookie);
    }
}

// Turns the exceptions of the settings lookup into result codes, so that none crosses the COM
// creation path. An Ombra exception becomes E_NOINTERFACE whatever its own error number was.
HRESULT CImageModelContainerHeader::OwnFinalConstruct()
{
    try {
        unsigned base = 0;
        double power = 0;
        ReadSettings(base, power);
        // All three demand figures start at the configured base value; a later estimate or load
        // may move them apart.
        m_uiMaxDemand = m_uiLowDemand = m_uiMemoryAmount = base;
        // The minimum follows the screen width with integer division: 1920 pixels give 60 lines,
        // 1366 pixels give 42.
        m_uiMinFileLines = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN)) / 32;
    } catch (COmbraException* e) {
        e->Delete();
        return E_NOINTERFACE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_POINTER;
    }
    return S_OK;
}

void CImageModelContainerHeader::ReadSettings(unsigned& base, double& power) const
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    CComPtr<IMemorySettings> memory = headersupport::QueryOrRaise<IMemorySettings>(settings, __LINE__);
    UINT mb = 0;
    ThrowIfFailed(memory->GetPatternBaseMemUsage(&mb), memory);
    float p = 0;
    ThrowIfFailed(memory->GetMemIncreasePowerValue(&p), memory);
    // The results are handed over only after both settings were read, so a failure leaves the
    // caller's variables as they were.
    base = mb;
    power = p;
}

// ---- helpers -----------------------------------------------------------------------------------

void CImageModelContainerHeader::CheckPackage(USHORT package, int line) const
{
    // Both limits are needed because the count and the array can differ: Destroy empties the array
    // but leaves the count, and a package number has to be refused then too.
    if (package >= m_usNrOfPackages || package >= m_vContainers.size()) {
        headersupport::Raise(kHeaderErrorRange, line);
    }
}

// Collects everything a new container needs to know about its surroundings. Create passes kind 2
// for its fresh package, the load and undo paths pass 3. The cookies are copied by value, so they
// must have been registered before this is called.
ModelContainerCreateInfo CImageModelContainerHeader::CreationInfo(uint32_t cacheWidth, const PackageEntry& shape,
                                                                  uint32_t kind, uint16_t package) const
{
    ModelContainerCreateInfo info;
    info.uiCacheWidth = cacheWidth;
    info.uiShapeOffsetX = shape.shapeX;
    info.uiShapeOffsetY = shape.shapeY;
    info.uiShapeWidth = shape.shapeWidth;
    info.uiShapeHeight = shape.shapeHeight;
    info.uiModelState = kind;
    info.dwPatternCookie = m_dwPatternCookie;
    info.pPattern = m_pPattern;
    info.usMainId = kModelPackageMainId;
    info.dwHeaderCookie = m_dwHeaderCookie;
    // The method is const but the container receives a plain interface pointer, hence the cast.
    // Like the free list pointer below, it is handed over raw.
    info.pHeader = static_cast<IImageModelContainerHeader*>(const_cast<CImageModelContainerHeader*>(this));
    info.pFreeList = m_pFreeList.get();
    info.usPackageNr = package;
    info.boWriteDirectly = static_cast<char>(m_boWriteDirectly);
    return info;
}

// Creates the COM object, initialises it through IOmbraCreate and returns it with one reference
// held. A container whose Create fails is ended here, so callers never see a half-built one.
CComPtr<IImageModelContainer> CImageModelContainerHeader::MakeContainer(const ModelContainerCreateInfo& info)
{
    CComObject<CImageModelContainer>* object = nullptr;
    const HRESULT hr = CComObject<CImageModelContainer>::CreateInstance(&object);
    if (FAILED(hr) || !object) {
        // A success code without an object is treated as out of memory, so the code below can rely
        // on the pointer.
        ThrowIfFailedNoItf(FAILED(hr) ? hr : E_OUTOFMEMORY);
    }
    // CreateInstance delivers the object with a reference count of zero. The smart pointer takes
    // the first reference before the query below, whose release would otherwise destroy the
    // object.
    CComPtr<IImageModelContainer> container(static_cast<IImageModelContainer*>(object));
    CComPtr<IOmbraCreate> create = headersupport::QueryOrRaise<IOmbraCreate>(container, __LINE__);
    // Create takes a writable byte pointer, so it gets a copy and the caller's structure stays
    // unchanged.
    ModelContainerCreateInfo copy = info;
    const HRESULT created = create->Create(reinterpret_cast<BYTE*>(&copy), sizeof copy);
    if (FAILED(created)) {
        // The exception is raised while the container is still alive and then held back during the
        // cleanup. A second failure while ending the container is dropped, and the caller receives
        // the original reason.
        COmbraException* failure = nullptr;
        try {
            ThrowIfFailed(created, create);
        } catch (COmbraException* e) {
            failure = e;
        }
        try {
            EndContainer(container);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw failure;
    }
    return container;
}

void CImageModelContainerHeader::EndContainer(CComPtr<IImageModelContainer>& container)
{
    DestroyAndFinalRelease(container);
}

void CImageModelContainerHeader::EndContainers(std::vector<CComPtr<IImageModelContainer>>& containers)
{
    // Every package is ended; the first failure is reported after the last.
    COmbraException* first = nullptr;
    for (CComPtr<IImageModelContainer>& c : containers) {
        try {
            EndContainer(c);
        } catch (COmbraException* e) {
            // Only one exception pointer can be thrown, so the later ones must be deleted here or
            // they would leak.
            if (first) {
                e->Delete();
            } else {
                first = e;
            }
        }
    }
    // The array is emptied before the throw, so even after a failure no ended container stays in
    // it to be ended again.
    containers.clear();
    if (first) {
        throw first;
    }
}

// Overwrites the whole name field, so no units of a longer former name remain. A null name leaves
// it blank. A name longer than kNameUnits is cut, and one that fills the field has no terminating
// zero, so readers must respect the field length.
void CImageModelContainerHeader::SetName(PackageEntry& entry, BSTR name)
{
    entry.name.fill(0);
    const unsigned length = name ? std::min<unsigned>(SysStringLen(name), kNameUnits) : 0;
    for (unsigned i = 0; i < length; ++i) {
        entry.name[i] = static_cast<uint16_t>(name[i]);
    }
}

void CImageModelContainerHeader::InformPattern(_EObserverEvent reason, const void* data, int size)
{
    // Without a pattern there is nobody to inform. This is the regular state after the pattern
    // announced its own end, not an error.
    if (!m_pPattern) {
        return;
    }
    CComPtr<IObserving> observing = headersupport::QueryOrRaise<IObserving>(m_pPattern, __LINE__);
    ThrowIfFailed(observing->InformObservers(reason, const_cast<void*>(data), size), observing);
}

void CImageModelContainerHeader::SaveVariableTags()
{
    if (m_pPattern) {
        ThrowIfFailed(m_pPattern->SaveVariableTags(TRUE), m_pPattern);
    }
}

// Collects the requests the containers have left as flags and answers them with a single save.
// LoadAsTagObj calls it once the file lock is released, because saving calls into the pattern.
void CImageModelContainerHeader::SaveDueVariableTags()
{
    bool due = false;
    for (const CComPtr<IImageModelContainer>& c : m_vContainers) {
        // The exchange reads and clears the flag in one step, so a request raised by another
        // thread in between is not lost. The loop does not stop at the first hit, otherwise the
        // remaining flags would trigger another save later.
        if (c && CImageModelContainer::FromInterface(c)->m_boPatternTagsDue.exchange(false)) {
            due = true;
        }
    }
    if (due) {
        SaveVariableTags();
    }
}

CComPtr<IColorInfo> CImageModelContainerHeader::ColorInfo()
{
    CComPtr<IColorInfo> info;
    if (m_pPattern) {
        ThrowIfFailed(m_pPattern->GetColorInfo(&info), m_pPattern);
    }
    // A missing pattern and a pattern without colour info end in the same error, so callers can
    // use the result unchecked.
    if (!info) {
        headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    return info;
}

CComPtr<IMemMgr> CImageModelContainerHeader::MemMgr() const
{
    CComPtr<IMemMgr> manager;
    // The result of the call is not examined; callers test the returned pointer and skip their
    // registration work when it is null.
    DllGetMemMgr(&manager);
    return manager;
}

// ---- creation and teardown ---------------------------------------------------------------------

HRESULT CImageModelContainerHeader::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return Guarded(__LINE__, [&] {
        if (!u_pbyCreateInfo) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        // The size must match exactly, because the whole structure is copied next. A caller built
        // with another layout is refused instead of being misread.
        if (uiBytes != sizeof(ModelContainerHeaderCreateInfo)) {
            headersupport::Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        ModelContainerHeaderCreateInfo info;
        // Copying the bytes avoids reading the structure through a pointer that need not be
        // aligned for it.
        std::memcpy(&info, u_pbyCreateInfo, sizeof info);
        if (!info.pattern) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        m_eLoadModelMode = info.loadMode;
        // In the minimum mode the caller's line count is ignored and one line is enough.
        m_inMinNrOfLines = info.loadMode == LoadModelMode_Min ? 1 : info.minLines;
        m_boWriteDirectly = info.writeDirectly ? 1 : 0;
        CComPtr<IObserving> observing = headersupport::QueryOrRaise<IObserving>(info.pattern, __LINE__);
        ThrowIfFailed(observing->AddObserver(static_cast<IObserverSink*>(this)), observing);
        m_pPattern = info.pattern;
        // The pattern receives the address of the member itself and can change the flag without
        // calling the header. That is why the flag is read with an atomic load elsewhere.
        ThrowIfFailed(m_pPattern->SetPointerOfBitmapFlag(&m_lSaveBitmap), m_pPattern);
        CComPtr<IRawData> raw;
        ThrowIfFailed(m_pPattern->GetRawData(&raw), m_pPattern);
        if (!raw) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        unsigned width = 0;
        unsigned height = 0;
        ThrowIfFailed(raw->GetWidthPixel(&width), raw);
        ThrowIfFailed(raw->GetHeightPixel(&height), raw);
        m_uiDesignWidth = width;
        m_uiDesignHeight = height;
        // Each entry starts at its own position and is named by its number counted from one: entry
        // 0 is called "1", and entry 9 gets the two units of "10". The fresh entries are zeroed,
        // so the names need no further padding.
        m_vTable.assign(kTableEntries, PackageEntry{});
        for (unsigned i = 0; i < kTableEntries; ++i) {
            m_vTable[i].position = static_cast<int16_t>(i);
            const std::string number = std::to_string(i + 1);
            for (size_t k = 0; k < number.size(); ++k) {
                m_vTable[i].name[k] = static_cast<uint16_t>(number[k]);
            }
        }
        m_uiCacheWidth = m_uiDesignWidth;
        IGlobalInterfaceTable* git = GetGITNoAddRef();
        // Both interfaces go into the global table before the first container is made, since
        // CreationInfo copies the cookies into it.
        ThrowIfFailedNoItf(git->RegisterInterfaceInGlobal(m_pPattern, IID_IPattern, &m_dwPatternCookie));
        ThrowIfFailedNoItf(git->RegisterInterfaceInGlobal(static_cast<IImageModelContainerHeader*>(this),
                                                          IID_IImageModelContainerHeader, &m_dwHeaderCookie));
        m_pFreeList->Reset();
        // Only the mode that matches the cache to memory takes part in the memory manager's
        // bookkeeping. The minimum mode caches a width of one, the other modes keep the design
        // width set above.
        if (m_eLoadModelMode == LoadModelMode_MatchToMemory) {
            Register();
        } else if (m_eLoadModelMode == LoadModelMode_Min) {
            m_uiCacheWidth = 1;
        }
        // Ends the packages of an earlier Create, so calling it again starts with exactly one
        // package.
        EndContainers(m_vContainers);
        m_usNrOfPackages = 1;
        PackageEntry& zero = m_vTable[0];
        // Package 0 covers the whole design.
        zero.shapeX = zero.shapeY = 0;
        zero.shapeWidth = m_uiDesignWidth;
        zero.shapeHeight = m_uiDesignHeight;
        m_vContainers.push_back(MakeContainer(CreationInfo(m_uiCacheWidth, zero, 2, 0)));
    });
}

void CImageModelContainerHeader::Register()
{
    ULONG id = 0;
    // The observer id also serves as the key at the memory manager. It is stored because
    // Unregister has to name the same id again.
    ThrowIfFailed(GetObserverID(&id), static_cast<IObserverSink*>(this));
    m_ulUniqueID = id;
    if (CComPtr<IMemMgr> manager = MemMgr()) {
        _MemoryObject object{static_cast<IMemObject*>(this), m_ulUniqueID, m_ePriority, m_uiMemoryAmount,
                             m_uiLowDemand};
        ThrowIfFailed(manager->AddMemObject(object), manager);
    }
}

void CImageModelContainerHeader::Unregister()
{
    if (CComPtr<IMemMgr> manager = MemMgr()) {
        ThrowIfFailed(manager->RemoveMemObject(m_ulUniqueID), manager);
    }
}

// Reacts only to the destruction of the header's own pattern: it drops the pattern and passes the
// event on to its own observers. All other events and sources are ignored.
HRESULT CImageModelContainerHeader::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    InformedActionScope busy(*this);
    return Guarded(__LINE__, [&] {
        if (u_eReason != ObserverEvent_Destroy || !m_pPattern) {
            return;
        }
        CComPtr<IObserverSink> sink;
        // The source is recognised by comparing observer ids. The id stays 0 if the pattern has no
        // sink interface or does not deliver one, and 0 is then treated as no match instead of
        // equalling a source of 0.
        ULONG patternId = 0;
        if (SUCCEEDED(m_pPattern->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink))) && sink) {
            sink->GetObserverID(&patternId);
        }
        if (patternId == 0 || patternId != u_ulInfoSource) {
            return;
        }
        // The header leaves the observer list while it still holds its reference. After the
        // release the pointer is null, and the methods that test it take their path without a
        // pattern.
        CComPtr<IObserving> observing = headersupport::QueryOrRaise<IObserving>(m_pPattern, __LINE__);
        ThrowIfFailed(observing->RemoveObserver(static_cast<IObserverSink*>(this)), observing);
        m_pPattern.Release();
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
    });
}

// Takes the header apart from the outside in: first the memory manager, then its observers, who
// are told while the packages still exist, then the pattern, the containers and last the global
// table. A failing step skips those after it; the destructor then picks up remaining containers
// and cookies.
HRESULT CImageModelContainerHeader::Destroy()
{
    return Guarded(__LINE__, [&] {
        // Unregistered also when it never registered: the manager ignores an unknown id.
        Unregister();
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        if (m_pPattern) {
            CComPtr<IObserving> observing;
            // Unlike in Create, a pattern that no longer offers the interface is no error here;
            // there is just nothing to sign off from.
            if (SUCCEEDED(m_pPattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing))) &&
                observing) {
                ThrowIfFailed(observing->RemoveObserver(static_cast<IObserverSink*>(this)), observing);
            }
        }
        // A count that disagrees with the array is only logged. The teardown goes by the array and
        // so reaches every container held.
        if (m_usNrOfPackages != m_vContainers.size()) {
            DllLogMsg(4096, headersupport::kSource, __LINE__, " Wrong file structure! ");
        }
        EndContainers(m_vContainers);
        IGlobalInterfaceTable* git = GetGITNoAddRef();
        if (m_dwHeaderCookie) {
            git->RevokeInterfaceFromGlobal(m_dwHeaderCookie);
            // Zero marks the cookie as revoked, so neither a second Destroy nor the destructor
            // revokes it again.
            m_dwHeaderCookie = 0;
        }
        if (m_dwPatternCookie) {
            git->RevokeInterfaceFromGlobal(m_dwPatternCookie);
            m_dwPatternCookie = 0;
        }
    });
}

HRESULT CImageModelContainerHeader::GetFinalDestroyUnMshld(int* u_pinFinalDestroy)
{
    return GetFinalDestroyUnMshldImpl(u_pinFinalDestroy);
}

HRESULT CImageModelContainerHeader::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

// ---- small accessors ---------------------------------------------------------------------------


HRESULT CImageModelContainerHeader::GetFreeListInTmpFile(void** u_ppvFreeList)
{
    // Hands out a plain pointer. The header keeps the ownership, so the caller must not delete it
    // or use it after the header is gone.
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_ppvFreeList);
        *u_ppvFreeList = m_pFreeList.get();
    });
}

HRESULT CImageModelContainerHeader::GetCookies(unsigned int* u_puiCookie, unsigned int* u_puiPatternCookie)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_puiCookie);
        HEADER_OUT(u_puiPatternCookie);
        *u_puiCookie = m_dwHeaderCookie;
        *u_puiPatternCookie = m_dwPatternCookie;
    });
}

HRESULT CImageModelContainerHeader::ResetFreeListInTmpFile()
{
    return Guarded(__LINE__, [&]() -> HRESULT {
        // The lock covers both the commit and the reset, so no other holder of it can act on the
        // temporary file between the two.
        CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
        // The save's staged records become every model's live ones; a substituted package has
        // none to commit.
        bool keepTmpFile = false;
        for (CComPtr<IImageModelContainer>& c : m_vContainers) {
            CImageModelContainer* package = CImageModelContainer::FromInterface(c);
            if (!package) {
                continue;
            }
            for (uint16_t i = 0; i < package->GetModelCount(); ++i) {
                if (CModelLineStorage* model = package->GetStorage(i)) {
                    // The commit stands left of the || on purpose: it has to run for every model.
                    // With the operands swapped, the first model that needs the file would stop
                    // the commits of all following ones.
                    keepTmpFile = model->CommitSavedLines() || keepTmpFile;
                }
            }
        }
        // S_FALSE is a success code too, so a caller that must know whether the list was emptied
        // has to compare with S_OK; the SUCCEEDED test does not tell them apart.
        if (keepTmpFile) {
            // Lines stored during the save live in the temporary file: it and its list stay.
            return S_FALSE;
        }
        m_pFreeList->Reset();
        return S_OK;
    });
}

HRESULT CImageModelContainerHeader::GetSaveBitmapFlag(LONG* u_plSaveBitmap)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_plSaveBitmap);
        *u_plSaveBitmap = __atomic_load_n(&m_lSaveBitmap, __ATOMIC_SEQ_CST);
    });
}

HRESULT CImageModelContainerHeader::IsBitmapModified(char* u_pboModified)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pboModified);
        *u_pboModified = 0;
        // The header's own flag answers at once. Otherwise the containers are asked in order and
        // the first modified one ends the search, so 0 means that none reported a change.
        if (m_boModifiedExceptBitmap) {
            *u_pboModified = 1;
            return;
        }
        for (CComPtr<IImageModelContainer>& c : m_vContainers) {
            char modified = 0;
            if (c) {
                ThrowIfFailed(c->IsBitmapModified(&modified), c);
            }
            if (modified) {
                *u_pboModified = 1;
                return;
            }
        }
    });
}

HRESULT CImageModelContainerHeader::SetModifiedExceptBitmap(char u_boModified)
{
    m_boModifiedExceptBitmap = u_boModified ? 1 : 0;
    return S_OK;
}

HRESULT CImageModelContainerHeader::SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile)
{
    return Guarded(__LINE__, [&] {
        // The value is kept as well as passed on, because containers made later take it from here
        // through CreationInfo.
        m_boWriteDirectly = u_boWriteDirectlyIntoFile ? 1 : 0;
        for (CComPtr<IImageModelContainer>& c : m_vContainers) {
            if (c) {
                ThrowIfFailed(c->SetWriteDirectlyIntoFile(u_boWriteDirectlyIntoFile), c);
            }
        }
    });
}

HRESULT CImageModelContainerHeader::IsProgressShown(char* u_pboShown)
{
    // The header shows no progress itself: the answer is 0 for every valid pointer, and the step
    // call below is accepted without effect.
    if (!u_pboShown) {
        return E_POINTER;
    }
    *u_pboShown = 0;
    return S_OK;
}

HRESULT CImageModelContainerHeader::StepProgress(int)
{
    return S_OK;
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CImageModelContainerHeader::GetSavedBytes()
{
    // Behind the fixed part, each package adds four 32-bit shape values and one background byte,
    // 17 bytes in all; three packages add 51. WriteBody must keep to this sum, since it places the
    // first package by it. The call also updates the stored length.
    const uint64_t bytes = kTableEnd + 17 * uint64_t{m_usNrOfPackages};
    SetLength(bytes);
    return bytes;
}

namespace {

void SaveName(CBinFileArchiver* archive, const std::array<uint16_t, CImageModelContainerHeader::kNameUnits>& name)
{
    // UTF-16 units low byte first, whatever the archive's byte order.
    char bytes[2 * CImageModelContainerHeader::kNameUnits];
    for (unsigned i = 0; i < CImageModelContainerHeader::kNameUnits; ++i) {
        // The unit 0x0141 is stored as the bytes 0x41 and 0x01.
        bytes[2 * i] = static_cast<char>(name[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
    archive->SaveBuffer(bytes, sizeof bytes);
}

void LoadName(CBinFileArchiver* archive, std::array<uint16_t, CImageModelContainerHeader::kNameUnits>& name)
{
    char bytes[2 * CImageModelContainerHeader::kNameUnits];
    archive->LoadBuffer(bytes, sizeof bytes);
    for (unsigned i = 0; i < CImageModelContainerHeader::kNameUnits; ++i) {
        // The bytes go through an unsigned type first. Where char is signed, a low byte of 0xE9
        // would otherwise widen to 0xFFE9 and overwrite the high half.
        name[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
}

uint64_t SavedBytesOf(IImageModelContainer* container, bool deep)
{
    // The deep count is what WriteBody uses to space the packages in the table; the plain count
    // serves it for the bitmap offsets.
    CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(container, __LINE__);
    ULONGLONG bytes = 0;
    ThrowIfFailed(deep ? tag->GetDeepSavedBytes_COM(&bytes) : tag->GetSavedBytes_COM(&bytes), tag);
    return bytes;
}

uint64_t TagLengthOf(IImageModelContainer* container)
{
    CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(container, __LINE__);
    unsigned int length = 0;
    ThrowIfFailed(tag->GetTagLength_COM(&length), tag);
    return length;
}

}  // namespace

void CImageModelContainerHeader::WriteBody(CBinFileArchiver* archive, bool withPackages)
{
    // Writes the record in this order: a reserved zero, the package count, the complete table,
    // then the shapes and the background bytes of the existing packages. Offsets and model counts
    // are refreshed in the table on the way. The packages follow only if asked for.
    const uint16_t n = m_usNrOfPackages;
    // Checked before the first byte is written, since the loops below index the array up to the
    // count.
    if (m_vContainers.size() < n) {
        headersupport::Raise(kHeaderErrorPackageState, __LINE__);
    }
    const uint64_t bodyStart = archive->GetPosition();
    const uint64_t first = bodyStart + GetSavedBytes();
    archive->SaveValue(uint16_t{0});
    archive->SaveValue(n);
    uint64_t running = first;
    // All table entries are written, used or not, so the shapes start at the same distance from
    // the body start whatever the package count is. Unused entries go out with the values they
    // hold.
    for (unsigned i = 0; i < kTableEntries; ++i) {
        PackageEntry& e = m_vTable[i];
        if (i < n) {
            if (i > 0) {
                // Each package starts behind the one before it, tag included. With the first at
                // 500 and a package 0 of 1000 bytes plus a tag of 14, package 1 is entered at
                // 1514.
                running += SavedBytesOf(m_vContainers[i - 1], true) + TagLengthOf(m_vContainers[i - 1]);
            }
            e.offset = running;
            USHORT models = 0;
            ThrowIfFailed(m_vContainers[i]->GetNrOfModels(&models), m_vContainers[i]);
            e.models = models;
        }
        archive->SaveValue(static_cast<uint64_t>(e.offset));
        archive->SaveValue(static_cast<uint16_t>(e.models));
        archive->SaveValue(static_cast<int16_t>(e.position));
        SaveName(archive, e.name);
    }
    // The shapes are asked from the containers, not taken from the table, so the file shows what
    // the packages really use.
    for (unsigned i = 0; i < n; ++i) {
        IImageModelContainer* c = m_vContainers[i];
        unsigned x = 0, y = 0, w = 0, h = 0;
        ThrowIfFailed(c->GetShapeOffsetX(&x), c);
        ThrowIfFailed(c->GetShapeOffsetY(&y), c);
        ThrowIfFailed(c->GetShapeWidth(&w), c);
        ThrowIfFailed(c->GetShapeHeight(&h), c);
        archive->SaveValue(static_cast<uint32_t>(x));
        archive->SaveValue(static_cast<uint32_t>(y));
        archive->SaveValue(static_cast<uint32_t>(w));
        archive->SaveValue(static_cast<uint32_t>(h));
    }
    for (unsigned i = 0; i < n; ++i) {
        archive->SaveValue(static_cast<uint8_t>(m_vTable[i].background));
    }
    // In direct-write mode the record stands alone, because the packages reach the file by another
    // way.
    if (!withPackages) {
        return;
    }
    const uint64_t behind = archive->GetPosition();
    uint64_t bitmap = first;
    for (unsigned i = 0; i < n; ++i) {
        IImageModelContainer* c = m_vContainers[i];
        const uint64_t tag = TagLengthOf(c);
        // The bitmap starts behind the tag and the 8-byte offset that ReadBody loads right after
        // it. A package at 500 with a tag of 14 bytes gets 522.
        ThrowIfFailed(c->SetFirstBitmapOffset(bitmap + tag + 8), c);
        bitmap += tag + SavedBytesOf(c, false);
    }
    // Returns to the end of the record before the packages are written, because the offsets in the
    // table count on the first one starting exactly there.
    archive->Seek(static_cast<LONGLONG>(behind), 0, true);
    for (unsigned i = 0; i < n; ++i) {
        CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(m_vContainers[i], __LINE__);
        ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
    }
}

void CImageModelContainerHeader::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (!archive) {
        headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    FreezeScope freeze(m_inFreeze);
    // With the bitmap flag set, temporary models are removed first and a valid pattern is prepared
    // for the change. This is done before the file lock is taken, since the pattern's own save
    // takes that lock.
    if (__atomic_load_n(&m_lSaveBitmap, __ATOMIC_SEQ_CST) != 0) {
        ThrowIfFailed(RemoveAllTemporaryModels(), static_cast<IImageModelContainerHeader*>(this));
        char valid = 0;
        ThrowIfFailed(m_pPattern->IsValid(&valid), m_pPattern);
        if (valid) {
            InformPattern(ObserverEvent_BeforeDocChanged);
            // The reallocation is frozen with the record; the estimate still runs.
            AdaptCacheToModels(PixmapType_None, -1);
            ThrowIfFailed(m_pPattern->UpdateStructForOverlayCalc(TRUE), m_pPattern);
        }
    }
    CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
    WriteBody(archive, !m_boWriteDirectly);
}

// Reads and checks the record into a separate object and changes no member of the header. A file
// refused halfway therefore leaves the present packages and table intact. With withModels it also
// visits each package and collects its model records for the memory estimate.
CImageModelContainerHeader::LoadedBody CImageModelContainerHeader::ReadBody(CBinFileArchiver* archive, int16_t version,
                                                                            bool withModels)
{
    LoadedBody body;
    // Starting from the present table keeps the entries behind the loaded count as they are.
    body.table = m_vTable;
    const uint64_t bodyStart = archive->GetPosition();
    uint16_t reserved = 0;
    archive->LoadValue(reserved);
    archive->LoadValue(body.count);
    const uint16_t n = body.count;
    // The count sizes the table reads below: anything outside the table is refused first.
    if (n < 1 || n > kTableEntries) {
        headersupport::Raise(kHeaderErrorRange, __LINE__);
    }
    for (unsigned i = 0; i < n; ++i) {
        PackageEntry& e = body.table[i];
        archive->LoadValue(e.offset);
        archive->LoadValue(e.models);
        archive->LoadValue(e.position);
        LoadName(archive, e.name);
    }
    // These defaults stand for what older records do not contain: the package covers the whole
    // design and its background value is 1.
    for (unsigned i = 0; i < n; ++i) {
        PackageEntry& e = body.table[i];
        e.shapeX = e.shapeY = 0;
        e.shapeWidth = m_uiDesignWidth;
        e.shapeHeight = m_uiDesignHeight;
        e.background = 1;
    }
    // Version 100 and below have neither shapes nor backgrounds. Version 101 has shapes only, 102
    // has both but its shapes are passed over, and from 103 on both are used.
    if (version > 100) {
        // Only the used entries were read above, while the file holds the full table. The jump
        // skips the rest; without it the shapes would be read out of unused entries.
        archive->Seek(static_cast<LONGLONG>(bodyStart + kTableEnd), 0, false);
        for (unsigned i = 0; i < n; ++i) {
            uint32_t s[4] = {};
            archive->LoadValueA(s, 4);
            if (version == 102) {
                continue;  // stored, but the whole design is taken
            }
            PackageEntry& e = body.table[i];
            // A shape outside the design would make the package address lines it has not got.
            if ((m_uiDesignWidth && s[0] >= m_uiDesignWidth) || (m_uiDesignHeight && s[1] >= m_uiDesignHeight) ||
                s[2] > m_uiDesignWidth || s[3] > m_uiDesignHeight) {
                headersupport::Raise(kHeaderErrorRange, __LINE__);
            }
            e.shapeX = s[0];
            e.shapeY = s[1];
            e.shapeWidth = s[2];
            e.shapeHeight = s[3];
        }
        if (version >= 102) {
            for (unsigned i = 0; i < n; ++i) {
                archive->LoadValue(body.table[i].background);
            }
        }
    }
    // The positions must be a permutation of the package numbers.
    std::vector<bool> seen(n, false);
    for (unsigned i = 0; i < n; ++i) {
        const int16_t p = body.table[i].position;
        // The range is tested before the position is used as an index. For three packages 1, 0, 2
        // is accepted, while 0, 0, 2 is refused for the repeated 0 and 0, 1, 3 for the value out
        // of range.
        if (p < 0 || p >= n || seen[static_cast<size_t>(p)]) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        seen[static_cast<size_t>(p)] = true;
    }
    // An undo or redo step works on the containers that already exist and makes no estimate, so it
    // needs no model records.
    if (!withModels) {
        return body;
    }
    const uint64_t fileLength = archive->GetLength();
    constexpr uint64_t kPackageTag = 14;
    for (unsigned i = 0; i < n; ++i) {
        const PackageEntry& e = body.table[i];
        // The offset is compared first and then subtracted. Adding the tag size to it instead
        // could wrap around for a huge stored offset and let it pass.
        if (e.offset > fileLength || fileLength - e.offset < kPackageTag + 8) {
            headersupport::Raise(COREIO_E_ENDOFFILE, __LINE__);
        }
        archive->Seek(static_cast<LONGLONG>(e.offset), 0, false);
        int16_t mainId = 0;
        archive->LoadValue(mainId);
        if (static_cast<uint16_t>(mainId) != kModelPackageMainId) {
            headersupport::Raise(COREIO_E_TAGMISMATCH, __LINE__);
        }
        archive->Seek(static_cast<LONGLONG>(e.offset + kPackageTag), 0, false);
        uint64_t information = 0;
        archive->LoadValue(information);
        // The whole model list must fit behind its offset before the first record is read; the
        // needed size grows by kEntryBytes per model.
        const uint64_t need = CImageModelContainer::kInformationBytes + CImageModelContainer::kEntryBytes * e.models;
        if (information > fileLength || fileLength - information < need) {
            headersupport::Raise(COREIO_E_ENDOFFILE, __LINE__);
        }
        archive->Seek(static_cast<LONGLONG>(information + CImageModelContainer::kInformationBytes), 0, false);
        // All fields are read in their stored order to keep the archive in step, although only the
        // pixmap type, size and loaded state go into the record.
        for (unsigned k = 0; k < e.models; ++k) {
            uint16_t position = 0, pixmap = 0, type = 0, opacity = 0;
            uint64_t size = 0;
            uint8_t loaded = 0, temporary = 0;
            archive->LoadValue(position);
            archive->LoadValue(pixmap);
            archive->LoadValue(type);
            archive->LoadValue(size);
            archive->LoadValue(opacity);
            archive->LoadValue(loaded);
            archive->LoadValue(temporary);
            ModelRecord r;
            r.package = static_cast<uint16_t>(i);
            r.model = static_cast<uint16_t>(k);
            r.pixmapType = pixmap;
            r.size = size;
            r.loaded = loaded;
            body.records.push_back(r);
        }
    }
    return body;
}

void CImageModelContainerHeader::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (!archive) {
        headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    // The stored version is fetched before it is replaced, because ReadBody chooses the layout by
    // it. From here on the object carries the current version, which is the layout WriteBody
    // produces.
    const int16_t version = GetVersion();
    SetVersion(kVersion);
    LoadedBody body;
    // The packages the load replaces are ended after the file lock is left: ending one tells
    // the pattern, which must not be called with the lock held (its save takes it).
    std::vector<CComPtr<IImageModelContainer>> replaced;
    try {
        FreezeScope freeze(m_inFreeze);
        CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
        // Lets the load functions pass on the containers they replace. It points to a local array,
        // so it must be cleared on both ways out of this block.
        m_pReplaced = &replaced;
        const bool normal = m_eUndoRedoFlag == XXdoFlag_None;
        body = ReadBody(archive, version, normal);
        const uint64_t bodyEnd = archive->GetPosition();
        archive->Seek(static_cast<LONGLONG>(bodyEnd), 0, false);
        if (normal) {
            LoadNormal(archive, body);
        } else {
            LoadUndoRedo(archive, body);
        }
        archive->Seek(static_cast<LONGLONG>(bodyEnd), 0, false);
        m_pReplaced = nullptr;
    } catch (...) {
        // When this handler runs, unwinding has already released the file lock and the freeze, so
        // the collected containers can be ended here. Their own failure is dropped in favour of
        // the one that stopped the load.
        m_pReplaced = nullptr;
        try {
            EndContainers(replaced);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw;
    }
    EndContainers(replaced);
    // Out of the locks: the pattern and the colour info learn the new packages.
    SaveDueVariableTags();
    ThrowIfFailed(m_pPattern->SetNrOfPackages(m_usNrOfPackages), m_pPattern);
    // After a normal load the colour info gets one entry for each TrC model record. After an undo
    // or redo step no records were read, and the memory demand is recalculated instead.
    if (m_eUndoRedoFlag == XXdoFlag_None) {
        std::vector<_UIModelProperties> pictures;
        for (const ModelRecord& r : body.records) {
            if (r.pixmapType == PixmapType_TrCCompressed || r.pixmapType == PixmapType_TrCExpanded) {
                pictures.push_back({r.package, SelectStatus_On, SelectStatus_On});
            }
        }
        // Without such models the colour info is not even fetched, so a pattern that has none can
        // still be loaded.
        if (!pictures.empty()) {
            CComPtr<IColorInfo> info = ColorInfo();
            ThrowIfFailed(info->SetPictureProperties(static_cast<USHORT>(pictures.size()), pictures.data()), info);
        }
    } else {
        ThrowIfFailed(UpdateMemoryDemand(0), static_cast<IMemObject*>(this));
    }
}

// Replaces all packages by those of the file, or none: the new set is built beside the old one and
// swapped in only when complete.
void CImageModelContainerHeader::LoadNormal(CBinFileArchiver* archive, LoadedBody& body)
{
    const uint16_t n = body.count;
    for (ModelRecord& r : body.records) {
        const bool compressed = r.pixmapType == PixmapType_L08Compressed || r.pixmapType == PixmapType_L12Compressed ||
                                r.pixmapType == PixmapType_TrCCompressed;
        // Only compressed models count by their halftone mode.
        r.halftone = compressed && m_pPattern ? GetHalftoneMode(m_pPattern, r.package, r.model) : HalftoneMode_0;
    }
    // The figures of the estimate come back when a package fails to load.
    const unsigned keptCache = m_uiCacheWidth, keptAmount = m_uiMemoryAmount, keptMax = m_uiMaxDemand,
                   keptLow = m_uiLowDemand;
    // The mode decides the cache width: nothing for NoLoad and NotLess, the full design width for
    // Full, one for Min. For a design 4000 wide that is 0, 4000 or 1.
    unsigned cache = 0;
    switch (m_eLoadModelMode) {
    case LoadModelMode_NoLoad:
    case LoadModelMode_NotLess:
        cache = 0;
        break;
    case LoadModelMode_Full:
        cache = m_uiDesignWidth;
        break;
    case LoadModelMode_Min:
        cache = 1;
        break;
    default:
        Estimate(body.records);
        if (CComPtr<IMemMgr> manager = MemMgr()) {
            ThrowIfFailed(manager->UpdateMemObject(), manager);
        }
        // Read only now, so the value is the one left by the estimate and by the manager's update.
        cache = m_uiCacheWidth;
        break;
    }
    // The new packages load into an array of their own; the old ones serve until all have loaded.
    std::vector<CComPtr<IImageModelContainer>> made;
    try {
        for (uint16_t i = 0; i < n; ++i) {
            const PackageEntry& e = body.table[i];
            // The container enters the array before it loads, so the handler below also reaches
            // one that fails during its own load.
            made.push_back(MakeContainer(CreationInfo(cache, e, 3, i)));
            ThrowIfFailed(made.back()->SetNrOfModels(e.models), made.back());
            CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(made.back(), __LINE__);
            ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, e.offset), tag);
        }
    } catch (...) {
        if (m_pReplaced) {
            // The unfinished packages go to the caller's array and are ended there, after the file
            // lock is released. Ending them here would call the pattern with the lock held.
            m_pReplaced->insert(m_pReplaced->end(), made.begin(), made.end());
            made.clear();
        }
        try {
            EndContainers(made);
        } catch (COmbraException* e) {
            e->Delete();
        }
        m_uiCacheWidth = keptCache;
        m_uiMemoryAmount = keptAmount;
        m_uiMaxDemand = keptMax;
        m_uiLowDemand = keptLow;
        throw;
    }
    // After the swap the local array holds the old packages, which then take the same deferred way
    // out.
    std::swap(m_vContainers, made);
    m_vTable = body.table;
    m_usNrOfPackages = n;
    if (m_eLoadModelMode != LoadModelMode_MatchToMemory) {
        m_uiCacheWidth = cache;
    }
    if (m_pReplaced) {
        m_pReplaced->insert(m_pReplaced->end(), made.begin(), made.end());
        made.clear();
    } else {
        EndContainers(made);
    }
}

// Brings the containers in line with the record of an undo or redo step. The count may stay equal
// or change by one package, which m_vPackageUndo names; then every package loads its own state
// from the file.
void CImageModelContainerHeader::LoadUndoRedo(CBinFileArchiver* archive, LoadedBody& body)
{
    const uint16_t n = body.count;
    const uint16_t previous = m_usNrOfPackages;
    if (n != previous) {
        // Undo steps back before it reads the history, redo reads first and advances at the end.
        // With the history 2, 3 and the index at 2, undo moves to 1 and takes package 3; a redo
        // then takes 3 again and returns to 2. Index 0 has nothing to undo and would wrap.
        if (m_eUndoRedoFlag == XXdoFlag_Undo) {
            if (m_uiUndoIndex == 0) {
                headersupport::Raise(kHeaderErrorPackageState, __LINE__);
            }
            --m_uiUndoIndex;
        }
        if (m_uiUndoIndex >= m_vPackageUndo.size()) {
            headersupport::Raise(kHeaderErrorPackageState, __LINE__);
        }
        const uint16_t p = m_vPackageUndo[m_uiUndoIndex];
        // Package 0 can be neither removed nor restored, since it holds the models in between.
        // With three packages growing to four, p may be 1 to 3, and 3 appends at the end.
        if (n == previous + 1 && p >= 1 && p <= previous) {
            // A removed package comes back with its models from package 0.
            const PackageEntry& e = body.table[p];
            CComPtr<IImageModelContainer> c = MakeContainer(CreationInfo(m_uiCacheWidth, e, 3, p));
            m_vContainers.insert(m_vContainers.begin() + p, c);
            m_vTable = body.table;
            m_usNrOfPackages = n;
            // The insertion shifts all later packages, so each one is told its new number before
            // models are moved or loaded.
            for (uint16_t b = 0; b < n; ++b) {
                ThrowIfFailed(m_vContainers[b]->SetPackageNr(b), m_vContainers[b]);
            }
            ThrowIfFailed(c->GetModelsFromPackageZero(e.models), c);
            for (uint16_t q : {uint16_t{0}, p}) {
                IImageModelContainer* r = m_vContainers[q];
                ThrowIfFailed(r->SetUndoRedoFlag(m_eUndoRedoFlag), r);
                ThrowIfFailed(r->SetUndoRedoInformation(body.table[q].models), r);
                CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(r, __LINE__);
                ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, body.table[q].offset), tag);
            }
        } else if (n + 1 == previous && p >= 1 && p < previous) {
            // An added package goes away; package 0 keeps its models for the next step.
            if (m_vModelCount.size() <= m_uiUndoIndex) {
                // Steps without a recorded count are filled with 0x8000. With one entry and the
                // index at 3 the array grows to four, entries 1 and 2 keep the filler, and entry 3
                // is set below.
                m_vModelCount.resize(m_uiUndoIndex + 1, 0x8000);
            }
            // The count is taken before the transfer, so it tells how many models package 0 had
            // without those of the departing package.
            USHORT zeroModels = 0;
            ThrowIfFailed(m_vContainers[0]->GetNrOfModels(&zeroModels), m_vContainers[0]);
            m_vModelCount[m_uiUndoIndex] = zeroModels;
            ThrowIfFailed(m_vContainers[p]->TransferModelsToPackageZero(), m_vContainers[p]);
            if (m_pReplaced) {
                // The array takes its own reference before the erase below, so the container lives
                // until it can be ended outside the file lock.
                m_pReplaced->push_back(m_vContainers[p]);
            } else {
                EndContainer(m_vContainers[p]);
            }
            m_vContainers.erase(m_vContainers.begin() + p);
            m_vTable = body.table;
            m_usNrOfPackages = n;
            for (uint16_t b = 0; b < n; ++b) {
                ThrowIfFailed(m_vContainers[b]->SetPackageNr(b), m_vContainers[b]);
            }
            ThrowIfFailed(m_vContainers[0]->SetUndoRedoInformation(body.table[0].models), m_vContainers[0]);
        } else {
            headersupport::Raise(kHeaderErrorPackageState, __LINE__);
        }
    }
    // When the package count has not changed, this is the only place where the loaded table is
    // taken over.
    m_vTable = body.table;
    m_usNrOfPackages = n;
    for (uint16_t i = 0; i < n; ++i) {
        IImageModelContainer* c = m_vContainers[i];
        ThrowIfFailed(c->SetUndoRedoInformation(body.table[i].models), c);
        CComPtr<ITagObject> tag = headersupport::QueryOrRaise<ITagObject>(c, __LINE__);
        ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, body.table[i].offset), tag);
    }
    // The index advances only after all packages have loaded, so a failed redo still points to the
    // same step.
    if (n != previous && m_eUndoRedoFlag == XXdoFlag_Redo) {
        ++m_uiUndoIndex;
    }
}

// ---- direct-write mode -------------------------------------------------------------------------

HRESULT CImageModelContainerHeader::StartProcessingAllPackages()
{
    // Reserves room for the header at the current position by writing its tag and record in a
    // first form. EndProcessingAllPackages writes both again once the packages are done. Outside
    // direct-write mode both calls do nothing.
    return Guarded(__LINE__, [&] {
        if (!m_boWriteDirectly) {
            return;
        }
        // The freeze lasts beyond this call, until EndProcessingAllPackages lowers it.
        ++m_inFreeze;
        void* raw = nullptr;
        ThrowIfFailed(m_pPattern->GetArchiver(&raw), m_pPattern);
        auto* archive = static_cast<CBinFileArchiver*>(raw);
        if (!archive) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
        m_ui64ReservedPos = archive->GetPosition();
        SaveTag(archive);
        WriteBody(archive, false);
    });
}

HRESULT CImageModelContainerHeader::EndProcessingAllPackages()
{
    return Guarded(__LINE__, [&] {
        if (!m_boWriteDirectly) {
            return;
        }
        void* raw = nullptr;
        ThrowIfFailed(m_pPattern->GetArchiver(&raw), m_pPattern);
        auto* archive = static_cast<CBinFileArchiver*>(raw);
        if (!archive) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        // Writes the final header over the reserved one and returns to the end of the data. The
        // record's length depends on the package count, so the count must not change in between:
        // one more package would need 17 more bytes and run into the data behind.
        uint64_t kept = 0;
        {
            // The lock is held for the rewrite only. It is free again while the pattern builds the
            // overview and is taken once more for the last seek.
            CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
            kept = archive->GetPosition();
            archive->Seek(static_cast<LONGLONG>(m_ui64ReservedPos), 0, false);
            SaveTag(archive);
            WriteBody(archive, false);
        }
        // The test keeps the counter from going below zero when no freeze is active.
        if (m_inFreeze > 0) {
            --m_inFreeze;
        }
        // The overview is an extra: a failure is logged and the call still succeeds.
        try {
            CComPtr<IOverview> overview;
            ThrowIfFailed(m_pPattern->GetOverview(&overview), m_pPattern);
            if (!overview) {
                headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
            }
            ThrowIfFailed(overview->SetOverviewTRC(m_pPattern), overview);
        } catch (COmbraException* e) {
            CString text;
            text.Format("Warning: Failed to create file overwiew ! Error number  = %d ", e->GetError());
            DllLogMsg(4096, headersupport::kSource, __LINE__, static_cast<const char*>(text));
            e->Delete();
        } catch (...) {
            DllLogMsg(4096, headersupport::kSource, __LINE__, "Error: Failed to createOverview !");
        }
        CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
        // Puts the archive back behind the last data written, so whatever is written next
        // continues there and does not overwrite the packages.
        archive->Seek(static_cast<LONGLONG>(kept), 0, true);
    });
}
