// The package's life cycle, its accessors and its record.
#include "Basic/APP/FileData/model/ModelContainer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/FileData/model/PixmapTypes.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "Includes/ServiceItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Registry.h"

namespace {

// The source name given with the exceptions and the log message of this file; it says where an
// error number comes from.
constexpr const char* kSource = "ModelContainer";
constexpr int kPictureNameText = 58;
// Length of the name field in the record. SaveNormal, LoadNormal and LoadUndoRedo must agree on
// it, because the three model counts are read directly behind the name; another value here makes
// existing records unreadable.
constexpr unsigned kPictureNameUnits = 20;

// Throws a pointer to a heap object, so a handler has to catch COmbraException*, not a reference.
// Being noreturn, it can end a branch that has no value to return, as the default case in
// MakeModel.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Whether an object can be observed (answers IObserving).
bool IsObservable(IUnknown* object)
{
    // A null object gives false, so Create and Destroy can pass the result of Pattern() or
    // Header() without testing it first.
    CComPtr<IObserving> observing;
    return object && SUCCEEDED(object->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing))) &&
           observing;
}

}  // namespace

// Rejects type pairs from a file before a model is made from them. The pixmap type gives the bytes
// per pixel, and that width decides which model types are possible: a 2-byte pixmap with model
// type 1, for instance, raises kContainerErrorModelType, while a pixmap type of unknown width
// raises kContainerErrorPixmapType before the model type is looked at.
void CImageModelContainer::CheckStoredTypes(unsigned pixmap, unsigned model, int line)
{
    const unsigned width = model::BytesPerPixel(pixmap);
    if (width == 0) {
        Raise(kContainerErrorPixmapType, line);
    }
    bool fits = false;
    if (width == 1) {
        // One byte per pixel admits the model types 0, 1, 3, 4, 5, 7, 8 and 9; 2 and 6 are left
        // for the wider pixels below.
        fits = model <= 1 || model == 3 || model == 4 || model == 5 || model == 7 || model == 8 || model == 9;
    } else if (width == 2) {
        fits = model == 0 || model == 4;
    } else {
        fits = model == 2 || model == 6;
    }
    if (!fits) {
        Raise(kContainerErrorModelType, line);
    }
}

// Tells the model which package and which slot it now belongs to. The entry must hold a model,
// since its storage pointer is used untested.
void CImageModelContainer::RebindModel(ModelEntry& entry, uint16_t index)
{
    entry.pStorage->RebindPackage(this, index);
}

HRESULT WINAPI CImageModelContainer::UpdateRegistry(BOOL bRegister)
{
    const HRESULT hr = ::com::detail::UpdateRegistryOfClass(GetObjectCLSID(), "Model.ImageModelContainer.1",
                                                            "Model.ImageModelContainer", "ImageModelContainer Class",
                                                            THREADFLAGS_APARTMENT, bRegister);
    // Unregistering ends here: RegSetValue below would create the class key again if it were gone.
    if (FAILED(hr) || !bRegister) {
        return hr;
    }
    // The class key's own ProgID value is the short versioned name.
    static const char kValue[] = "ImageModelContainer.1";
    // The length passed leaves out the terminating null of the string.
    const LSTATUS status = RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{E9C5844B-6450-4CB4-ADEB-AEEE29EF60A5}\\ProgID",
                                       REG_SZ, kValue, sizeof(kValue) - 1);
    return status == 0 ? S_OK : E_FAIL;
}

// A new package carries kMainID, so saving and loading take the package's own record form until
// another main ID is set.
CImageModelContainer::CImageModelContainer() : CTagFileObject(kMainID, 0, kVersion)
{
    m_pErrorRecord = this;
}

CImageModelContainer::~CImageModelContainer()
{
    // With both cookies at 0, Pattern() and Header() return null, so nothing that runs while the
    // models are deleted can reach the pattern or the header through them.
    m_gitPattern.m_dwCookie = 0;
    m_gitHeader.m_dwCookie = 0;
    DeleteAllModels();
}

// The package implements more than one COM interface, so the cast names the one whose AddRef is
// called; ReleasePackage and QueryPackageInterface go through the same one.
ULONG CImageModelContainer::AddRefPackage()
{
    return static_cast<IImageModelContainer*>(this)->AddRef();
}

// This may drop the last reference, so a caller must not touch the package afterwards unless it
// holds another one.
ULONG CImageModelContainer::ReleasePackage()
{
    return static_cast<IImageModelContainer*>(this)->Release();
}

HRESULT CImageModelContainer::QueryPackageInterface(REFIID iid, void** object)
{
    return static_cast<IImageModelContainer*>(this)->QueryInterface(iid, object);
}

// Gives null for a null interface and for an object of another class, so the result has to be
// tested. No reference is added: the pointer is valid only as long as the caller's interface is
// held.
CImageModelContainer* CImageModelContainer::FromInterface(IImageModelContainer* itf)
{
    return dynamic_cast<CImageModelContainer*>(itf);
}

// Picks the model class by the pixel width of the pixmap type: 1, 2 or 4 bytes give uint8_t,
// uint16_t or uint32_t pixels. Compressed and expanded types of one width therefore share a class.
// The caller owns the returned entry and must store it in m_vModels or pass it to DeleteEntry. An
// unknown width raises before anything is allocated.
CImageModelContainer::ModelEntry CImageModelContainer::MakeModel(unsigned pixmapType, uint32_t cacheWidth,
                                                                 uint32_t kind, uint16_t index, uint32_t fill)
{
    // The models write the cache geometry they got into the package; the package's own wish
    // stays in m_uiCacheWidthWanted.
    ModelEntry entry;
    switch (model::BytesPerPixel(pixmapType)) {
    case 1: {
        auto* m = new CImageModel<uint8_t>(this, cacheWidth, kind, index, fill);
        // Both pointers of an entry lead to the same object, one as the model's interface and one
        // as its line storage.
        entry.pExt = m;
        entry.pStorage = m;
        break;
    }
    case 2: {
        auto* m = new CImageModel<uint16_t>(this, cacheWidth, kind, index, fill);
        entry.pExt = m;
        entry.pStorage = m;
        break;
    }
    case 4: {
        auto* m = new CImageModel<uint32_t>(this, cacheWidth, kind, index, fill);
        entry.pExt = m;
        entry.pStorage = m;
        break;
    }
    default:
        Raise(kContainerErrorPixmapType, __LINE__);
    }
    return entry;
}

// Deleting through pStorage alone frees the model, since pExt points to the same object. The entry
// is then reset, so a second call on it, or a call on an empty entry, does nothing.
void CImageModelContainer::DeleteEntry(ModelEntry& entry)
{
    delete entry.pStorage;
    entry = ModelEntry{};
}

// Empties the model list but leaves the properties, the offset tables and m_usNrOfModels as they
// are; a caller that needs them consistent has to clear or replace them itself.
void CImageModelContainer::DeleteAllModels()
{
    for (ModelEntry& e : m_vModels) {
        DeleteEntry(e);
    }
    m_vModels.clear();
}

// The lenient lookup: an index out of range and an empty slot both give null, where EntryOrRaise
// would raise. It takes no lock itself.
CModelLineStorage* CImageModelContainer::GetStorage(USHORT index) const
{
    return index < m_vModels.size() ? m_vModels[index].pStorage : nullptr;
}

// The count and the two vectors are set by different calls, so all three are compared. After
// SetNrOfModels(3) on a fresh package, even index 0 is refused because no model has been made yet.
void CImageModelContainer::CheckIndex(USHORT index, int line) const
{
    // An index from a caller that is not below the number of models names no model.
    if (index >= m_usNrOfModels || index >= m_vModels.size() || index >= m_vModelProperties.size()) {
        Raise(kContainerErrorState, line);
    }
}

