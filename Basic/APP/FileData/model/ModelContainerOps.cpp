// The package's model operations: handing out, adding, removing and replacing models, whole-
// model line operations, the counters, the picture and the moves to package 0 and back.
#include <algorithm>
#include <new>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"

namespace {

constexpr const char* kSource = "ModelContainer";

// Each caller passes its own __LINE__, so the exception names the failed check and not this
// helper. Being noreturn, it also lets the code after a failed check rely on the checked
// condition.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Types 1 and 2 give 1, types 3 and 4 give 2, types 5 and 6 give 4. Any other type gives 0, which
// AddModel refuses and GetHistogram answers with an empty result. Type 4, for example, gives 2 and
// so a histogram of 4096 counters.
unsigned WidthOfType(unsigned type)
{
    return type == 1 || type == 2 ? 1 : type == 3 || type == 4 ? 2 : type == 5 || type == 6 ? 4 : 0;
}

// The model's lines one at a time in the model's own numbering, taken and given back whatever
// passes; a line another thread holds is waited for as ReadLines waits.
class CLineAccess {
public:
    CLineAccess(IImageModel* model, int line, bool secondary, bool write)
        : m_model(model), m_line(line), m_secondary(secondary), m_write(write)
    {
        const HRESULT hr = secondary ? model->ReadLinesFromSecondaryPackages(line, 1, &m_data)
                                     : model->ReadLines(line, 1, &m_data);
        // A throw here leaves the constructor, so the destructor does not run and a line that was
        // not obtained is neither written nor discarded.
        ThrowIfFailed(hr, model);
    }
    // A destructor is noexcept by default and a throw from it would end the process. It is opened
    // here because giving the line back can fail, and for a written line that failure has to reach
    // the caller.
    ~CLineAccess() noexcept(false)
    {
        // The line's reference goes first, then the model gets the line back. Code that uses the
        // pointer from Line() must therefore stay inside the life of this object.
        if (m_data) {
            m_data->Release();
        }
        HRESULT hr = S_OK;
        // Only a write access that was not marked by Fail() is written. A read access and a failed
        // write are both discarded, so a half-changed line is not passed on as a finished one.
        if (m_write && !m_failed) {
            hr = m_secondary ? m_model->WriteLinesIntoSecondaryPackages(m_line, 1) : m_model->WriteLines(m_line, 1);
        } else {
            hr = m_secondary ? m_model->DiscardLinesFromSecondaryPackages(m_line, 1) : m_model->DiscardLines(m_line, 1);
        }
        // While another exception is unwinding the stack, a second throw from a destructor would
        // call std::terminate. In that case the failure to give the line back is dropped and the
        // first error is the one that travels on.
        if (FAILED(hr) && std::uncaught_exceptions() == 0) {
            ThrowIfFailed(hr, m_model);
        }
    }
    // A copy would give the same line back twice and release its data twice.
    CLineAccess(const CLineAccess&) = delete;
    CLineAccess& operator=(const CLineAccess&) = delete;
    ILineData* Line() const { return m_data; }
    // Must be called before the throw that reports the failed work, because the destructor looks
    // at the mark during unwinding.
    void Fail() { m_failed = true; }

private:
    IImageModel* m_model;
    int m_line;
    bool m_secondary;
    bool m_write;
    bool m_failed = false;
    ILineData* m_data = nullptr;
};

}  // namespace

// Turns the type into one bit, looks for it in the row of the operation and moves the matching
// counter by the row's delta. It takes no lock of its own. Type 2 under Add, for example, is bit 4
// and raises m_usNrOfPictures by one, while type 8 is in no mask of that row and raises
// kContainerErrorModelType.
void CImageModelContainer::CountModel(unsigned type, CountTable table, int line)
{
    // Per operation, the model types each counter takes (bit t for type t), the types that count
    // nowhere without an error, the direction and the error of any other type.
    struct Rule {
        unsigned screens, masks, pictures, ignored;
        int delta;
        int error;
    };
    // The numeric value of CountTable picks the row, so the rows must stand in the order of its
    // enumerators. Within a row no bit may appear in two masks, or the first match would win.
    // 0x3AA is bits 1, 3, 5, 7, 8 and 9; with the other two masks, RemoveTemporary covers types 0
    // to 9 without a gap.
    static constexpr Rule kRules[] = {
        {1u << 0, 1u << 1 | 1u << 3 | 1u << 9, 1u << 2, 0, 1, kContainerErrorModelType},                  // Add
        {1u << 0, 1u << 1 | 1u << 3 | 1u << 8 | 1u << 9, 1u << 2, 0, 1, kContainerErrorState},             // AddTemporary
        {1u << 0 | 1u << 4, 0x3AAu, 1u << 2 | 1u << 6, 0, -1, kContainerErrorState},                       // RemoveTemporary
        {1u << 0, 1u << 3 | 1u << 9, 1u << 2, 1u << 1, 1, kContainerErrorState},                            // ToPackageZero
        {1u << 0 | 1u << 4, 1u << 1 | 1u << 3 | 1u << 5 | 1u << 7, 1u << 2 | 1u << 6, 0, 1, kContainerErrorState},  // FromPackageZero
    };
    const Rule& rule = kRules[static_cast<int>(table)];
    // Shifting a 32-bit value by 32 or more is undefined. Such a type gets no bit at all, matches
    // no mask and ends in the row's error.
    const unsigned bit = type < 32 ? 1u << type : 0;
    uint16_t* counter = (rule.screens & bit)    ? &m_usNrOfScreens
                        : (rule.masks & bit)    ? &m_usNrOfMasks
                        : (rule.pictures & bit) ? &m_usNrOfPictures
                                                : nullptr;
    if (!counter) {
        // With the ToPackageZero row, type 1 comes through here silently: it changes no counter
        // and is no error.
        if (!(rule.ignored & bit)) {
            Raise(rule.error, line);
        }
        return;
    }
    if (rule.delta > 0) {
        // Going down stops at 0, since an unsigned 16-bit counter would otherwise wrap round to
        // 65535.
        ++*counter;
    } else if (*counter != 0) {
        --*counter;
    }
}

// Scans the property table instead of using the running counters, because those include temporary
// models. It does not lock; the callers here hold the model lock. The double bound keeps the scan
// inside the table even when m_usNrOfModels is larger than it.
uint16_t CImageModelContainer::CountNonTemporary(std::initializer_list<unsigned> types) const
{
    uint16_t count = 0;
    for (size_t i = 0; i < m_usNrOfModels && i < m_vModelProperties.size(); ++i) {
        const _ModelProperties& p = m_vModelProperties[i];
        if (!p.boTemporary && std::find(types.begin(), types.end(), p.usModelType) != types.end()) {
            ++count;
        }
    }
    return count;
}

// ---- handing out models --------------------------------------------------------------------------

