// The header as the design's memory consumer: the estimate, the cache width, the reallocation of
// every model's cache and the memory manager's callbacks.
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/ModelContainerHeaderSupport.h"

#include <algorithm>
#include <cmath>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"


namespace {

// Held as a double so that byte sums divided by it keep their fraction until CeilMb rounds the
// total up. It matches the shifts by 20 in the other calculations.
constexpr double kMegabyte = 1048576.0;

// The whole part, plus 1 when a fraction remains.
unsigned CeilMb(double mb)
{
    return static_cast<unsigned>(std::ceil(mb));
}

}  // namespace

// Turns the records into two demands in megabytes: maxDemand with the whole design width cached,
// lowDemand with minLines columns. For a 1000 x 2000 design with one uncompressed model of 1 byte
// per pixel, full is 2,000,000 bytes or 1.9 MB, so maxDemand is base + 2; with minLines 100 the
// 0.19 MB give a lowDemand of base + 1.
CImageModelContainerHeader::Demand CImageModelContainerHeader::Sum(const std::vector<ModelRecord>& records,
                                                                   unsigned base, double power, unsigned minLines,
                                                                   unsigned designWidth, unsigned designHeight)
{
    Demand d;
    d.base = base;
    const uint64_t W = designWidth;
    const uint64_t H = designHeight;
    // Cut to the design width, so that partial cannot exceed full on a design narrower than the
    // minimum.
    const uint64_t m = std::min<uint64_t>(minLines, W);
    for (const ModelRecord& r : records) {
        const uint64_t b = model::BytesPerPixel(r.pixmapType);
        const uint64_t full = W * b * H;
        const uint64_t partial = m * b * H;
        double factor = 1.0;
        // full divides the stored size below and is 0 for an empty design, which therefore takes
        // the plain branch.
        if (model::IsCompressed(r.pixmapType) && full != 0) {
            const uint64_t q = r.size / full;
            // A model stored at its full size or more counts at full size: no power of a
            // negative base.
            const double g = q >= 1 ? 0.0 : std::pow(100.0, power);
            if (r.halftone == HalftoneMode_2) {
                // The surcharge on the stored size grows with the width and not with the height.
                // With W 1000, b 1 and power 0, g is 1 and the surcharge is 1000 * 1024 * 0.01 =
                // 10240 bytes.
                const uint64_t e = r.size + static_cast<uint64_t>(double(W) * 1024.0 * double(b) * g * 0.01);
                factor = std::min(double(e) / double(full), 1.0);
                d.fullMb += double(e >> 20);
                d.lowMb += double(partial) * factor / kMegabyte;
            } else {
                // The stored share of the full size plus g percent, capped at 1. A model stored at
                // a quarter of its full size counts 0.25 + 0.01 = 0.26 with power 0, and 0.25 +
                // 0.10 = 0.35 with power 0.5.
                factor = std::min(double(r.size) / double(full) + g * 0.01, 1.0);
                d.fullMb += double(full) * factor / kMegabyte;
                d.lowMb += double(partial) * factor / kMegabyte;
            }
        } else {
            d.fullMb += double(full) / kMegabyte;
            d.lowMb += double(partial) / kMegabyte;
        }
        d.bytesPerPixel += b;
        // The factor is weighted by the pixel size, so that models with wide pixels count for
        // more. Models of 1 and 3 bytes with factors 1.0 and 0.5 give a sum of 2.5 beside 4 bytes
        // per pixel.
        d.factorSum += double(b) * factor;
    }
    // Rounding happens once on the sum and not per model: three models of 0.4 MB make 1.2 and then
    // 2 MB, not 3.
    d.lowDemand = CeilMb(d.lowMb) + base;
    d.maxDemand = CeilMb(d.fullMb) + base;
    return d;
}