// Besides the index, refuses a slot that holds no model. The reference points into m_vModels and
// becomes invalid when that vector grows or is cleared.
CImageModelContainer::ModelEntry& CImageModelContainer::EntryOrRaise(USHORT index, int line)
{
    CheckIndex(index, line);
    if (!m_vModels[index]) {
        Raise(kContainerErrorState, line);
    }
    return m_vModels[index];
}

// ---- calls out (never with the package lock held) ----------------------------------------------

CComPtr<IPattern> CImageModelContainer::Pattern() const
{
    // A cookie of 0 means that there is no pattern: before Create, after the pattern's own destroy
    // event and during destruction. Callers treat the null result as a normal case and skip their
    // call.
    if (m_gitPattern.m_dwCookie == 0) {
        return nullptr;
    }
    // The interface is fetched through the cookie on each call and not kept as a plain pointer in
    // a member.
    return m_gitPattern.GetInterface<IPattern>();
}

CComPtr<IImageModelContainerHeader> CImageModelContainer::Header() const
{
    if (m_gitHeader.m_dwCookie == 0) {
        return nullptr;
    }
    return m_gitHeader.GetInterface<IImageModelContainerHeader>();
}

// Without a header the answer is false. This calls out to the header, so SaveNormal and
// GetSavedBytes ask it ahead of taking their own locks and keep the answer in a local.
bool CImageModelContainer::HeaderSavesBitmaps() const
{
    CComPtr<IImageModelContainerHeader> header = Header();
    LONG flag = 0;
    if (header) {
        ThrowIfFailed(header->GetSaveBitmapFlag(&flag), header);
    }
    return flag != 0;
}

// Sends an event to the pattern's observers on behalf of this package. A missing pattern is
// skipped silently, but a pattern that does not answer IObserving raises, unlike in Create, where
// such a pattern is merely not observed.
void CImageModelContainer::InformPattern(_EObserverEvent reason, const void* data, int size)
{
    CComPtr<IPattern> pattern = Pattern();
    if (!pattern) {
        return;
    }
    CComPtr<IObserving> observing;
    ThrowIfFailed(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), pattern);
    ThrowIfFailed(observing->InformObservers(reason, const_cast<void*>(data), size), observing);
}

void CImageModelContainer::SaveVariableTags(char modified)
{
    if (CComPtr<IPattern> pattern = Pattern()) {
        ThrowIfFailed(pattern->SaveVariableTags(modified), pattern);
    }
}

void CImageModelContainer::UpdateOverlay()
{
    if (CComPtr<IPattern> pattern = Pattern()) {
        ThrowIfFailed(pattern->UpdateStructForOverlayCalc(TRUE), pattern);
    }
}

// The shape setters call this after leaving their lock scope, and only when the value really
// changed.
void CImageModelContainer::SetModifiedExceptBitmapOnHeader()
{
    if (CComPtr<IImageModelContainerHeader> header = Header()) {
        ThrowIfFailed(header->SetModifiedExceptBitmap(TRUE), header);
    }
}

// Refits the model caches when a model of the given type joins the package. It acts only in the
// mode that matches the caches to the memory; in the other modes, or without a header, the cache
// size stays as it is.
void CImageModelContainer::AdjustMemoryForModel(_EPixmapType type, short package)
{
    CComPtr<IImageModelContainerHeader> header = Header();
    if (!header) {
        return;
    }
    _ELoadModelMode mode = LoadModelMode_Full;
    ThrowIfFailed(header->GetLoadModelMode(&mode), header);
    if (mode != LoadModelMode_MatchToMemory) {
        return;
    }
    // The size in use is read before the header recalculates it. If both are equal, reallocating
    // the models would bring nothing, so the method ends there.
    unsigned int before = 0;
    unsigned int after = 0;
    ThrowIfFailed(header->GetMemCacheSize(&before), header);
    ThrowIfFailed(header->RecalcMemCacheSize(&after, type, package), header);
    if (after == before) {
        return;
    }
    ThrowIfFailed(header->ReallocAllModels(after), header);
    CComPtr<IMemMgr> memMgr;
    // The memory manager is told last, when the reallocation has already happened; without a
    // manager this step is left out.
    DllGetMemMgr(&memMgr);
    if (memMgr) {
        ThrowIfFailed(memMgr->UpdateMemObject(), memMgr);
    }
}

// ---- creation and teardown ---------------------------------------------------------------------

HRESULT CImageModelContainer::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    // Runs in three phases: the creation data is stored under the lock, then the text manager, the
    // pattern and the raw data are called without it, and finally their answers are stored in a
    // second locked section. A failure in the middle phase leaves the values of the first one set.
    return Guarded(__LINE__, [&] {
        if (!u_pbyCreateInfo) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        // The size must match exactly, because the copy below takes the whole structure from the
        // caller's bytes.
        if (uiBytes != sizeof(ModelContainerCreateInfo)) {
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        // Copying into a local structure frees the caller's byte buffer from any alignment
        // requirement.
        ModelContainerCreateInfo info;
        std::memcpy(&info, u_pbyCreateInfo, sizeof info);
        {
            CModelLock lock(this);
            m_uiCacheWidthWanted = m_uiCacheWidth = info.uiCacheWidth;
            m_uiShapeOffsetX = info.uiShapeOffsetX;
            m_uiShapeOffsetY = info.uiShapeOffsetY;
            m_uiShapeWidth = info.uiShapeWidth;
            m_uiShapeHeight = info.uiShapeHeight;
            m_uiModelState = info.uiModelState;
            m_usMainId = info.usMainId;
            m_pFreeList = info.pFreeList;
            m_usPackageNr = info.usPackageNr;
            m_boWriteDirectly = info.boWriteDirectly;
            // The cookies have to be stored in this first phase, since Pattern() and Header()
            // further down depend on them.
            m_gitPattern.m_dwCookie = info.dwPatternCookie;
            m_gitHeader.m_dwCookie = info.dwHeaderCookie;
        }
        // The picture name is text 58; without a text manager it stays empty.
        CComPtr<ITextManager> texts;
        DllGetTextHub(&texts);
        COmbraBSTR name;
        if (texts) {
            ThrowIfFailed(texts->GetString(kPictureNameText, &name), texts);
        } else {
            DllLogMsg(4096, kSource, __LINE__, "Warning: no text manager, the picture name stays empty");
        }
        CComPtr<IPattern> pattern = Pattern();
        CComPtr<IImageModelContainerHeader> header = Header();
        if (IsObservable(pattern)) {
            ObserveObject(pattern);
        }
        if (IsObservable(header)) {
            ObserveObject(header);
        }
        // Without a pattern the archivers stay null and the sizes 0. The save and load methods
        // treat a null archiver like a closed one and raise.
        void* main = nullptr;
        void* tmp = nullptr;
        void* tag = nullptr;
        unsigned int width = 0;
        unsigned int height = 0;
        int drop = 0;
        if (pattern) {
            ThrowIfFailed(pattern->GetArchiver(&main), pattern);
            ThrowIfFailed(pattern->GetTmpArchiver(&tmp), pattern);
            ThrowIfFailed(pattern->GetTagArchiver(&tag), pattern);
            CComPtr<IRawData> raw;
            ThrowIfFailed(pattern->GetRawData(&raw), pattern);
            // A pattern without raw data makes the creation fail, since the design size and the
            // drop come from there.
            if (!raw) {
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            }
            ThrowIfFailed(raw->GetWidthPixel(&width), raw);
            ThrowIfFailed(raw->GetHeightPixel(&height), raw);
            ThrowIfFailed(raw->GetDropPixel(1, &drop), raw);
        }
        // All answers are in locals by now, so they enter the package together, and none of them
        // if one of the calls failed.
        CModelLock lock(this);
        m_bstrPictureName = name;
        m_pArchiver = static_cast<CBinFileArchiver*>(main);
        m_pTmpArchiver = static_cast<CBinFileArchiver*>(tmp);
        m_pTagArchiver = static_cast<CBinFileArchiver*>(tag);
        m_uiDesignWidth = width;
        m_uiDesignHeight = height;
        m_inDrop = drop;
    });
}