HRESULT CImageModelContainer::GetImageModel(IImageModel** u_ppItf, USHORT u_usIndexModel)
{
    return Guarded(__LINE__, [&] {
        if (!u_ppItf) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(this);
        CheckIndex(u_usIndexModel, __LINE__);
        *u_ppItf = m_vModels[u_usIndexModel].pExt;
        // The reference is added while the lock is still held, so the entry cannot be taken out
        // between reading the pointer and counting it. A slot may have no model, for instance
        // after RemoveTemporaryEntry kept the entry; the caller then gets null from a successful
        // call.
        if (*u_ppItf) {
            (*u_ppItf)->AddRef();
        }
    });
}

HRESULT CImageModelContainer::GetImageModelExt(void** u_pvItf, USHORT u_usIndexModel)
{
    return Guarded(__LINE__, [&] {
        if (!u_pvItf) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(this);
        CheckIndex(u_usIndexModel, __LINE__);
        // The pointer leaves through void** as an IImageModelExt*, so the caller must read it back
        // as exactly that type; no conversion takes place on the way.
        IImageModelExt* ext = m_vModels[u_usIndexModel].pExt;
        if (ext) {
            ext->AddRef();
        }
        *u_pvItf = ext;
    });
}

// Returns the first non-temporary quick mask that has a model. The outputs are set to null and -1
// beforehand, so a package without one succeeds with those values and the caller has to test them.
HRESULT CImageModelContainer::GetQuickMask(IImageModel** u_ppQuickMaskModel, short* u_pshModelNr)
{
    return Guarded(__LINE__, [&] {
        if (!u_ppQuickMaskModel || !u_pshModelNr) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        *u_ppQuickMaskModel = nullptr;
        *u_pshModelNr = -1;
        CModelLock lock(this);
        for (size_t i = 0; i < m_usNrOfModels && i < m_vModelProperties.size(); ++i) {
            const _ModelProperties& p = m_vModelProperties[i];
            if (p.boTemporary || p.usModelType != ModelType_QuickMask) {
                continue;
            }
            // The model is looked up by the stored position, not by the loop index. AddModel and
            // RemoveTemporaryEntry keep the two equal, and the check on the next line covers a
            // position outside the table or an empty slot.
            const size_t at = p.usModelPosition;
            if (at < m_vModels.size() && m_vModels[at]) {
                *u_ppQuickMaskModel = m_vModels[at].pExt;
                (*u_ppQuickMaskModel)->AddRef();
                *u_pshModelNr = static_cast<short>(at);
                return;
            }
        }
    });
}

HRESULT CImageModelContainer::IsTemporaryModel(USHORT u_usIndexModel, char* u_pboTemporary)
{
    return Guarded(__LINE__, [&] {
        if (!u_pboTemporary) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(this);
        CheckIndex(u_usIndexModel, __LINE__);
        *u_pboTemporary = m_vModelProperties[u_usIndexModel].boTemporary;
    });
}

HRESULT CImageModelContainer::SetTemporaryModel(USHORT u_usIndexModel, char u_boTemporary)
{
    return Guarded(__LINE__, [&] {
        CModelLock lock(this);
        CheckIndex(u_usIndexModel, __LINE__);
        // Any non-zero value is stored as 1. The running counters need no change because they
        // count temporary and permanent models alike; only the results of CountNonTemporary shift.
        m_vModelProperties[u_usIndexModel].boTemporary = u_boTemporary ? 1 : 0;
    });
}

// ---- adding models -------------------------------------------------------------------------------

HRESULT CImageModelContainer::AddModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                       unsigned int u_uiFillColor, USHORT* u_pusModelIndex)
{
    // Makes room first, then checks the types, appends one entry to each parallel table, builds
    // the model and only at the end raises m_usNrOfModels. Until that last step the other methods,
    // which go by m_usNrOfModels, do not see the new entry.
    return Guarded(__LINE__, [&] {
        if (!u_pusModelIndex) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        const bool picture = u_eModelType == ModelType_Picture;
        if (picture) {
            // Sent before anything changes and before the model lock is taken. UpdateOverlay at
            // the end likewise runs after the lock is gone.
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        // A reallocation takes the file lock and every package lock itself.
        AdjustMemoryForModel(u_ePixmapType, static_cast<short>(m_usPackageNr));
        {
            CModelLock lock(this);
            const unsigned width = WidthOfType(u_ePixmapType);
            if (width == 0) {
                Raise(kContainerErrorPixmapType, __LINE__);
            }
            const unsigned type = u_eModelType;
            // Width 1 goes with model types 0, 1, 3 and 9, width 2 only with type 0 and width 4
            // only with type 2. A model of type 1 with pixmap type 3 has width 2 and is refused.
            const bool fits = width == 1   ? type == 0 || type == 1 || type == 3 || type == 9
                              : width == 2 ? type == 0
                                           : type == 2;
            if (!fits) {
                Raise(kContainerErrorModelType, __LINE__);
            }
            const uint16_t index = m_usNrOfModels;
            _ModelProperties p{};
            p.usModelPosition = index;
            p.usPixmapType = static_cast<unsigned short>(u_ePixmapType);
            p.usModelType = static_cast<unsigned short>(type);
            p.usOpacity = 100;
            p.boLoaded = 1;
            // Cutting the table to the model count first drops leftovers behind it, so that
            // push_back lands exactly at index. With 3 models and 5 stored entries the table
            // shrinks to 3 and the new entry becomes number 3.
            m_vModelProperties.resize(index);
            m_vModelProperties.push_back(p);
            m_vui64LineInfoOffsets.resize(index + 1, 0);
            m_vui64LineInfoOffsets[index] = 0;
            m_vui64FirstBitmapOffsets.resize(index + 1, 0);
            m_vModels.resize(index);
            ModelEntry entry;
            // If the model cannot be built, the three tables that already grew are cut back to the
            // old count. m_vModels has no new entry yet and m_usNrOfModels is unchanged, so the
            // container is as long as it was before.
            try {
                entry = MakeModel(u_ePixmapType, m_uiCacheWidthWanted, 2, index, u_uiFillColor);
            } catch (...) {
                m_vModelProperties.resize(index);
                m_vui64LineInfoOffsets.resize(index);
                m_vui64FirstBitmapOffsets.resize(index);
                throw;
            }
            m_vModels.push_back(entry);
            // Cannot raise at this point: the types that passed the check above are 0, 1, 2, 3 and
            // 9, and the Add row has a counter for each of them.
            CountModel(type, CountTable::Add, __LINE__);
            m_vModelProperties[index].ui64ModelSize = entry.pStorage->GetModelSize();
            m_usNrOfModels = static_cast<uint16_t>(index + 1);
            *u_pusModelIndex = index;
        }
        if (picture) {
            UpdateOverlay();
        }
    });
}

HRESULT CImageModelContainer::AddTemporaryModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                                USHORT* u_pusModelIndex)
{
    // Works like AddModel but marks the entry temporary, sends no change event and does not check
    // whether the model type fits the pixmap type. The only check on the model type is the one in
    // CountModel at the end.
    return Guarded(__LINE__, [&] {
        if (!u_pusModelIndex) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        AdjustMemoryForModel(u_ePixmapType, static_cast<short>(m_usPackageNr));
        bool counted = false;
        {
            CModelLock lock(this);
            const uint16_t index = m_usNrOfModels;
            _ModelProperties p{};
            p.usModelPosition = index;
            p.usPixmapType = static_cast<unsigned short>(u_ePixmapType);
            p.usModelType = static_cast<unsigned short>(u_eModelType);
            p.usOpacity = 100;
            p.boLoaded = 1;
            p.boTemporary = 1;
            m_vModelProperties.resize(index);
            m_vModelProperties.push_back(p);
            m_vui64LineInfoOffsets.resize(index + 1, 0);
            m_vui64FirstBitmapOffsets.resize(index + 1, 0);
            m_vModels.resize(index);
            ModelEntry entry;
            try {
                // Pixmap types of width 4 start with all three low colour bytes set, the others
                // with 0. AddModel leaves this choice to its caller.
                const uint32_t colour = WidthOfType(u_ePixmapType) == 4 ? 0xFFFFFF : 0;
                entry = MakeModel(u_ePixmapType, m_uiCacheWidthWanted, 2, index, colour);
            } catch (...) {
                m_vModelProperties.resize(index);
                m_vui64LineInfoOffsets.resize(index);
                m_vui64FirstBitmapOffsets.resize(index);
                throw;
            }
            m_vModels.push_back(entry);
            *u_pusModelIndex = index;
            m_vModelProperties[index].ui64ModelSize = entry.pStorage->GetModelSize();
            // By now the caller has the index and the entry is complete, so when CountModel raises
            // below, the failed call has still delivered a valid index.
            m_usNrOfModels = static_cast<uint16_t>(index + 1);
            // Kept as it is: a type that counts nowhere fails with the model already added.
            CountModel(u_eModelType, CountTable::AddTemporary, __LINE__);
            counted = true;
        }
        if (counted) {
            // Called outside the scope above, so the model lock is not held while the tags are
            // saved.
            SaveVariableTags(FALSE);
        }
    });
}