// The way back from megabytes to a cache width in columns. With 110 MB, a base of 10, 4 bytes per
// pixel and an average factor of 1, 104,857,600 bytes hold 26,214,400 pixels; at a design height
// of 10000 that is 2621 columns, cut to the design width if that is smaller.
unsigned CImageModelContainerHeader::LinesFormula(unsigned amountMb, const Demand& demand, unsigned designWidth,
                                                  unsigned designHeight)
{
    // In 64 bits: an amount of 4096 MB or more above the base does not wrap; below the base
    // there is nothing for the caches.
    const uint64_t bytes = amountMb > demand.base ? (uint64_t{amountMb} - demand.base) << 20 : 0;
    // Despite its name this is the bytes one pixel position takes across all models together.
    // Without models the sum is 0 and 1 stands in, which keeps the divisor usable.
    const double perLine = double(demand.bytesPerPixel == 0 ? 1 : demand.bytesPerPixel) * demand.AverageFactor();
    const uint64_t units = perLine > 0 ? static_cast<uint64_t>(double(bytes) / perLine) : 0;
    const uint64_t lines = designHeight ? units / designHeight : units;
    const uint64_t width = std::min<uint64_t>(lines, designWidth);
    // A cache keeps at least one column, even when the amount does not reach above the base.
    return width == 0 ? 1u : static_cast<unsigned>(width);
}

// Takes a snapshot of the loaded models for Sum. Slots may be empty, because SetNrOfPackages makes
// them before they are filled.
std::vector<CImageModelContainerHeader::ModelRecord> CImageModelContainerHeader::LoadedModelRecords()
{
    std::vector<ModelRecord> records;
    for (USHORT p = 0; p < m_vContainers.size(); ++p) {
        IImageModelContainer* c = m_vContainers[p];
        if (!c) {
            continue;
        }
        USHORT models = 0;
        ThrowIfFailed(c->GetNrOfModels(&models), c);
        for (USHORT k = 0; k < models; ++k) {
            // The lengths are updated before the properties are fetched, since the size Sum works
            // with is read from that fetched array.
            ThrowIfFailed(c->UpdateLength(k), c);
        }
        USHORT count = 0;
        _ModelProperties* props = nullptr;
        ThrowIfFailed(c->GetModelsProperties(&count, &props), c);
        // Copied so that the task memory can be freed at once and a throw further down in the loop
        // does not leak it. A null array gives an empty copy whatever count says.
        std::vector<_ModelProperties> copy(props, props + (props ? count : 0));
        CoTaskMemFree(props);
        for (USHORT k = 0; k < copy.size(); ++k) {
            if (!copy[k].boLoaded) {
                continue;
            }
            ModelRecord r;
            r.package = p;
            // The index within the container, so unloaded models that are skipped leave gaps and
            // do not shift the numbers.
            r.model = k;
            r.pixmapType = copy[k].usPixmapType;
            r.size = copy[k].ui64ModelSize;
            r.loaded = 1;
            // The mode matters to Sum for compressed models only, so the pattern is not asked for
            // the others.
            r.halftone = model::IsCompressed(r.pixmapType) && m_pPattern ? GetHalftoneMode(m_pPattern, p, k) : HalftoneMode_0;
            records.push_back(r);
        }
    }
    return records;
}

void CImageModelContainerHeader::WarnLowMemory()
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts) {
        ThrowIfFailed(texts->SetWarningDialog(1), texts);
    } else {
        DllLogMsg(4096, headersupport::kSource, __LINE__, "Warning: the memory granted holds the design's models only in part");
    }
}

// Derives the flag from m_uiCacheWidth, so it has to run after the width is settled. A width equal
// to the design width already counts as full.
void CImageModelContainerHeader::TellFullModel()
{
    m_boFullModelInMemory = m_uiCacheWidth >= m_uiDesignWidth ? 1 : 0;
    if (m_pPattern) {
        ThrowIfFailed(m_pPattern->SetFullModelInMemory(static_cast<char>(m_boFullModelInMemory)), m_pPattern);
    }
}