HRESULT CImageModelContainer::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize)
{
    InformedActionScope busy(*this);
    return Guarded(__LINE__, [&] {
        // The sender of a destroy event is known only by its ID. It is tried as the pattern first
        // and then as the header; the one that matches loses its cookie, so later calls find it
        // missing instead of using a dead object.
        if (u_eReason == ObserverEvent_Destroy) {
            CComPtr<IPattern> pattern = Pattern();
            bool found = false;
            if (pattern && !ReleaseObservedByID(u_ulInfoSource, pattern, true, &found)) {
                Raise(OMBRA_E_EXCEPTION, __LINE__);
            }
            if (found) {
                m_gitPattern.m_dwCookie = 0;
                return;
            }
            CComPtr<IImageModelContainerHeader> header = Header();
            found = false;
            if (header && !ReleaseObservedByID(u_ulInfoSource, header, true, &found)) {
                Raise(OMBRA_E_EXCEPTION, __LINE__);
            }
            if (found) {
                m_gitHeader.m_dwCookie = 0;
            }
            return;
        }
        // A change event matters only to a package that does not write directly into the file and
        // still has its pattern.
        if (u_eReason != ObserverEvent_PatternChanged || m_boWriteDirectly || m_gitPattern.m_dwCookie == 0) {
            return;
        }
        // The event's data is a bool; an event without it says nothing.
        if (!u_pvData || u_inDataSize <= 0) {
            return;
        }
        CComPtr<IPattern> pattern = Pattern();
        ULONG patternId = 0;
        CComPtr<IObserverSink> sink;
        // The pattern's observer ID tells whether the event came from this package's own pattern.
        // If the ID cannot be had it stays 0, and the event is accepted whatever its source.
        if (SUCCEEDED(pattern->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink))) && sink) {
            sink->GetObserverID(&patternId);
        }
        if (patternId != 0 && patternId != u_ulInfoSource) {
            return;
        }
        // Just the first byte is read, which the size test above guarantees to exist; a value
        // other than 0 counts as changed.
        const bool changed = *static_cast<const char*>(u_pvData) != 0;
        CModelLock lock(this);
        m_uiBitmapModified = changed ? 1 : 0;
    });
}

HRESULT CImageModelContainer::Destroy()
{
    return Guarded(__LINE__, [&] {
        // The package's own observers hear of the end first, while the pattern and the header are
        // still connected.
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        if (CComPtr<IPattern> pattern = Pattern()) {
            // The event carries the address of this local copy, so the number is valid for an
            // observer only until the call returns.
            uint16_t package = m_usPackageNr;
            InformPattern(ObserverEvent_ModelContainerDestroy, &package, sizeof package);
            // The pattern is unobserved after it has been informed about this package, not before.
            if (IsObservable(pattern)) {
                UnobserveObject(pattern, true);
            }
        }
        CComPtr<IImageModelContainerHeader> header = Header();
        if (IsObservable(header)) {
            UnobserveObject(header, true);
        }
    });
}

HRESULT CImageModelContainer::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

HRESULT CImageModelContainer::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

// ---- accessors ---------------------------------------------------------------------------------

#define MODEL_OUT(ptr)                          \
    if (!(ptr)) {                               \
        Raise(OMBRA_E_NULLPOINTER, __LINE__);   \
    }

HRESULT CImageModelContainer::GetNrOfModels(USHORT* u_pusNrOfModels)
{
    return Guarded(__LINE__, [&] {
        MODEL_OUT(u_pusNrOfModels);
        CModelLock lock(this);
        *u_pusNrOfModels = m_usNrOfModels;
    });
}

// Changes the count alone. The properties and the models keep their size, so SetModelsProperties,
// which insists on an equal count, has to follow this call.
HRESULT CImageModelContainer::SetNrOfModels(USHORT u_usNrOfModels)
{
    return StoreLocked(m_usNrOfModels, u_usNrOfModels);
}

HRESULT CImageModelContainer::SetNrOfScreens(USHORT u_usNrOfScreens)
{
    return StoreLocked(m_usNrOfScreens, u_usNrOfScreens);
}

HRESULT CImageModelContainer::SetNrOfMasks(USHORT u_usNrOfMasks)
{
    return StoreLocked(m_usNrOfMasks, u_usNrOfMasks);
}

HRESULT CImageModelContainer::SetNrOfPictures(USHORT u_usNrOfPictures)
{
    return StoreLocked(m_usNrOfPictures, u_usNrOfPictures);
}

// Hands out a copy allocated with CoTaskMemAlloc, which the caller must release with
// CoTaskMemFree. When no properties are stored the pointer is null and the call still succeeds.
HRESULT CImageModelContainer::GetModelsProperties(USHORT* u_pusNrOfModels, _ModelProperties** u_pstructProperties)
{
    return Guarded(__LINE__, [&] {
        MODEL_OUT(u_pusNrOfModels);
        MODEL_OUT(u_pstructProperties);
        CModelLock lock(this);
        *u_pusNrOfModels = m_usNrOfModels;
        *u_pstructProperties = nullptr;
        const size_t n = std::min<size_t>(m_usNrOfModels, m_vModelProperties.size());
        if (n == 0) {
            return;
        }
        auto* copy = static_cast<_ModelProperties*>(CoTaskMemAlloc(n * sizeof(_ModelProperties)));
        if (!copy) {
            throw std::bad_alloc();
        }
        std::copy_n(m_vModelProperties.data(), n, copy);
        *u_pstructProperties = copy;
    });
}

HRESULT CImageModelContainer::SetModelsProperties(USHORT u_usNrOfModels, _ModelProperties* u_pstructProperties)
{
    return Guarded(__LINE__, [&] {
        CModelLock lock(this);
        // The count has to be the one already set by SetNrOfModels; this call cannot change the
        // number of models.
        if (u_usNrOfModels != m_usNrOfModels) {
            Raise(kContainerErrorState, __LINE__);
        }
        // With a count of 0 a null pointer is allowed, and the assignment below then empties the
        // list.
        if (u_usNrOfModels != 0) {
            MODEL_OUT(u_pstructProperties);
        }
        m_vModelProperties.assign(u_pstructProperties, u_pstructProperties + u_usNrOfModels);
    });
}

HRESULT CImageModelContainer::SetPackageNr(USHORT u_usPackageNr)
{
    return StoreLocked(m_usPackageNr, u_usPackageNr);
}

HRESULT CImageModelContainer::SetCacheWidthForModel(unsigned int u_uiCacheWidth)
{
    // Stores the wish alone. Existing models keep their cache; the value is used when models are
    // made or reallocated, for example by LoadNormal and LoadUndoRedo.
    m_uiCacheWidthWanted = u_uiCacheWidth;
    return S_OK;
}

HRESULT CImageModelContainer::GetCacheWidthForModel(unsigned int* u_puiCacheWidth)
{
    if (!u_puiCacheWidth) {
        return E_POINTER;
    }
    *u_puiCacheWidth = m_uiCacheWidthWanted;
    return S_OK;
}