// Builds the model objects for properties that are already in m_vModelProperties. The number
// passed in does not set the count; it must equal m_usNrOfModels, be non-zero and be covered by
// the property table.
HRESULT CImageModelContainer::SetNumberAndCreateModels(USHORT u_usNrOfModels)
{
    return Guarded(__LINE__, [&] {
        CModelLock lock(this);
        if (u_usNrOfModels != m_usNrOfModels || u_usNrOfModels == 0 || m_vModelProperties.size() < u_usNrOfModels) {
            Raise(kContainerErrorState, __LINE__);
        }
        // All stored types are checked before DeleteAllModels, so one bad record raises while the
        // existing models are still there.
        for (USHORT i = 0; i < u_usNrOfModels; ++i) {
            CheckStoredTypes(m_vModelProperties[i].usPixmapType, m_vModelProperties[i].usModelType, __LINE__);
        }
        DeleteAllModels();
        m_vModels.assign(u_usNrOfModels, ModelEntry{});
        m_vui64LineInfoOffsets.assign(u_usNrOfModels, 0);
        m_vui64FirstBitmapOffsets.assign(u_usNrOfModels, 0);
        try {
            for (USHORT i = 0; i < u_usNrOfModels; ++i) {
                _ModelProperties& p = m_vModelProperties[i];
                // A model that is not marked loaded is built with a cache width of 0; it still
                // gets its storage and its place in the table.
                const uint32_t cache = p.boLoaded ? m_uiCacheWidthWanted : 0;
                m_vModels[i] = MakeModel(p.usPixmapType, cache, m_uiModelState, i, 0);
                m_vModels[i].pStorage->ResetLineInfo();
                p.ui64ModelSize = m_vModels[i].pStorage->GetModelSize();
            }
        } catch (...) {
            // When one model fails, those built before it are deleted too, so no partly filled set
            // is left behind.
            DeleteAllModels();
            throw;
        }
    });
}

// ---- removing models -----------------------------------------------------------------------------