// Settles amount and width together, asking the manager for what is missing. With a maximum of 500
// MB, 200 held and a low demand of 150, ask is 300; a grant of 300 gives the full width, a grant
// of 100 makes the amount 300 and LinesFormula sets the width. The caches themselves are not
// touched here; that is left to ReallocAllModels.
void CImageModelContainerHeader::Estimate(const std::vector<ModelRecord>& records)
{
    unsigned base = 0;
    double power = 0;
    ReadSettings(base, power);
    const Demand d = Sum(records, base, power, m_uiMinFileLines, m_uiDesignWidth, m_uiDesignHeight);
    m_uiLowDemand = d.lowDemand;
    m_uiMaxDemand = d.maxDemand;
    bool warn = false;
    if (m_uiMaxDemand > m_uiMemoryAmount) {
        const unsigned ask = m_uiMaxDemand - m_uiMemoryAmount;
        UINT available = 0;
        UINT overload = 0;
        // Without a memory manager nothing is granted.
        if (CComPtr<IMemMgr> manager = MemMgr()) {
            ThrowIfFailed(manager->QueryMemObject(m_ulUniqueID, ask, m_ePriority, TRUE, &available, &overload), manager);
        }
        if (available >= ask) {
            // Set to the demand and not to the sum, so a grant larger than asked does not inflate
            // the amount.
            m_uiMemoryAmount = m_uiMaxDemand;
            m_uiCacheWidth = m_uiDesignWidth;
        } else {
            if (available == 0) {
                // With nothing granted the overload is given back, but not below the low demand:
                // 400 held, low 150 and overload 100 leave 300, while overload 300 leaves 150.
                // Comparing by addition keeps the unsigned subtraction from wrapping.
                m_uiMemoryAmount =
                    m_uiMemoryAmount > m_uiLowDemand + overload ? m_uiMemoryAmount - overload : m_uiLowDemand;
            }
            m_uiMemoryAmount = std::max(m_uiMemoryAmount + available, m_uiLowDemand);
            warn = m_uiMemoryAmount < ask && m_uiMemoryAmount <= m_uiLowDemand;
            m_uiCacheWidth = LinesFormula(m_uiMemoryAmount, d, m_uiDesignWidth, m_uiDesignHeight);
        }
    } else {
        // More is held than the models can use, so the amount drops to the demand without a query.
        m_uiMemoryAmount = m_uiMaxDemand;
        m_uiCacheWidth = m_uiDesignWidth;
    }
    if (warn) {
        WarnLowMemory();
    }
    TellFullModel();
}

// Recalculates the width and reallocates when it differs; outside the memory-matching mode it does
// nothing. PixmapType_None with -1 means that no further model is expected.
void CImageModelContainerHeader::AdaptCacheToModels(_EPixmapType type, short package)
{
    if (m_eLoadModelMode != LoadModelMode_MatchToMemory) {
        return;
    }
    // Read first, because RecalcMemCacheSize overwrites m_uiCacheWidth by way of Estimate.
    const unsigned before = m_uiCacheWidth;
    unsigned after = before;
    ThrowIfFailed(RecalcMemCacheSize(&after, type, package), static_cast<IImageModelContainerHeader*>(this));
    if (after != before) {
        ThrowIfFailed(ReallocAllModels(after), static_cast<IImageModelContainerHeader*>(this));
        if (CComPtr<IMemMgr> manager = MemMgr()) {
            ThrowIfFailed(manager->UpdateMemObject(), manager);
        }
    }
}