// Defines the getters of the four shape values: a null pointer gives E_POINTER, otherwise the
// field is read under the package lock.
#define SHAPE_GETTER(name, field)                                    \
    HRESULT CImageModelContainer::name(unsigned int* u_puiValue)     \
    {                                                                \
        if (!u_puiValue) {                                           \
            return E_POINTER;                                        \
        }                                                            \
        CModelLock lock(this);                                       \
        *u_puiValue = field;                                         \
        return S_OK;                                                 \
    }
SHAPE_GETTER(GetShapeOffsetX, m_uiShapeOffsetX)
SHAPE_GETTER(GetShapeOffsetY, m_uiShapeOffsetY)
SHAPE_GETTER(GetShapeWidth, m_uiShapeWidth)
SHAPE_GETTER(GetShapeHeight, m_uiShapeHeight)

#define SHAPE_SETTER(name, field)                                    \
    HRESULT CImageModelContainer::name(unsigned int u_uiValue)       \
    {                                                                \
        return Guarded(__LINE__, [&] {                               \
            bool changed = false;                                    \
            {                                                        \
                CModelLock lock(this);                               \
                changed = field != u_uiValue;                        \
                field = u_uiValue;                                   \
            }                                                        \
            if (changed) {                                           \
                SetModifiedExceptBitmapOnHeader();                   \
            }                                                        \
        });                                                          \
    }
SHAPE_SETTER(SetShapeOffsetX, m_uiShapeOffsetX)
SHAPE_SETTER(SetShapeOffsetY, m_uiShapeOffsetY)
SHAPE_SETTER(SetShapeWidth, m_uiShapeWidth)
SHAPE_SETTER(SetShapeHeight, m_uiShapeHeight)

HRESULT CImageModelContainer::SetFirstBitmapOffset(ULONGLONG u_ui64FirstBitmapOffset)
{
    CModelLock lock(this);
    // Without models there is no slot for the offset, so the value is dropped and the call
    // succeeds.
    if (m_usNrOfModels == 0) {
        return S_OK;
    }
    // Model 0 gets the offset and the other slots are set to 0. SaveNormal counts the position of
    // its descriptor from m_ui64FirstBitmapOffset when that is not 0.
    m_vui64FirstBitmapOffsets.assign(m_usNrOfModels, 0);
    m_vui64FirstBitmapOffsets[0] = u_ui64FirstBitmapOffset;
    m_ui64FirstBitmapOffset = u_ui64FirstBitmapOffset;
    return S_OK;
}

HRESULT CImageModelContainer::SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag)
{
    // The flag selects the short record form: with it set, GetSavedBytes and SaveNormal leave out
    // the line tables, and LoadAsTagObj goes to LoadUndoRedo.
    m_uiUndoRedoFlag = static_cast<uint32_t>(u_eUndoRedoFlag);
    return S_OK;
}

// The number of leading models that LoadUndoRedo takes from the record; the models behind them are
// marked temporary there.
HRESULT CImageModelContainer::SetUndoRedoInformation(USHORT u_usNrOfModels)
{
    return StoreLocked(m_usUndoRedoModels, u_usNrOfModels);
}

HRESULT CImageModelContainer::SetColorInfoType(short u_shColorInfoType)
{
    return StoreLocked(m_sColorInfoType, u_shColorInfoType);
}

HRESULT CImageModelContainer::UpdateDropPixel(int u_inDropPixel)
{
    return StoreLocked(m_inDrop, u_inDropPixel);
}

HRESULT CImageModelContainer::SetFreeListInTmpFile(void* u_pvFreeList)
{
    CModelLock lock(this);
    // The cast checks nothing: the pointer passed must really be one to a CFreeListInTmpFile.
    m_pFreeList = static_cast<CFreeListInTmpFile*>(u_pvFreeList);
    return S_OK;
}

HRESULT CImageModelContainer::SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile)
{
    CModelLock lock(this);
    // In this mode StartProcessingPackage and EndProcessingPackage frame the record, and without
    // it both return at once.
    m_boWriteDirectly = u_boWriteDirectlyIntoFile ? 1 : 0;
    return S_OK;
}

HRESULT CImageModelContainer::GetCachedNrOfLines(unsigned int* u_puiNrOfLines)
{
    if (!u_puiNrOfLines) {
        return E_POINTER;
    }
    CModelLock lock(this);
    // If the wanted width covers the shape exactly, all lines count as cached; otherwise one block
    // of lines is taken off, and the result does not go below 0. With a shape width of 1000 and 64
    // lines per block, a wanted width of 1000 gives 1000, 300 gives 236 and 50 gives 0.
    const uint32_t width = m_uiCacheWidthWanted;
    *u_puiNrOfLines = width == m_uiShapeWidth ? width : (width > m_uiLinesPerBlock ? width - m_uiLinesPerBlock : 0);
    return S_OK;
}

HRESULT CImageModelContainer::IsBitmapModified(char* u_pboModified)
{
    return Guarded(__LINE__, [&] {
        MODEL_OUT(u_pboModified);
        *u_pboModified = 0;
        // Anything in the temporary file already means a modified bitmap, so the models need not
        // be asked.
        if (m_pTmpArchiver && m_pTmpArchiver->IsOpen() && m_pTmpArchiver->GetLength() != 0) {
            *u_pboModified = 1;
            return;
        }
        CModelLock lock(this);
        for (size_t i = 0; i < m_vModels.size() && i < m_vModelProperties.size(); ++i) {
            // Empty slots and models that are not loaded are passed over.
            if (m_vModels[i] && m_vModelProperties[i].boLoaded && m_vModels[i].pStorage->IsModelModified()) {
                *u_pboModified = 1;
                return;
            }
        }
    });
}

HRESULT CImageModelContainer::UpdateLength(USHORT u_usIndexModel)
{
    return Guarded(__LINE__, [&] {
        CModelLock lock(this);
        CheckIndex(u_usIndexModel, __LINE__);
        // For an empty slot the stored size stays as it was, and the call succeeds.
        if (m_vModels[u_usIndexModel]) {
            m_vModelProperties[u_usIndexModel].ui64ModelSize = m_vModels[u_usIndexModel].pStorage->GetModelSize();
        }
    });
}

HRESULT CImageModelContainer::SaveAllModels()
{
    return Guarded(__LINE__, [&] {
        // The models are collected under the lock and saved after it is released. The list holds
        // plain pointers, so no model may be deleted until the loop below has ended.
        std::vector<IImageModelExt*> loaded;
        {
            CModelLock lock(this);
            for (size_t i = 0; i < m_vModels.size() && i < m_vModelProperties.size(); ++i) {
                if (m_vModels[i] && m_vModelProperties[i].boLoaded) {
                    loaded.push_back(m_vModels[i].pExt);
                }
            }
        }
        // Each model takes the file lock and the package lock itself and calls the pattern
        // with neither held.
        for (IImageModelExt* m : loaded) {
            m->SaveModel();
        }
    });
}