HRESULT CImageModelContainer::RemoveModel(USHORT u_usIndexModel)
{
    // Removes in two stages. Under the locks the entry is only marked temporary and not loaded and
    // its cache is dropped; this method erases nothing from the tables itself. The call to
    // AdjustMemoryForModel then follows with the entry in that state.
    return Guarded(__LINE__, [&] {
        _EModelType type = ModelType_Screen;
        IImageModelExt* model = nullptr;
        {
            CModelLock lock(this);
            // The last model of a package cannot be removed: with m_usNrOfModels at 1 even index 0
            // raises. RemovePicture relies on the range check as well, since it may pass 0xFFFF.
            if (u_usIndexModel >= m_usNrOfModels || m_usNrOfModels == 1 || u_usIndexModel >= m_vModels.size()) {
                Raise(kContainerErrorRemoveModel, __LINE__);
            }
            model = m_vModels[u_usIndexModel].pExt;
            if (!model) {
                Raise(kContainerErrorRemoveModel, __LINE__);
            }
            ThrowIfFailed(model->GetModelType(&type), model);
        }
        const bool picture = type == ModelType_Picture;
        if (picture) {
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        // In the packages other than 0 a screen model is also known to the screen info, so it is
        // taken out of the package there. A negative number means that no screen uses this
        // position, and nothing has to be detached.
        if (m_usPackageNr != 0 && type == ModelType_Screen) {
            CComPtr<IPattern> pattern = Pattern();
            if (pattern) {
                CComPtr<IScreenInfoHeader> screens;
                ThrowIfFailed(pattern->GetScreenInfoHeader(&screens), pattern);
                CComPtr<IScreenInfo> screen;
                ThrowIfFailed(pattern->GetScreenInfo(&screen), pattern);
                if (screens && screen) {
                    short nr = -1;
                    ThrowIfFailed(screens->GetScreenNrFromPosition(u_usIndexModel, m_usPackageNr, &nr), screens);
                    if (nr >= 0) {
                        ThrowIfFailed(screen->RemoveScreenFromPackage(static_cast<USHORT>(nr), m_usPackageNr), screen);
                    }
                }
            }
        }
        // Has to come before DropCache below, as lines that exist only in the cache could not be
        // saved afterwards.
        model->SaveModel();
        {
            // The file lock is taken before the model lock. Code that needs both should keep this
            // order, since two threads taking them the opposite way round could block each other.
            CRecursiveLockGuard fileLock(GetFileLock());
            CModelLock lock(this);
            m_vModelProperties[u_usIndexModel].boTemporary = 1;
            m_vModelProperties[u_usIndexModel].boLoaded = 0;
            m_vModels[u_usIndexModel].pStorage->DropCache();
        }
        // Stands outside the locked scope because a reallocation takes the file lock and the
        // package locks itself. No model is being added, so it gets PixmapType_None and -1 in
        // place of a pixmap type and a package number.
        AdjustMemoryForModel(PixmapType_None, -1);
        if (picture) {
            UpdateOverlay();
        }
        _ModelPosition position{m_usPackageNr, u_usIndexModel};
        InformPattern(ObserverEvent_RemoveModel, &position, sizeof position);
        SetModifiedExceptBitmapOnHeader();
    });
}

// Has two outcomes, chosen by the header's save-bitmap flag. With the flag at 0 only the model
// object goes; the entry, the numbering and the counters stay and removed remains false. Otherwise
// the entry is erased from every table, the models behind it are renumbered and the screens and
// masks that refer to them are corrected.
void CImageModelContainer::RemoveTemporaryEntry(USHORT index, bool& removed)
{
    removed = false;
    // Without a header the flag stays 0, so the entry is kept in place.
    LONG saveBitmap = 0;
    if (CComPtr<IImageModelContainerHeader> header = Header()) {
        ThrowIfFailed(header->GetSaveBitmapFlag(&saveBitmap), header);
    }
    unsigned type = 0;
    {
        CModelLock lock(this);
        // The index is tested against both tables before boTemporary is read; the order of the
        // conditions matters. As in RemoveModel, the last remaining model is refused.
        if (index >= m_usNrOfModels || m_usNrOfModels == 1 || index >= m_vModels.size() ||
            !m_vModelProperties[index].boTemporary) {
            Raise(kContainerErrorState, __LINE__);
        }
        // A model that is still locked must not be deleted while its user works on it. This is
        // tested before the first change, so a refusal leaves everything as it was.
        if (m_vModels[index] && m_vModels[index].pExt->IsModelLocked()) {
            Raise(kContainerErrorState, __LINE__);
        }
        DeleteEntry(m_vModels[index]);
        if (!saveBitmap) {
            m_vModelProperties[index].boLoaded = 0;
            return;
        }
        // Read before the erase, because afterwards the same index belongs to the next model or
        // lies behind the end.
        type = m_vModelProperties[index].usModelType;
        m_vModelProperties.erase(m_vModelProperties.begin() + index);
        m_vModels.erase(m_vModels.begin() + index);
        m_vui64LineInfoOffsets.erase(m_vui64LineInfoOffsets.begin() + index);
        // This table can be shorter than the others, since AddModelPointerToPackageZero appends to
        // them without extending it.
        if (m_vui64FirstBitmapOffsets.size() > index) {
            m_vui64FirstBitmapOffsets.erase(m_vui64FirstBitmapOffsets.begin() + index);
        }
        // Position and storage index must both follow the shift. When model 2 of 5 goes, the
        // former models 3 and 4 become 2 and 3.
        for (size_t i = index; i < m_vModelProperties.size(); ++i) {
            m_vModelProperties[i].usModelPosition = static_cast<unsigned short>(i);
            if (m_vModels[i]) {
                m_vModels[i].pStorage->SetModelIndex(static_cast<uint16_t>(i));
            }
        }
        --m_usNrOfModels;
        CountModel(type, CountTable::RemoveTemporary, __LINE__);
        removed = true;
    }
    // The screens and masks that point behind the removed model move down one place.
    CComPtr<IPattern> pattern = Pattern();
    // The entry is already gone and removed is true, so without a pattern the caller still sends
    // its event; only the corrections in screens and masks fall away.
    if (!pattern) {
        return;
    }
    CComPtr<IScreenInfoHeader> screens;
    CComPtr<IScreenInfo> screen;
    ThrowIfFailed(pattern->GetScreenInfoHeader(&screens), pattern);
    ThrowIfFailed(pattern->GetScreenInfo(&screen), pattern);
    if (screens && screen) {
        std::vector<USHORT> numbers;
        // In package 0 the screen numbers are counted up from 1, which leaves screen 0 untouched.
        // The other packages supply a list of their screens, allocated by the callee and freed
        // here once it has been copied.
        if (m_usPackageNr == 0) {
            USHORT count = 0;
            ThrowIfFailed(screens->GetNrOfScreens(0, &count), screens);
            for (USHORT s = 1; s < count; ++s) {
                numbers.push_back(s);
            }
        } else {
            USHORT count = 0;
            USHORT* list = nullptr;
            ThrowIfFailed(screens->GetScreensFromSecondaryPackage(m_usPackageNr, &count, &list), screens);
            if (list) {
                numbers.assign(list, list + count);
                CoTaskMemFree(list);
            }
        }
        for (USHORT s : numbers) {
            short at = -1;
            ThrowIfFailed(screen->GetImageModelPosition(s, m_usPackageNr, &at), screen);
            // Only positions behind the removed one change. After the removal of model 2 a screen
            // at 3 moves to 2, while screens at 0, 1 or 2 keep their position. A negative position
            // is left as it is.
            if (at >= 0 && at > static_cast<short>(index)) {
                ThrowIfFailed(screen->SetImageModelPosition(s, m_usPackageNr, static_cast<USHORT>(at - 1)), screen);
            }
        }
    }
    CComPtr<IMaskInfoHeader> maskHeader;
    ThrowIfFailed(pattern->GetMaskInfoHeader(&maskHeader), pattern);
    CComPtr<IMaskInfo> masks;
    if (maskHeader) {
        // The result is not tested here; when the interface is not available, masks stays null and
        // the block below is skipped.
        maskHeader->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&masks));
    }
    if (maskHeader && masks) {
        USHORT ordinary = 0, alpha = 0;
        ThrowIfFailed(maskHeader->GetNrOfMasks(&ordinary, &alpha), maskHeader);
        for (USHORT m = 0; m < ordinary + alpha; ++m) {
            short package = -1;
            ThrowIfFailed(masks->GetPackageNrForAlphaMask(m, &package), masks);
            // A negative package number counts as package 0. Only masks that belong to this
            // package are moved, because equal positions in other packages refer to other models.
            const USHORT owner = package < 0 ? 0 : static_cast<USHORT>(package);
            short at = -1;
            ThrowIfFailed(masks->GetImageModelPosition(m, &at), masks);
            if (owner == m_usPackageNr && at > static_cast<short>(index)) {
                ThrowIfFailed(masks->SetImageModelPosition(m, static_cast<short>(at - 1)), masks);
            }
        }
    }
}

HRESULT CImageModelContainer::RemoveTemporaryModel(USHORT u_usIndexModel)
{
    return Guarded(__LINE__, [&] {
        bool removed = false;
        RemoveTemporaryEntry(u_usIndexModel, removed);
        // The event goes out only when the entry was really erased. An entry that merely lost its
        // model keeps all indices valid, so there is no shift to report.
        if (removed) {
            _ModelPosition position{m_usPackageNr, u_usIndexModel};
            InformPattern(ObserverEvent_RemoveTemporaryModel, &position, sizeof position);
        }
    });
}