// Besides returning the width this stores new demands, amount and width in the header. A type
// other than PixmapType_None is counted as one more model, so that memory can be settled before
// that model exists.
HRESULT CImageModelContainerHeader::RecalcMemCacheSize(unsigned int* u_puiNewCacheWidth, _EPixmapType u_ePixmapType,
                                                       short u_shPackageNr)
{
    return Guarded(__LINE__, [&] {
        if (!u_puiNewCacheWidth) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        std::vector<ModelRecord> records = LoadedModelRecords();
        if (u_ePixmapType != PixmapType_None) {
            const uint64_t b = model::BytesPerPixel(u_ePixmapType);
            ModelRecord added;
            added.package = static_cast<uint16_t>(std::max<short>(u_shPackageNr, 0));
            // A compressed model has no stored size yet, so a small one is assumed: 2000 bytes for
            // a width of 1000 at 1 byte per pixel. The first operand is widened so that the
            // products are formed in 64 bits.
            added.pixmapType = u_ePixmapType;
            added.size = model::IsCompressed(u_ePixmapType) ? uint64_t{m_uiDesignWidth} * b * 2
                                                     : uint64_t{m_uiDesignHeight} * m_uiDesignWidth * b;
            added.loaded = 1;
            // Any mode but HalftoneMode_2 sends the assumed model through the general compressed
            // branch of Sum.
            added.halftone = HalftoneMode_256;
            records.push_back(added);
        }
        Estimate(records);
        *u_puiNewCacheWidth = m_uiCacheWidth;
    });
}

// The answer holds for the moment of the look only, unless the caller holds the locks, as
// ReallocAllModels does for its second look.
bool CImageModelContainerHeader::AnyModelLocked()
{
    for (CComPtr<IImageModelContainer>& c : m_vContainers) {
        if (!c) {
            continue;
        }
        USHORT models = 0;
        ThrowIfFailed(c->GetNrOfModels(&models), c);
        for (USHORT k = 0; k < models; ++k) {
            void* ext = nullptr;
            ThrowIfFailed(c->GetImageModelExt(&ext, k), c);
            if (!ext) {
                continue;
            }
            auto* model = static_cast<IImageModelExt*>(ext);
            const bool locked = model->IsModelLocked() != 0;
            // GetImageModelExt hands out a reference, which is given back before the early return
            // can skip it.
            model->Release();
            if (locked) {
                return true;
            }
        }
    }
    return false;
}

// Ends without an error and without a change when the caches are frozen or a model is locked, so
// success does not prove that the new width is in force; m_uiCacheWidth tells.
HRESULT CImageModelContainerHeader::ReallocAllModels(unsigned int u_uiCacheWidth)
{
    return Guarded(__LINE__, [&] {
        if (m_inFreeze > 0) {
            return;
        }
        FreezeScope freeze(m_inFreeze);
        // A first look without locks: if a model is in use, the pattern hears of no reorganisation
        // at all.
        if (AnyModelLocked()) {
            return;
        }
        InformPattern(ObserverEvent_StartReorgMemory);
        {
            // A worker could take a line between the look above and the reallocation: under the
            // file lock and every package lock the look is repeated and the caches change.
            CRecursiveLockGuard fileLock(&m_pFreeList->FileLock());
            // The file lock comes first, then the packages in ascending order; code that takes
            // several of these locks has to keep this order or it can deadlock. The block's end
            // releases them in reverse, packages before file.
            std::vector<CModelLock> packageLocks(m_vContainers.size());
            for (size_t p = 0; p < m_vContainers.size(); ++p) {
                packageLocks[p].Lock(CImageModelContainer::FromInterface(m_vContainers[p]));
            }
            if (!AnyModelLocked()) {
                for (CComPtr<IImageModelContainer>& c : m_vContainers) {
                    if (!c) {
                        continue;
                    }
                    ThrowIfFailed(c->SetCacheWidthForModel(u_uiCacheWidth), c);
                    // Set with the first container that changed, so the header does not keep the
                    // old width if a later one throws. The assignment after the loop covers a
                    // header whose slots are all empty.
                    m_uiCacheWidth = u_uiCacheWidth;
                    USHORT models = 0;
                    ThrowIfFailed(c->GetNrOfModels(&models), c);
                    for (USHORT k = 0; k < models; ++k) {
                        void* ext = nullptr;
                        ThrowIfFailed(c->GetImageModelExt(&ext, k), c);
                        if (!ext) {
                            continue;
                        }
                        CComPtr<IImageModelExt> model;
                        // Attach takes over the reference without adding one, so it is released
                        // even if the reallocation throws.
                        model.Attach(static_cast<IImageModelExt*>(ext));
                        model->ReallocMemLineData(u_uiCacheWidth);
                    }
                }
                m_uiCacheWidth = u_uiCacheWidth;
            }
        }
        // Runs after the block, when the file and package locks are released.
        SaveDueVariableTags();
        InformPattern(ObserverEvent_EndReorgMemory);
        if (CComPtr<IMemMgr> manager = MemMgr()) {
            ThrowIfFailed(manager->UpdateMemObject(), manager);
        }
    });
}