HRESULT CImageModelContainer::StartProcessingPackage()
{
    return Guarded(__LINE__, [&] {
        if (!m_boWriteDirectly) {
            return;
        }
        CBinFileArchiver* main = m_pArchiver;
        if (!main || !main->IsOpen()) {
            Raise(kModelErrorArchiverClosed, __LINE__);
        }
        // The file lock is taken before the package lock. The methods here that need both keep
        // this order; the opposite order in one place could deadlock two threads.
        CRecursiveLockGuard fileLock(GetFileLock());
        CModelLock lock(this);
        // Remembered so that EndProcessingPackage can come back and write the tag again with its
        // real length.
        m_ui64TagStart = main->GetPosition();
        SetMainID(kMainID);
        // Called for its side effect: it sets the tag's length, which SaveTag then writes.
        GetSavedBytes();
        SaveTag(main);
        // Reserves the 8 bytes that will hold the descriptor's position. That position is unknown
        // until the lines are written, so SaveNormal fills it in at the end.
        main->SaveValue(uint64_t{0});
        if (m_usNrOfModels != 0) {
            m_vui64FirstBitmapOffsets.assign(m_usNrOfModels, 0);
            // The first line goes directly behind the placeholder. If the tag ends at 1000, the
            // placeholder takes 1000 to 1007 and this offset becomes 1008.
            m_vui64FirstBitmapOffsets[0] = m_ui64FirstBitmapOffset = main->GetPosition();
        }
        m_boDirectRecordOpen = true;
    });
}

HRESULT CImageModelContainer::EndProcessingPackage()
{
    return Guarded(__LINE__, [&] {
        if (!m_boWriteDirectly) {
            return;
        }
        CBinFileArchiver* main = m_pArchiver;
        if (!main || !main->IsOpen()) {
            Raise(kModelErrorArchiverClosed, __LINE__);
        }
        CRecursiveLockGuard fileLock(GetFileLock());
        m_boDirectRecordOpen = false;
        // The lines went out as they were written; the body's length is now known.
        uint64_t lines = 0;
        {
            CModelLock lock(this);
            // The archiver's position is taken as the end of the last line, so it has to be read
            // before the seek below moves it.
            lines = main->GetLength() > m_ui64FirstBitmapOffset ? main->GetPosition() - m_ui64FirstBitmapOffset : 0;
        }
        // Back to the start of the record: the tag written by StartProcessingPackage is
        // overwritten in place, now with the final length.
        main->Seek(static_cast<LONGLONG>(m_ui64TagStart), 0, true);
        const uint64_t n = m_usNrOfModels;
        // The sum of the placeholder, the lines, the name with its counts, one entry for each
        // model, and 12 bytes for each line of each model: a 64-bit offset and a 32-bit size. Two
        // models with a shape width of 100 need 12 * 2 * 100 = 2400 bytes of line tables.
        SetLength(8 + lines + kInformationBytes + kEntryBytes * n + 12 * n * m_uiShapeWidth);
        SaveTag(main);
        // Makes SaveNormal fill in the placeholder instead of writing a new position field. It is
        // cleared on the failure path too, or the next ordinary save would take the wrong branch.
        m_bDirectEnd = true;
        try {
            SaveAsTagObj(main);
        } catch (...) {
            m_bDirectEnd = false;
            throw;
        }
        m_bDirectEnd = false;
    });
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CImageModelContainer::GetSavedBytes()
{
    // Computes the length of the record's body and also stores it in the tag, so it has to run
    // before SaveTag. The header is asked ahead of the two locks taken here.
    const bool saveBitmap = HeaderSavesBitmaps();
    CRecursiveLockGuard fileLock(GetFileLock());
    CModelLock lock(this);
    const uint64_t n = m_usNrOfModels;
    const bool exported = static_cast<uint16_t>(GetMainID()) == kExportedModelMainId;
    uint64_t s = 0;
    // The line bytes count only when the lines go into this record. In the other cases the sum
    // stays 0, and the record merely describes where the lines are.
    if (saveBitmap || m_boWriteDirectly || exported) {
        for (size_t i = 0; i < m_vModels.size() && i < n; ++i) {
            if (m_vModels[i] && (!exported || i == 0)) {
                s += m_vModels[i].pStorage->GetModelSize();
            }
        }
    }
    uint64_t bytes = 0;
    if (m_uiUndoRedoFlag != XXdoFlag_None) {
        // An undo record holds no lines and no line tables. WriteEntry writes 2 + 2 + 2 + 8 + 2 +
        // 1 + 1 = 18 bytes for a model; the three additional entries account for the fixed part,
        // which is the descriptor's position, the picture name and the three counts.
        bytes = kEntryBytes * (n + 3);
    } else if ((GetMainID() & kLengthFlag) != 0) {
        // The full form adds the line tables and the lines. With 18-byte entries, 2 models, a
        // shape width of 100 and 5000 bytes of lines this gives 18 * 5 + 2400 + 5000 = 7490.
        bytes = kEntryBytes * (n + 3) + 12 * n * m_uiShapeWidth + s;
    } else {
        // Only model 0 goes into an exported record.
        const bool compressed = !m_vModelProperties.empty() && model::IsCompressed(m_vModelProperties[0].usPixmapType);
        // A compressed export begins with a legacy table of 8 bytes for each line, a 32-bit offset
        // and a 32-bit size. Expanded lines all have the same length and are found by position, so
        // they need no table.
        bytes = (compressed ? 8 * uint64_t{m_uiShapeWidth} : 0) + s;
    }
    SetLength(bytes);
    return bytes;
}

// The order and the widths of these values are the file format, and ReadEntry has to mirror them
// exactly. In an undo record the quick mask keeps its own type, because that record goes back into
// the same package.
void CImageModelContainer::WriteEntry(CBinFileArchiver* archive, const _ModelProperties& p, bool undo) const
{
    archive->SaveValue(static_cast<uint16_t>(p.usModelPosition));
    archive->SaveValue(static_cast<uint16_t>(p.usPixmapType));
    // A quick mask is stored as an ordinary mask; the mask info names it again at the load.
    const uint16_t type = !undo && p.usModelType == ModelType_QuickMask ? uint16_t{ModelType_Mask} : p.usModelType;
    archive->SaveValue(type);
    archive->SaveValue(static_cast<uint64_t>(p.ui64ModelSize));
    archive->SaveValue(static_cast<uint16_t>(p.usOpacity));
    archive->SaveValue(static_cast<uint8_t>(p.boLoaded));
    archive->SaveValue(static_cast<uint8_t>(p.boTemporary));
}

// The counterpart of WriteEntry. It checks nothing itself: LoadNormal passes the types to
// CheckStoredTypes, and LoadUndoRedo compares the pixel widths with those of the existing models.
_ModelProperties CImageModelContainer::ReadEntry(CBinFileArchiver* archive)
{
    _ModelProperties p{};
    // Locals of fixed width decide how many bytes are read, so the declared types of the
    // structure's fields have no influence on the format.
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    archive->LoadValue(u16);
    p.usModelPosition = u16;
    archive->LoadValue(u16);
    p.usPixmapType = u16;
    archive->LoadValue(u16);
    p.usModelType = u16;
    archive->LoadValue(u64);
    p.ui64ModelSize = u64;
    archive->LoadValue(u16);
    p.usOpacity = u16;
    archive->LoadValue(u8);
    p.boLoaded = static_cast<char>(u8);
    archive->LoadValue(u8);
    p.boTemporary = static_cast<char>(u8);
    return p;
}

// Counts anew from the model types. Screen, Screen, QuickMask and Picture give 2 screens, 1 mask
// and 1 picture; a type outside the ones tested adds to no count.
void CImageModelContainer::RecountForSave(uint16_t& screens, uint16_t& masks, uint16_t& pictures) const
{
    screens = masks = pictures = 0;
    for (size_t i = 0; i < m_usNrOfModels && i < m_vModelProperties.size(); ++i) {
        const unsigned t = m_vModelProperties[i].usModelType;
        screens += t == ModelType_Screen;
        pictures += t == ModelType_Picture;
        // Ordinary masks count too, as AddModel counts them: a quick mask is written as an
        // ordinary one and reloads as one, so leaving them out dropped every ordinary mask from
        // the count of the next save with bitmaps.
        masks += t == ModelType_Mask || t == ModelType_AlphaMask || t == ModelType_QuickMask;
    }
}

void CImageModelContainer::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (!archive || !archive->IsOpen()) {
        Raise(kModelErrorArchiverClosed, __LINE__);
    }
    // The main ID chooses the form of the body. Under an ID that is neither of the two, nothing is
    // written and nothing is raised.
    const uint16_t mainId = static_cast<uint16_t>(GetMainID());
    if (mainId == kExportedModelMainId) {
        SaveExport(archive);
    } else if (mainId == static_cast<uint16_t>(kMainID)) {
        SaveNormal(archive);
    }
}