// Walks the entries with one index that stands still after an erase, because the next model has
// slid into that place. With temporary models at 1 and 2 of 4, removing 1 brings the former 2 to
// index 1, where the next round finds it. The first failure ends the walk with E_FAIL, and
// removals made before it stay.
HRESULT CImageModelContainer::RemoveAllTemporaryModels()
{
    USHORT i = 0;
    for (;;) {
        USHORT n = 0;
        bool temporary = false;
        bool empty = false;
        {
            // The lock is taken afresh in each round and released before RemoveTemporaryModel,
            // which locks for itself and calls into the pattern. The count is therefore read again
            // every time.
            CModelLock lock(this);
            n = m_usNrOfModels;
            if (i >= n) {
                break;
            }
            temporary = m_vModelProperties[i].boTemporary != 0;
            empty = i >= m_vModels.size() || !m_vModels[i];
        }
        // An entry that stayed in place without its model is passed over.
        if (!temporary || empty) {
            ++i;
            continue;
        }
        if (FAILED(RemoveTemporaryModel(i))) {
            return E_FAIL;
        }
        CModelLock lock(this);
        // An unchanged count means that the entry stayed without its model, so the index has to
        // move on, or the loop would look at the same place again.
        if (m_usNrOfModels == n) {
            ++i;
        }
    }
    return S_OK;
}