// Only stored: the low demand follows at the next Estimate. Negative numbers become 0, which
// reduces an estimate's low demand to the base.
HRESULT CImageModelContainerHeader::SetMinRequiredNrOfFileLines(int u_inNrOfLines)
{
    m_uiMinFileLines = static_cast<unsigned>(std::max(u_inNrOfLines, 0));
    return S_OK;
}

HRESULT CImageModelContainerHeader::GetLoadModelMode(_ELoadModelMode* u_peLoadModelMode)
{
    if (!u_peLoadModelMode) {
        return E_POINTER;
    }
    *u_peLoadModelMode = m_eLoadModelMode;
    return S_OK;
}

HRESULT CImageModelContainerHeader::SetLoadModelMode(_ELoadModelMode u_eLoadModelMode)
{
    return Guarded(__LINE__, [&]() -> HRESULT {
        if (u_eLoadModelMode == m_eLoadModelMode) {
            return S_OK;
        }
        // Stored before the branches, because AdaptCacheToModels returns at once unless it finds
        // the memory-matching mode here.
        m_eLoadModelMode = u_eLoadModelMode;
        if (u_eLoadModelMode == LoadModelMode_MatchToMemory) {
            // Registration precedes the estimate, which queries the manager under this header's
            // id.
            Register();
            AdaptCacheToModels(PixmapType_None, -1);
            return S_OK;
        }
        Unregister();
        if (u_eLoadModelMode == LoadModelMode_Full) {
            ThrowIfFailed(ReallocAllModels(m_uiDesignWidth), static_cast<IImageModelContainerHeader*>(this));
            return S_OK;
        }
        if (u_eLoadModelMode == LoadModelMode_Min) {
            ThrowIfFailed(ReallocAllModels(1), static_cast<IImageModelContainerHeader*>(this));
            return S_OK;
        }
        return E_NOTIMPL;
    });
}

HRESULT CImageModelContainerHeader::GetMemCacheSize(unsigned int* u_puiCacheWidth)
{
    if (!u_puiCacheWidth) {
        return E_POINTER;
    }
    *u_puiCacheWidth = m_uiCacheWidth;
    return S_OK;
}

// Records the number without resizing a cache; ReallocAllModels does that.
HRESULT CImageModelContainerHeader::SetMemCacheSize(unsigned int u_uiCacheWidth)
{
    m_uiCacheWidth = u_uiCacheWidth;
    return S_OK;
}

// A counter, so freezes nest: after two freezes and one release the caches are still frozen. Calls
// have to come in pairs.
HRESULT CImageModelContainerHeader::FreezeMemCacheSize(char u_boFreeze)
{
    if (u_boFreeze) {
        ++m_inFreeze;
    } else {
        --m_inFreeze;
    }
    return S_OK;
}

// ---- IMemObject --------------------------------------------------------------------------------

HRESULT CImageModelContainerHeader::GetPriority(_EPriorityLevel* u_pePriority)
{
    if (!u_pePriority) {
        return E_POINTER;
    }
    *u_pePriority = m_ePriority;
    return S_OK;
}