// Writes model 0 alone, in the legacy layout: the line table if the lines are compressed, then the
// lines. During the save m_usMainId holds the export's ID, and it is put back on success and on
// failure alike.
void CImageModelContainer::SaveExport(CBinFileArchiver* archive)
{
    CRecursiveLockGuard fileLock(GetFileLock());
    CModelLock lock(this);
    if (m_vModels.empty() || !m_vModels[0]) {
        Raise(kContainerErrorState, __LINE__);
    }
    const uint16_t kept = m_usMainId;
    m_usMainId = kExportedModelMainId;
    try {
        // At least one slot is needed, because the offset of model 0 is set below even if the
        // count is 0.
        m_vui64FirstBitmapOffsets.assign(std::max<size_t>(m_usNrOfModels, 1), 0);
        CModelLineStorage* model = m_vModels[0].pStorage;
        model->GetModelSize();
        if (model::IsCompressed(m_vModelProperties[0].usPixmapType)) {
            model->SaveLineTable(archive);
        }
        // Taken after the table, so that it marks the first line and not the start of the body.
        m_vui64FirstBitmapOffsets[0] = archive->GetPosition();
        model->SaveBitmap(archive);
        // The exported lines never become the package's: their records stay where they were.
        model->DropSavedLines();
    } catch (...) {
        m_usMainId = kept;
        throw;
    }
    m_usMainId = kept;
}

// Writes the position of the descriptor, then the lines if they are saved here, then the
// descriptor itself: name, counts, entries and line tables. The position comes first in the file,
// so the sizes of all lines must be known before the first one is written.
void CImageModelContainer::SaveNormal(CBinFileArchiver* archive)
{
    const bool saveBitmap = HeaderSavesBitmaps();
    CRecursiveLockGuard fileLock(GetFileLock());
    CModelLock lock(this);
    const bool undo = m_uiUndoRedoFlag != XXdoFlag_None;
    const size_t n = m_usNrOfModels;
    if (m_vModelProperties.size() < n) {
        Raise(kContainerErrorState, __LINE__);
    }
    // The count may run ahead of the models made so far. Missing slots are added empty, and
    // existing models are not cut off.
    m_vModels.resize(std::max(m_vModels.size(), n));
    uint64_t s = 0;
    const bool sized = saveBitmap || m_boWriteDirectly;
    if (sized) {
        for (size_t i = 0; i < n; ++i) {
            // An empty slot has size 0. The sizes are refreshed in the properties as well, because
            // the entries written below contain them.
            const uint64_t size = m_vModels[i] ? m_vModels[i].pStorage->GetModelSize() : 0;
            m_vModelProperties[i].ui64ModelSize = size;
            s += size;
        }
    }
    const uint64_t bodyStart = archive->GetPosition();
    // The descriptor starts behind its own 8-byte position field and behind the lines. With a body
    // at 1000, no first bitmap offset set and 5000 bytes of lines it lands at 1008 + 5000 = 6008;
    // without lines it lands at 1008.
    uint64_t p = m_ui64FirstBitmapOffset != 0 ? m_ui64FirstBitmapOffset : bodyStart + 8;
    if (sized) {
        p += s;
    }
    if (m_bDirectEnd) {
        // The lines are in place behind the placeholder: the descriptor follows them.
        archive->Seek(static_cast<LONGLONG>(m_ui64TagStart + GetTagLength()), 0, true);
        archive->SaveValue(static_cast<uint64_t>(p));
    } else {
        archive->SaveValue(static_cast<uint64_t>(p));
        if (saveBitmap) {
            m_vui64FirstBitmapOffsets.assign(n, 0);
            if (n != 0) {
                m_vui64FirstBitmapOffsets[0] = archive->GetPosition();
            }
            for (size_t i = 0; i < n; ++i) {
                // An offset of 0 means not placed yet; the slot of model 0 was filled just before
                // the loop. An empty slot writes nothing and so shares its offset with the next
                // model.
                if (m_vui64FirstBitmapOffsets[i] == 0) {
                    m_vui64FirstBitmapOffsets[i] = archive->GetPosition();
                }
                if (m_vModels[i]) {
                    m_vModels[i].pStorage->SaveBitmap(archive);
                }
            }
        }
    }
    // Goes to the position already written above. SaveBitmap must therefore produce exactly the
    // bytes that GetModelSize announced, or the descriptor would overlap the lines or leave a gap.
    archive->Seek(static_cast<LONGLONG>(p), 0, true);
    archive->SaveBSTRAsUNICODE(m_bstrPictureName, kPictureNameUnits);
    uint16_t screens = m_usNrOfScreens;
    uint16_t masks = m_usNrOfMasks;
    uint16_t pictures = m_usNrOfPictures;
    // The recounted numbers also replace the package's own, so the members and the file agree
    // after a save with bitmaps.
    if (saveBitmap) {
        RecountForSave(screens, masks, pictures);
        m_usNrOfScreens = screens;
        m_usNrOfMasks = masks;
        m_usNrOfPictures = pictures;
    }
    archive->SaveValue(screens);
    archive->SaveValue(masks);
    archive->SaveValue(pictures);
    for (size_t i = 0; i < n; ++i) {
        WriteEntry(archive, m_vModelProperties[i], undo);
    }
    // An undo record ends with the entries, which matches the shorter length GetSavedBytes
    // computed for it.
    if (undo) {
        return;
    }
    m_vui64LineInfoOffsets.assign(n, 0);
    const uint64_t w = m_uiShapeWidth;
    for (size_t i = 0; i < n; ++i) {
        if (m_vModels[i] && m_vModelProperties[i].boLoaded) {
            m_vModels[i].pStorage->SaveLineInfo(archive);
        } else {
            // A model that is not loaded still gets a table of the full size, filled with zeros: w
            // offsets and w sizes, 12 * w bytes. LoadNormal relies on that when it steps over the
            // table of such a model.
            m_vui64LineInfoOffsets[i] = archive->GetPosition();
            const std::vector<uint64_t> offsets(w, 0);
            const std::vector<uint32_t> sizes(w, 0);
            archive->SaveValueA(offsets.data(), static_cast<int>(w));
            archive->SaveValueA(sizes.data(), static_cast<int>(w));
        }
    }
}

void CImageModelContainer::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (!archive || !archive->IsOpen()) {
        Raise(kModelErrorArchiverClosed, __LINE__);
    }
    try {
        if (static_cast<uint16_t>(GetMainID()) == static_cast<uint16_t>(kMainID)) {
            // Taken before anything is read, while the archiver still stands at the start of the
            // body.
            const uint64_t bodyEnd = archive->GetPosition() + GetLength();
            if (m_uiUndoRedoFlag != XXdoFlag_None) {
                LoadUndoRedo(archive, bodyEnd);
            } else {
                LoadNormal(archive);
            }
        } else {
            LoadLegacy(archive);
        }
    } catch (...) {
        // Whatever version the loaded tag had, the package carries the current one afterwards, on
        // failure too, so that a later save is marked with the format it really writes.
        SetVersion(kVersion);
        throw;
    }
    SetVersion(kVersion);
    // The tags the models' reallocation stored lines for, unless an outer caller still holds the
    // file lock (the header then saves them when it has left it).
    const CRecursiveLock* fileLock = GetFileLock();
    // The lock is tested first on purpose: while this thread still holds it, the flag is not
    // touched and stays set for whoever saves the tags later. The exchange clears the flag, so the
    // tags are saved once.
    if (!(fileLock && fileLock->HeldByThisThread()) && m_boPatternTagsDue.exchange(false)) {
        SaveVariableTags(TRUE);
    }
}