// Puts the temporary model's content in the place of the destination by swapping the two entries,
// then removes the old content, which now sits in the temporary place. If that place lies before
// the destination and its entry is erased, the result moves down by one: with temporary 1 and
// destination 3 it ends up at 2.
HRESULT CImageModelContainer::ReplaceModel(USHORT u_usTmpModel, USHORT u_usDstModel, char u_boUpdadeView)
{
    return Guarded(__LINE__, [&] {
        if (u_boUpdadeView) {
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        {
            CModelLock lock(this);
            CheckIndex(u_usTmpModel, __LINE__);
            CheckIndex(u_usDstModel, __LINE__);
            _ModelProperties& tmp = m_vModelProperties[u_usTmpModel];
            _ModelProperties& dst = m_vModelProperties[u_usDstModel];
            // Both models must have the same model type and loaded state, because these properties
            // are not swapped below and would otherwise no longer describe the content.
            if (!tmp.boTemporary || dst.boTemporary || tmp.usModelType != dst.usModelType ||
                tmp.boLoaded != dst.boLoaded || !m_vModels[u_usTmpModel] || !m_vModels[u_usDstModel]) {
                Raise(kContainerErrorState, __LINE__);
            }
            std::swap(m_vModels[u_usTmpModel], m_vModels[u_usDstModel]);
            // Each storage carries its own index, which after the swap still names the former
            // place.
            m_vModels[u_usDstModel].pStorage->SetModelIndex(u_usDstModel);
            m_vModels[u_usTmpModel].pStorage->SetModelIndex(u_usTmpModel);
            unsigned int colour = 0;
            // After the swap the old destination model is found at the temporary index. Its colour
            // is read there and given to the new one, so the destination keeps its colour although
            // its content changes.
            ThrowIfFailed(m_vModels[u_usTmpModel].pExt->GetModelColor(&colour), m_vModels[u_usTmpModel].pExt);
            ThrowIfFailed(m_vModels[u_usDstModel].pExt->SetModelColor(colour), m_vModels[u_usDstModel].pExt);
            // Pixmap type and size belong to the content and travel with it. Position, opacity and
            // the temporary mark belong to the place and stay.
            std::swap(tmp.usPixmapType, dst.usPixmapType);
            std::swap(tmp.ui64ModelSize, dst.ui64ModelSize);
        }
        // Called after the lock scope, as it takes the lock itself and informs the pattern.
        ThrowIfFailed(RemoveTemporaryModel(u_usTmpModel), static_cast<IImageModelContainer*>(this));
        if (CComPtr<IPattern> pattern = Pattern()) {
            ThrowIfFailed(pattern->SetModifiedFlag(TRUE), pattern);
            ThrowIfFailed(pattern->QuickSave(), pattern);
        }
        if (u_boUpdadeView) {
            UpdateOverlay();
        }
    });
}

// ---- whole-model line operations -------------------------------------------------------------------

HRESULT CImageModelContainer::FillModel(USHORT u_usIndexModel, unsigned int u_uiColor, char u_boUpdate)
{
    // Fills one line after another, each taken, filled and written back on its own. A failure in
    // the middle leaves the lines before it filled, and the closing DocChanged event is then not
    // sent.
    return Guarded(__LINE__, [&] {
        IImageModelExt* model = nullptr;
        uint32_t lines = 0;
        {
            CModelLock lock(this);
            model = EntryOrRaise(u_usIndexModel, __LINE__).pExt;
            lines = m_uiShapeWidth;
        }
        if (u_boUpdate) {
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        // The model's own lines, so that a shape with an offset fills exactly its own lines.
        const bool secondary = m_usPackageNr != 0;
        for (uint32_t x = 0; x < lines; ++x) {
            CLineAccess access(model, static_cast<int>(x), secondary, true);
            const HRESULT hr = access.Line()->FillLine(u_uiColor);
            if (FAILED(hr)) {
                // Marks the line before the throw, so that the destructor discards it instead of
                // writing a partly filled line.
                access.Fail();
                ThrowIfFailed(hr, access.Line());
            }
        }
        if (u_boUpdate) {
            InformPattern(ObserverEvent_DocChanged);
        }
    });
}

HRESULT CImageModelContainer::CopyModel(USHORT u_usSrcModelNr, USHORT u_usDstModelNr, char u_boUpdate)
{
    return Guarded(__LINE__, [&] {
        IImageModelExt* src = nullptr;
        IImageModelExt* dst = nullptr;
        uint32_t lines = 0;
        uint32_t height = 0;
        {
            CModelLock lock(this);
            src = EntryOrRaise(u_usSrcModelNr, __LINE__).pExt;
            dst = EntryOrRaise(u_usDstModelNr, __LINE__).pExt;
            lines = m_uiShapeWidth;
            height = m_uiShapeHeight;
        }
        if (u_boUpdate) {
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        const bool secondary = m_usPackageNr != 0;
        // The lower-indexed model's line is taken first, so two copies never wait on each other.
        const bool srcFirst = u_usSrcModelNr <= u_usDstModelNr;
        for (uint32_t x = 0; x < lines; ++x) {
            // Only the destination is opened for writing, whichever of the two comes first. For a
            // copy from 4 to 2, model 2 is taken first and writable, model 4 second and read-only,
            // and the references below put source and destination back in their roles.
            std::unique_ptr<CLineAccess> first = std::make_unique<CLineAccess>(srcFirst ? src : dst, static_cast<int>(x),
                                                                               secondary, !srcFirst);
            CLineAccess second(srcFirst ? dst : src, static_cast<int>(x), secondary, srcFirst);
            CLineAccess& from = srcFirst ? *first : second;
            CLineAccess& to = srcFirst ? second : *first;
            const HRESULT hr = from.Line()->CopyPart(0, to.Line(), 0, height, OptimizeMode_UniColored);
            if (FAILED(hr)) {
                // Only the destination needs the mark; the source is open for reading and is
                // discarded in either case.
                to.Fail();
                ThrowIfFailed(hr, from.Line());
            }
        }
        if (u_boUpdate) {
            InformPattern(ObserverEvent_DocChanged);
        }
    });
}

HRESULT CImageModelContainer::GetHistogram(USHORT u_usIndexModel, ULONGLONG** u_ppui64Histogram,
                                           unsigned int* u_puiHistogramSize)
{
    return Guarded(__LINE__, [&] {
        if (!u_ppui64Histogram || !u_puiHistogramSize) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        *u_ppui64Histogram = nullptr;
        *u_puiHistogramSize = 0;
        IImageModelExt* model = nullptr;
        unsigned type = 0;
        uint32_t lines = 0;
        {
            CModelLock lock(this);
            model = EntryOrRaise(u_usIndexModel, __LINE__).pExt;
            type = m_vModelProperties[u_usIndexModel].usPixmapType;
            lines = m_uiShapeWidth;
        }
        const unsigned width = WidthOfType(type);
        // Width 1 gets 256 counters and width 2 gets 4096, which is 32768 bytes. For any other
        // width the call succeeds with a null pointer and size 0, so the caller has to look at the
        // size.
        const unsigned size = width == 1 ? 256 : width == 2 ? 4096 : 0;
        if (size == 0) {
            return;
        }
        // The array is task memory that passes to the caller on success, who frees it with
        // CoTaskMemFree.
        auto* counters = static_cast<ULONGLONG*>(CoTaskMemAlloc(size * sizeof(ULONGLONG)));
        if (!counters) {
            throw std::bad_alloc();
        }
        // The allocator does not clear the memory, and the same array is handed to the analyzer
        // for every line, so it must start at zero.
        std::fill_n(counters, size, ULONGLONG{0});
        // Until the last line is done the array belongs to this method. When reading or analyzing
        // a line throws, it is freed here and the outputs keep the null and 0 set at the start.
        try {
            int32_t info = static_cast<int32_t>(type);
            CComPtr<IHistogramAnalyzer> analyzer;
            CreateTemplateComponent(analyzer, CLSID_HistogramAnalyzer, &info);
            const bool secondary = m_usPackageNr != 0;
            for (uint32_t x = 0; x < lines; ++x) {
                CLineAccess access(model, static_cast<int>(x), secondary, false);
                ThrowIfFailed(analyzer->Do(access.Line(), reinterpret_cast<uint64_t*>(counters)), analyzer);
            }
        } catch (...) {
            CoTaskMemFree(counters);
            throw;
        }
        *u_ppui64Histogram = counters;
        *u_puiHistogramSize = size;
    });
}

// ---- counters and the picture -------------------------------------------------------------------

HRESULT CImageModelContainer::GetNrOfScreens(USHORT* u_pusNrOfScreens, char u_boAlsoTemporary)
{
    if (!u_pusNrOfScreens) {
        return E_POINTER;
    }
    // With u_boAlsoTemporary the running counter answers at once; without it the property table is
    // scanned, as the counter does not separate temporary screens.
    CModelLock lock(this);
    *u_pusNrOfScreens = u_boAlsoTemporary ? m_usNrOfScreens : CountNonTemporary({ModelType_Screen});
    return S_OK;
}

HRESULT CImageModelContainer::GetNrOfMasks(USHORT* u_pusNrOfMasks, char u_boAlsoTemporary)
{
    if (!u_pusNrOfMasks) {
        return E_POINTER;
    }
    // The two answers can differ by more than the temporary models. CountModel files three types
    // under masks when adding, but the scan asks for only two.
    CModelLock lock(this);
    *u_pusNrOfMasks = u_boAlsoTemporary ? m_usNrOfMasks : CountNonTemporary({ModelType_Mask, ModelType_QuickMask});
    return S_OK;
}

// Without temporary models there may be at most one picture. The count is written before that
// test, so with two or more the caller receives the number together with the error. Asking for
// temporary ones too skips the test.
HRESULT CImageModelContainer::GetNrOfPictures(USHORT* u_pusNrOfPictures, char u_boAlsoTemporary)
{
    return Guarded(__LINE__, [&] {
        if (!u_pusNrOfPictures) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(this);
        if (u_boAlsoTemporary) {
            *u_pusNrOfPictures = m_usNrOfPictures;
            return;
        }
        const uint16_t count = CountNonTemporary({ModelType_Picture});
        *u_pusNrOfPictures = count;
        if (count >= 2) {
            // The lock is released first so that other threads do not wait for the log call.
            lock.Unlock();
            DllLogMsg(4096, kSource, __LINE__, " Wrong file: too many pictures! ");
            Raise(kContainerErrorState, __LINE__);
        }
    });
}

// Finds the first non-temporary picture. Without one the call still returns S_OK and gives 0xFFFF,
// which the caller has to recognise.
HRESULT CImageModelContainer::GetPicturePosition(USHORT* u_pusModelPosition)
{
    if (!u_pusModelPosition) {
        return E_POINTER;
    }
    CModelLock lock(this);
    *u_pusModelPosition = 0xFFFF;
    for (size_t i = 0; i < m_usNrOfModels && i < m_vModelProperties.size(); ++i) {
        if (!m_vModelProperties[i].boTemporary && m_vModelProperties[i].usModelType == ModelType_Picture) {
            *u_pusModelPosition = static_cast<USHORT>(i);
            break;
        }
    }
    return S_OK;
}

HRESULT CImageModelContainer::GetPictureName(BSTR* u_pbstrPictureName)
{
    return Guarded(__LINE__, [&] {
        if (!u_pbstrPictureName) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        USHORT pictures = 0;
        // GetNrOfPictures takes the model lock itself, so it is called before the lock below. It
        // also fails when there are several pictures, and then no name is given out.
        ThrowIfFailed(GetNrOfPictures(&pictures, FALSE), static_cast<IImageModelContainer*>(this));
        if (pictures == 0) {
            Raise(kContainerErrorNoPicture, __LINE__);
        }
        CModelLock lock(this);
        *u_pbstrPictureName = m_bstrPictureName.Copy();
    });
}

HRESULT CImageModelContainer::SetPictureName(BSTR u_bstrPictureName)
{
    return Guarded(__LINE__, [&] {
        {
            CModelLock lock(this);
            m_bstrPictureName = u_bstrPictureName;
        }
        // The new name is in place and the lock released before the tags are saved and the pattern
        // is told, so both already meet the new name.
        SaveVariableTags(TRUE);
        uint16_t package = m_usPackageNr;
        InformPattern(ObserverEvent_PictureNameChanged, &package, sizeof package);
        SetModifiedExceptBitmapOnHeader();
    });
}

// Allows one permanent picture per package; temporary pictures do not stand in the way. The colour
// info gets the properties of the picture before the model is created, and AddModel sends the
// change event and refreshes the overlay because the type is a picture.
HRESULT CImageModelContainer::AddPicture(unsigned int u_uiFillColor, _ECompressMode u_eCompressMode)
{
    return Guarded(__LINE__, [&] {
        USHORT pictures = 0;
        ThrowIfFailed(GetNrOfPictures(&pictures, FALSE), static_cast<IImageModelContainer*>(this));
        if (pictures != 0) {
            Raise(kContainerErrorSecondPicture, __LINE__);
        }
        bool compressed = u_eCompressMode == CompressMode_Compressed;
        // Only the default mode asks the settings. When they are not available, the picture is
        // created uncompressed.
        if (u_eCompressMode == CompressMode_Default) {
            CComPtr<IGeneralSettings> settings;
            DllGetOmbraRegistry(&settings);
            char use = 0;
            if (settings) {
                ThrowIfFailed(settings->GetUseCompression(&use), settings);
            }
            compressed = use != 0;
        }
        CComPtr<IPattern> pattern = Pattern();
        if (pattern) {
            CComPtr<IColorInfo> colour;
            ThrowIfFailed(pattern->GetColorInfo(&colour), pattern);
            if (colour) {
                _UIModelProperties props{m_usPackageNr, SelectStatus_On, SelectStatus_On};
                ThrowIfFailed(colour->AddPictureProperties(props), colour);
            }
        }
        USHORT index = 0;
        ThrowIfFailed(AddModel(compressed ? PixmapType_TrCCompressed : PixmapType_TrCExpanded, ModelType_Picture,
                               u_uiFillColor, &index),
                      static_cast<IImageModelContainer*>(this));
        SaveVariableTags(TRUE);
        uint16_t package = m_usPackageNr;
        InformPattern(ObserverEvent_AddPicture, &package, sizeof package);
    });
}

HRESULT CImageModelContainer::RemovePicture()
{
    return Guarded(__LINE__, [&] {
        {
            CModelLock lock(this);
            // This counter includes temporary pictures, while GetPicturePosition skips them. With
            // only temporary ones the position stays 0xFFFF, which no 16-bit model count can
            // exceed, so RemoveModel refuses it.
            if (m_usNrOfPictures == 0) {
                Raise(kContainerErrorRemovePicture, __LINE__);
            }
        }
        USHORT position = 0xFFFF;
        GetPicturePosition(&position);
        ThrowIfFailed(RemoveModel(position), static_cast<IImageModelContainer*>(this));
        {
            CModelLock lock(this);
            // The name is cleared only after RemoveModel has succeeded, so a refused removal keeps
            // it.
            m_bstrPictureName = COmbraBSTR();
        }
        if (CComPtr<IPattern> pattern = Pattern()) {
            CComPtr<IColorInfo> colour;
            ThrowIfFailed(pattern->GetColorInfo(&colour), pattern);
            if (colour) {
                ThrowIfFailed(colour->RemovePicture(m_usPackageNr, FALSE), colour);
            }
        }
        SaveVariableTags(TRUE);
        uint16_t package = m_usPackageNr;
        InformPattern(ObserverEvent_RemovePicture, &package, sizeof package);
    });
}

// ---- package 0 ----------------------------------------------------------------------------------

HRESULT CImageModelContainer::TransferModelsToPackageZero()
{
    // Checks all models under the lock, copies the tables and then hands the models over one at a
    // time. At the end the model, property and line-offset tables are empty and the model count is
    // 0.
    return Guarded(__LINE__, [&] {
        CComPtr<IPattern> pattern = Pattern();
        CComPtr<IImageModelContainer> zeroItf;
        if (pattern) {
            ThrowIfFailed(pattern->GetImageModelContainer(0, &zeroItf), pattern);
        }
        CImageModelContainer* zero = FromInterface(zeroItf);
        // Package 0 cannot transfer to itself, and without a pattern there is no container to
        // receive the models.
        if (!zero || zero == this || m_usPackageNr == 0) {
            Raise(kContainerErrorState, __LINE__);
        }
        std::vector<ModelEntry> models;
        std::vector<_ModelProperties> props;
        std::vector<uint64_t> offsets;
        {
            CModelLock lock(this);
            // Checked first, moved after: a model that cannot go leaves every model here.
            for (size_t i = 0; i < m_usNrOfModels; ++i) {
                const unsigned type = m_vModelProperties[i].usModelType;
                if (type > ModelType_AlphaMask || (m_vModels[i] && m_vModels[i].pExt->IsModelLocked())) {
                    Raise(kContainerErrorState, __LINE__);
                }
            }
            models = m_vModels;
            props = m_vModelProperties;
            offsets = m_vui64LineInfoOffsets;
            // The offset table may be shorter than the model table; missing offsets are passed on
            // as 0.
            offsets.resize(models.size(), 0);
        }
        // Each slot is emptied as soon as package 0 has its model, so the two containers do not
        // both hold it. If the second of three handovers fails, the first model is in package 0
        // and the other two are still here.
        for (size_t i = 0; i < models.size(); ++i) {
            ThrowIfFailed(zeroItf->AddModelPointerToPackageZero(models[i].pStorage, props[i], offsets[i]), zeroItf);
            CModelLock lock(this);
            m_vModels[i] = ModelEntry{};
        }
        CModelLock lock(this);
        m_vModels.clear();
        m_vModelProperties.clear();
        m_vui64LineInfoOffsets.clear();
        m_usNrOfModels = 0;
    });
}

HRESULT CImageModelContainer::AddModelPointerToPackageZero(void* u_vpModel, _ModelProperties u_structModelProp,
                                                           ULONGLONG u_ui64LineInfoOffsetts)
{
    // Appends one model from another package. Everything in package 0 is marked temporary, so the
    // former state of the model is kept in its type instead and GetModelsFromPackageZero reads it
    // back from there.
    return Guarded(__LINE__, [&] {
        if (m_usPackageNr != 0) {
            Raise(kContainerErrorPackageZero, __LINE__);
        }
        // The cast from void* checks nothing, so the pointer must have been a CModelLineStorage*
        // when it was passed in, as TransferModelsToPackageZero does with pStorage. Null is
        // accepted and gives an entry without a model.
        auto* storage = static_cast<CModelLineStorage*>(u_vpModel);
        ModelEntry entry;
        if (storage) {
            entry.pStorage = storage;
            entry.pExt = dynamic_cast<IImageModelExt*>(storage);
        }
        const uint16_t index = m_usNrOfModels;
        _ModelProperties p = u_structModelProp;
        p.usModelPosition = index;
        if (u_structModelProp.boTemporary && p.usModelType <= ModelType_AlphaMask) {
            // A temporary model of type 1 is stored as 5, a permanent one stays 1. Coming back,
            // the same 4 is taken off again.
            p.usModelType = static_cast<unsigned short>(p.usModelType + 4);
        }
        p.boTemporary = 1;
        // Counts with the type as passed in, since the ToPackageZero row does not know the types
        // raised by 4. It stands before the first change to the tables, so a raise leaves them as
        // they were.
        CountModel(u_structModelProp.usModelType, CountTable::ToPackageZero, __LINE__);
        // Kept aside because boLoaded is cleared on the next line, while the cache still has to be
        // emptied further down.
        const bool wasLoaded = p.boLoaded != 0;
        p.boLoaded = 0;
        m_vModelProperties.resize(index);
        m_vModelProperties.push_back(p);
        m_vui64LineInfoOffsets.resize(index);
        m_vui64LineInfoOffsets.push_back(u_ui64LineInfoOffsetts);
        m_vModels.resize(index);
        m_vModels.push_back(entry);
        m_usNrOfModels = static_cast<uint16_t>(index + 1);
        if (storage) {
            // The storage is bound to this container and its new index before the flush, which
            // therefore already runs for package 0.
            RebindModel(entry, index);
            if (wasLoaded) {
                // Changed lines must be written out before the cache that holds them is dropped.
                storage->FlushDirtyLines();
                storage->DropCache();
            }
        }
    });
}

HRESULT CImageModelContainer::RemoveModelPointersFromPackageZero(USHORT u_usModelBegin, USHORT u_usNrOfModels,
                                                                 void** u_vppModel,
                                                                 _ModelProperties* u_pstructProperties,
                                                                 ULONGLONG* u_pui64LineInfoOffsets)
{
    // Hands the models of a range to the caller but shortens nothing: the slots become empty,
    // while the properties, the offsets and m_usNrOfModels stay, so the other indices in package 0
    // remain valid. The three arrays must each have room for u_usNrOfModels elements.
    return Guarded(__LINE__, [&] {
        if (m_usPackageNr != 0) {
            Raise(kContainerErrorPackageZero, __LINE__);
        }
        if (!u_vppModel || !u_pstructProperties || !u_pui64LineInfoOffsets) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        CModelLock lock(this);
        // A range beyond the models of package 0 gives nothing.
        if (uint32_t{u_usModelBegin} + u_usNrOfModels > m_usNrOfModels) {
            Raise(kContainerErrorPackageZero, __LINE__);
        }
        for (USHORT i = 0; i < u_usNrOfModels; ++i) {
            const size_t at = size_t{u_usModelBegin} + i;
            u_vppModel[i] = m_vModels[at].pStorage;
            u_pstructProperties[i] = m_vModelProperties[at];
            u_pui64LineInfoOffsets[i] = at < m_vui64LineInfoOffsets.size() ? m_vui64LineInfoOffsets[at] : 0;
        }
        // The slots are cleared only after all outputs are filled. From here on the caller is the
        // one who holds the pointers.
        for (USHORT i = 0; i < u_usNrOfModels; ++i) {
            m_vModels[size_t{u_usModelBegin} + i] = ModelEntry{};
        }
    });
}

HRESULT CImageModelContainer::GetModelsFromPackageZero(USHORT u_usNrOfModels)
{
    // Takes a range that starts at the header's undo position back from package 0 and replaces the
    // whole content of this package with it.
    return Guarded(__LINE__, [&] {
        if (m_usPackageNr == 0) {
            Raise(kContainerErrorPackageZero, __LINE__);
        }
        CComPtr<IImageModelContainerHeader> header = Header();
        CComPtr<IPattern> pattern = Pattern();
        if (!header || !pattern) {
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        USHORT begin = 0;
        ThrowIfFailed(header->GetUndoModelBegin(&begin), header);
        CComPtr<IImageModelContainer> zeroItf;
        ThrowIfFailed(pattern->GetImageModelContainer(0, &zeroItf), pattern);
        CImageModelContainer* zero = FromInterface(zeroItf);
        if (!zero) {
            Raise(kContainerErrorState, __LINE__);
        }
        // Built aside and checked whole before anything is taken from package 0.
        {
            CModelLock zeroLock(zero);
            // The sum is formed in 32 bits, so a start of 65000 and a count of 1000 give 66000 and
            // are refused, where 16 bits would wrap to 464.
            if (uint32_t{begin} + u_usNrOfModels > zero->m_usNrOfModels) {
                Raise(kContainerErrorPackageZero, __LINE__);
            }
            for (USHORT i = 0; i < u_usNrOfModels; ++i) {
                // A type above this limit has no way back to an ordinary one, so it is refused
                // while every model is still in package 0.
                if (zero->m_vModelProperties[size_t{begin} + i].usModelType > ModelType_TemporaryAlphaMask) {
                    Raise(kContainerErrorState, __LINE__);
                }
            }
        }
        std::vector<void*> pointers(u_usNrOfModels, nullptr);
        std::vector<_ModelProperties> props(u_usNrOfModels);
        std::vector<ULONGLONG> offsets(u_usNrOfModels, 0);
        // With no models the vectors are empty and data() may be null, which
        // RemoveModelPointersFromPackageZero would answer with an error. An empty range therefore
        // skips the call and simply empties this package.
        if (u_usNrOfModels != 0) {
            ThrowIfFailed(zeroItf->RemoveModelPointersFromPackageZero(begin, u_usNrOfModels, pointers.data(), props.data(),
                                                                      offsets.data()),
                          zeroItf);
        }
        // Taken only now, after the lock on package 0 has been released, so this method does not
        // hold both model locks at once.
        CModelLock lock(this);
        DeleteAllModels();
        m_vModels.assign(u_usNrOfModels, ModelEntry{});
        m_vModelProperties.assign(props.begin(), props.end());
        m_vui64LineInfoOffsets.assign(offsets.begin(), offsets.end());
        m_vui64FirstBitmapOffsets.assign(u_usNrOfModels, 0);
        m_usNrOfModels = u_usNrOfModels;
        // The counters are those of the models that came back.
        m_usNrOfScreens = m_usNrOfMasks = m_usNrOfPictures = 0;
        for (USHORT i = 0; i < u_usNrOfModels; ++i) {
            _ModelProperties& p = m_vModelProperties[i];
            p.usModelPosition = i;
            // Undoes the shift made on the way into package 0: type 5 becomes 1 and temporary,
            // type 1 stays 1 and permanent. Package 0's own temporary mark is overwritten in both
            // cases.
            if (p.usModelType >= ModelType_TemporaryScreen) {
                p.usModelType = static_cast<unsigned short>(p.usModelType - 4);
                p.boTemporary = 1;
            } else {
                p.boTemporary = 0;
            }
            // Has to follow the step above, so that each model is counted by its ordinary type.
            CountModel(p.usModelType, CountTable::FromPackageZero, __LINE__);
            // A null pointer leaves the slot empty, but its properties are kept and it is still
            // counted, so the numbering matches the range that was asked for.
            if (auto* storage = static_cast<CModelLineStorage*>(pointers[i])) {
                ModelEntry entry{dynamic_cast<IImageModelExt*>(storage), storage};
                m_vModels[i] = entry;
                RebindModel(entry, i);
            }
        }
    });
}