// The level is kept even without a manager and goes along with the next query.
HRESULT CImageModelContainerHeader::SetPriority(_EPriorityLevel u_ePriority)
{
    return Guarded(__LINE__, [&] {
        m_ePriority = u_ePriority;
        if (CComPtr<IMemMgr> manager = MemMgr()) {
            ThrowIfFailed(manager->ChangePriority(m_ulUniqueID, m_ePriority), manager);
        }
    });
}

// This and the two getters below return stored numbers and calculate nothing, so they are as
// recent as the last estimate or update.
HRESULT CImageModelContainerHeader::GetMaxMemDemand(UINT* u_puiMegaBytes)
{
    if (!u_puiMegaBytes) {
        return E_POINTER;
    }
    *u_puiMegaBytes = m_uiMaxDemand;
    return S_OK;
}

HRESULT CImageModelContainerHeader::GetLowMemDemand(UINT* u_puiMegaBytes)
{
    if (!u_puiMegaBytes) {
        return E_POINTER;
    }
    *u_puiMegaBytes = m_uiLowDemand;
    return S_OK;
}

HRESULT CImageModelContainerHeader::GetMemoryAmount(UINT* u_puiMegaBytes)
{
    if (!u_puiMegaBytes) {
        return E_POINTER;
    }
    *u_puiMegaBytes = m_uiMemoryAmount;
    return S_OK;
}

HRESULT CImageModelContainerHeader::ChangeToLowMemDemand()
{
    return UpdateMemoryDemand(m_uiLowDemand);
}

// An amount other than 0 is imposed on the header, while 0 lets it negotiate with the manager. An
// amount below the low demand is refused before any field changes.
HRESULT CImageModelContainerHeader::UpdateMemoryDemand(UINT u_uiMegaBytes)
{
    return Guarded(__LINE__, [&] {
        // Outside the memory-matching mode the header is no consumer of the manager's: the
        // caches keep the width of the mode.
        if (m_inFreeze > 0 || m_eLoadModelMode != LoadModelMode_MatchToMemory) {
            return;
        }
        if (u_uiMegaBytes != 0 && u_uiMegaBytes < m_uiLowDemand) {
            headersupport::Raise(kHeaderErrorBelowLowDemand, __LINE__);
        }
        unsigned base = 0;
        double power = 0;
        ReadSettings(base, power);
        const Demand d = Sum(LoadedModelRecords(), base, power, m_uiMinFileLines, m_uiDesignWidth, m_uiDesignHeight);
        m_uiMaxDemand = d.maxDemand;
        if (u_uiMegaBytes != 0) {
            m_uiMemoryAmount = u_uiMegaBytes;
        } else if (m_uiMaxDemand > m_uiMemoryAmount) {
            UINT available = 0;
            UINT overload = 0;
            if (CComPtr<IMemMgr> manager = MemMgr()) {
                ThrowIfFailed(manager->QueryMemObject(m_ulUniqueID, m_uiMaxDemand - m_uiMemoryAmount, m_ePriority, TRUE,
                                                      &available, &overload),
                              manager);
            }
            m_uiMemoryAmount += available;
        } else {
            m_uiMemoryAmount = m_uiMaxDemand;
        }
        // With a demand of 500 MB, 300 held give a partial width from LinesFormula, and 500 or
        // more give the design width.
        const unsigned width = m_uiMaxDemand > m_uiMemoryAmount
                                   ? LinesFormula(m_uiMemoryAmount, d, m_uiDesignWidth, m_uiDesignHeight)
                                   : m_uiDesignWidth;
        if (width != m_uiCacheWidth) {
            ThrowIfFailed(ReallocAllModels(width), static_cast<IImageModelContainerHeader*>(this));
        }
        // ReallocAllModels leaves m_uiCacheWidth alone when a model is locked, so the pattern is
        // told about the width that is in force.
        TellFullModel();
    });
}