// Replaces all models of the package by those of the record. Everything is read and checked in
// locals first, then the models are made, their line tables read and their lines loaded; name and
// counts are taken over at the very end. The header is asked for its load mode before the locks
// are taken.
void CImageModelContainer::LoadNormal(CBinFileArchiver* archive)
{
    _ELoadModelMode mode = LoadModelMode_Full;
    if (CComPtr<IImageModelContainerHeader> header = Header()) {
        ThrowIfFailed(header->GetLoadModelMode(&mode), header);
    }
    // Both factors are widened to 64 bits, so 12 * n * w cannot wrap: n has 16 bits and w has 32.
    const uint64_t n = m_usNrOfModels;
    const uint64_t w = m_uiShapeWidth;
    const uint64_t bodyStart = archive->GetPosition();
    const uint64_t length = GetLength();
    // The counts come from the header's record and the file: they must fit in this body before
    // anything of their size is made.
    if (length < 8 + kInformationBytes + kEntryBytes * n + 12 * n * w) {
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    }
    std::vector<ModelEntry> made;
    std::vector<_ModelProperties> props(n);
    BSTR name = nullptr;
    uint16_t screens = 0, masks = 0, pictures = 0;
    {
        CRecursiveLockGuard fileLock(GetFileLock());
        CModelLock lock(this);
        uint64_t descriptor = 0;
        archive->LoadValue(descriptor);
        // The descriptor must lie behind its own position field and inside the file. The length
        // test comes before the subtraction, which would otherwise wrap for a position beyond the
        // end.
        if (descriptor < bodyStart + 8 || descriptor > archive->GetLength() ||
            archive->GetLength() - descriptor < kInformationBytes + kEntryBytes * n) {
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        }
        archive->Seek(static_cast<LONGLONG>(descriptor), 0, false);
        archive->LoadString_U_AsBSTR(&name, kPictureNameUnits);
        COmbraBSTR nameHolder;
        // The holder takes over the string at once, so a failure in the reads that follow does not
        // leak it.
        nameHolder.Attach(name);
        archive->LoadValue(screens);
        archive->LoadValue(masks);
        archive->LoadValue(pictures);
        // Every entry is read and checked before the first model is made.
        for (uint64_t i = 0; i < n; ++i) {
            props[i] = ReadEntry(archive);
            CheckStoredTypes(props[i].usPixmapType, props[i].usModelType, __LINE__);
            // Temporary models, and all models in the mode without loading, are treated as not
            // loaded from here on: they get no cache, their line table is skipped and no lines are
            // read.
            if (props[i].boTemporary || mode == LoadModelMode_NoLoad) {
                props[i].boLoaded = 0;
            }
        }
        // Past this point a failure leaves no model behind.
        DeleteAllModels();
        m_vModelProperties = props;
        // The offset tables get their full size before the first model is made, as the loop
        // further down fills them by model index.
        m_vui64LineInfoOffsets.assign(n, 0);
        m_vui64FirstBitmapOffsets.assign(n, 0);
        m_vModels.assign(n, ModelEntry{});
        try {
            for (uint64_t i = 0; i < n; ++i) {
                // A model that is not loaded is still made, with a cache width of 0, so that the
                // model indexes stay equal to those of the entries.
                const uint32_t cache = props[i].boLoaded ? m_uiCacheWidthWanted : 0;
                // A picture fills what lies outside its shape with white, as a new one does: the
                // fill is in no record, so a reloaded picture read black there.
                const uint32_t fill = model::BytesPerPixel(props[i].usPixmapType) == 4 ? 0xFFFFFF : 0;
                m_vModels[i] = MakeModel(props[i].usPixmapType, cache, m_uiModelState, static_cast<uint16_t>(i), fill);
                if (model::BytesPerPixel(props[i].usPixmapType) == 4) {
                    m_vModels[i].pExt->SetModelColor(0xFFFFFF);
                }
            }
            // The line tables follow one another in the order of the models. LoadLineInfo must
            // leave the archiver at the end of its table; for a model that is not loaded the seek
            // does the same, by 1200 bytes at a shape width of 100.
            for (uint64_t i = 0; i < n; ++i) {
                m_vui64LineInfoOffsets[i] = archive->GetPosition();
                if (props[i].boLoaded) {
                    m_vModels[i].pStorage->LoadLineInfo();
                } else {
                    archive->Seek(static_cast<LONGLONG>(archive->GetPosition() + 12 * w), 0, false);
                }
            }
            // Loading the lines moves the archiver around in the file. This is the end of the last
            // line table, and the archiver returns there so that the caller goes on behind the
            // record.
            const uint64_t back = archive->GetPosition();
            for (uint64_t i = 0; i < n; ++i) {
                if (props[i].boLoaded) {
                    m_vModels[i].pExt->LoadModel();
                }
            }
            archive->Seek(static_cast<LONGLONG>(back), 0, false);
        } catch (...) {
            // The old models are already gone, so a failure leaves the package without models
            // instead of half loaded; name and counts have not been touched yet.
            DeleteAllModels();
            m_vModelProperties.clear();
            m_vui64LineInfoOffsets.clear();
            throw;
        }
        m_bstrPictureName = nameHolder;
        m_usNrOfScreens = screens;
        m_usNrOfMasks = masks;
        m_usNrOfPictures = pictures;
        m_uiCacheWidth = m_uiCacheWidthWanted;
    }
    // The mask info is applied to package 0 alone. Both locks taken above have been released,
    // because the next steps call the pattern and the mask header.
    if (m_usPackageNr != 0) {
        return;
    }
    CComPtr<IPattern> pattern = Pattern();
    if (!pattern) {
        return;
    }
    CComPtr<IMaskInfoHeader> maskHeader;
    ThrowIfFailed(pattern->GetMaskInfoHeader(&maskHeader), pattern);
    // A negative number means no quick mask, which also covers a pattern without a mask header.
    short quick = -1;
    if (maskHeader) {
        ThrowIfFailed(maskHeader->GetModelNrForCurrentOrdinaryMask(&quick), maskHeader);
    }
    CModelLock lock(this);
    // A number at or beyond the models names none.
    if (quick >= 0 && static_cast<uint64_t>(quick) < n) {
        m_vModelProperties[static_cast<size_t>(quick)].usModelType = ModelType_QuickMask;
    }
}

// Brings the existing models back to a recorded state without making new ones. The first k models
// take their entries from the record and the others become temporary: with 5 models and 3 in the
// record, models 0 to 2 are restored and 3 and 4 are set aside.
void CImageModelContainer::LoadUndoRedo(CBinFileArchiver* archive, uint64_t bodyEnd)
{
    CRecursiveLockGuard fileLock(GetFileLock());
    CModelLock lock(this);
    const size_t n = std::min<size_t>(m_usNrOfModels, m_vModelProperties.size());
    const size_t k = std::min<size_t>(n, m_usUndoRedoModels);
    const uint64_t bodyStart = archive->GetPosition();
    if (bodyEnd < bodyStart || bodyEnd - bodyStart < 8 + kInformationBytes + kEntryBytes * k) {
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    }
    uint64_t descriptor = 0;
    archive->LoadValue(descriptor);
    if (descriptor > archive->GetLength() || archive->GetLength() - descriptor < kInformationBytes + kEntryBytes * k) {
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    }
    archive->Seek(static_cast<LONGLONG>(descriptor), 0, false);
    BSTR name = nullptr;
    archive->LoadString_U_AsBSTR(&name, kPictureNameUnits);
    COmbraBSTR nameHolder;
    nameHolder.Attach(name);
    // The three stored counts are read only to get past them; the package keeps its own.
    uint16_t dropped = 0;
    archive->LoadValue(dropped);
    archive->LoadValue(dropped);
    archive->LoadValue(dropped);
    // All entries are read and checked before the first property changes, so a bad record leaves
    // the package as it was.
    std::vector<_ModelProperties> stored(k);
    for (size_t i = 0; i < k; ++i) {
        stored[i] = ReadEntry(archive);
        // A pixmap type of another width would need another model class: nothing changes.
        if (model::BytesPerPixel(stored[i].usPixmapType) == 0 ||
            model::BytesPerPixel(stored[i].usPixmapType) != model::BytesPerPixel(m_vModelProperties[i].usPixmapType)) {
            Raise(kContainerErrorModelType, __LINE__);
        }
    }
    m_bstrPictureName = nameHolder;
    for (size_t i = 0; i < k; ++i) {
        _ModelProperties& p = m_vModelProperties[i];
        // The stored properties replace the current ones except for the pixmap type, which must go
        // on describing the form the model has right now.
        const unsigned pixmap = p.usPixmapType;
        p = stored[i];
        p.usPixmapType = static_cast<unsigned short>(pixmap);
        // The loop runs upwards, so a missing slot is always the next one and emplace_back puts it
        // at index i.
        ModelEntry& e = m_vModels.size() > i ? m_vModels[i] : m_vModels.emplace_back();
        if (!e) {
            continue;
        }
        // The widths were found equal above, so a different type here means the other storage
        // form. The model is converted first, and the new type is recorded only after that has
        // succeeded.
        if (stored[i].usPixmapType != pixmap) {
            e.pStorage->ToggleStorageForm();
            p.usPixmapType = stored[i].usPixmapType;
        }
        // Brings the memory in line with the restored flag: a loaded model without a cache gets
        // one of at least 1 line, and a model marked as not loaded gives its cache up.
        if (p.boLoaded && !e.pStorage->IsResident()) {
            e.pExt->ReallocMemLineData(std::max<uint32_t>(m_uiCacheWidthWanted, 1));
        } else if (!p.boLoaded && e.pStorage->IsResident()) {
            e.pStorage->DropCache();
        }
    }
    for (size_t i = k; i < n; ++i) {
        _ModelProperties& p = m_vModelProperties[i];
        p.boTemporary = 1;
        // Edit protection masks and quick masks stay loaded although they are marked temporary as
        // well.
        if (p.boLoaded && p.usModelType != ModelType_EditProtectionMask && p.usModelType != ModelType_QuickMask &&
            i < m_vModels.size() && m_vModels[i]) {
            // The changed lines have to be stored before the cache is dropped, or their content
            // would be lost.
            m_vModels[i].pStorage->FlushDirtyLines();
            p.boLoaded = 0;
            m_vModels[i].pStorage->DropCache();
        }
    }
}

// Reads a record that holds a single model and appends that model to the package. The sub ID gives
// the pixmap type: 0 and 10 are L08, 20 and 30 L12, 40 and 50 TrC, the first of each pair expanded
// and the second compressed.
void CImageModelContainer::LoadLegacy(CBinFileArchiver* archive)
{
    unsigned pixmap = 0;
    switch (GetSubID()) {
    case 0: pixmap = PixmapType_L08Expanded; break;
    case 10: pixmap = PixmapType_L08Compressed; break;
    case 20: pixmap = PixmapType_L12Expanded; break;
    case 30: pixmap = PixmapType_L12Compressed; break;
    case 40: pixmap = PixmapType_TrCExpanded; break;
    case 50: pixmap = PixmapType_TrCCompressed; break;
    default: Raise(kContainerErrorPixmapType, __LINE__);
    }
    const bool picture = GetSubID() == 40 || GetSubID() == 50;
    const bool compressed = model::IsCompressed(pixmap);
    // The row table must lie inside the body.
    if (compressed && GetLength() < 8 * uint64_t{m_uiShapeWidth}) {
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    }
    // The pattern's observers are told before the two locks are taken, and UpdateOverlay runs
    // after they are released, because both call out of the package.
    if (picture) {
        InformPattern(ObserverEvent_BeforeDocChanged);
    }
    {
        CRecursiveLockGuard fileLock(GetFileLock());
        CModelLock lock(this);
        // The new model takes the next free slot, behind the models that are already there.
        const uint16_t index = static_cast<uint16_t>(m_vModels.size());
        _ModelProperties p{};
        p.usModelPosition = index;
        p.usPixmapType = static_cast<unsigned short>(pixmap);
        p.usModelType = picture ? ModelType_Picture : ModelType_Screen;
        p.usOpacity = 100;
        p.boLoaded = 1;
        const uint16_t keptId = m_usMainId;
        // The models read their lines as legacy ones under any main ID but the package's own
        // and the export's; on the package, the export's means an export in progress. A record
        // exported under it is a legacy record to its reader, so it is read under another one.
        const uint16_t recordId = static_cast<uint16_t>(GetMainID());
        m_usMainId = recordId == kExportedModelMainId ? kReadExportMainId : recordId;
        // The start of the body, which has to be noted before the line table is read and moves the
        // archiver; the offsets in a legacy table count from the start of the body.
        m_ui64RawBitmapPos = archive->GetPosition();
        // Cuts or fills the list to the number of models, so that the new properties land at the
        // model's own index.
        m_vModelProperties.resize(index);
        m_vModelProperties.push_back(p);
        m_vui64LineInfoOffsets.resize(index + 1, 0);
        m_vui64FirstBitmapOffsets.resize(index + 1, 0);
        // The model stays outside m_vModels until it is fully loaded. The handler below can then
        // remove it without touching the other models, and an entry still empty because MakeModel
        // raised does no harm there.
        ModelEntry entry;
        try {
            // White outside the shape for a picture, as in the container's own record.
            entry = MakeModel(pixmap, m_uiCacheWidthWanted, m_uiModelState, index, picture ? 0xFFFFFF : 0);
            if (picture) {
                entry.pExt->SetModelColor(0xFFFFFF);
            }
            // Compressed lines differ in length and need the stored table. Expanded ones are found
            // by their position and have no table in the record.
            if (compressed) {
                entry.pStorage->LoadLineInfo();
            } else {
                entry.pStorage->SetLegacyLinesByPosition();
            }
            entry.pExt->LoadModel();
        } catch (...) {
            DeleteEntry(entry);
            // Takes back the slots added above and the main ID, so the package is again as large
            // as before the call.
            m_vModelProperties.resize(index);
            m_vui64LineInfoOffsets.resize(index);
            m_vui64FirstBitmapOffsets.resize(index);
            m_usMainId = keptId;
            throw;
        }
        m_vModels.push_back(entry);
        // The lines keep their legacy form until stored again; the next save writes a package.
        m_usMainId = kModelPackageMainId;
        // From now on SaveAsTagObj chooses SaveNormal for this package.
        SetMainID(kMainID);
        m_usNrOfModels = static_cast<uint16_t>(m_vModels.size());
        if (GetSubID() == 40) {
            ++m_usNrOfPictures;
        }
    }
    if (picture) {
        UpdateOverlay();
    }
}
