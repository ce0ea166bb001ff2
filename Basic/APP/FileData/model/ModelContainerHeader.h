// CImageModelContainerHeader, the class ImageModelContainerHeader: the packages of one design
// (see Includes/ImageModelItf.h). It keeps the package table (100 entries, of which the first
// `count` are in use), one ImageModelContainer per package, the design's free list of the
// temporary file with its file lock, the undo bookkeeping of added and removed packages, and the
// design's memory policy as the one memory consumer of the design at the memory manager.
//
// Record (main ID 0x4208, sub ID 0, version 0x67, a 64-bit length), body in the archive's byte
// order, n = number of packages:
//   u16 0, u16 n
//   100 entries of 52 bytes: u64 record position, u16 models, i16 position, 20 UTF-16 units
//     name (each unit low byte first in both byte orders)
//   n shapes: u32 offset x, offset y, width, height
//   n background flags: u8
// The n package records (main ID 0x41FE) follow the body directly, in package order. Stored
// versions: up to 100 only the n entries; 101 entries and shapes; 102 also flags, its shapes
// discarded; 103 everything.
//
// Threads: apartment-threaded; every call arrives on the apartment's thread, the memory
// manager's callbacks included. The design's file lock (the free list's) is taken before any
// package lock: by the record's load and save, the reallocation of the caches and the direct-
// write calls. No event, pattern, colour-info or dialog call is made with a file or package lock
// held, but for the models' own calls during a reallocation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/model/FreeListInTmpFile.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/ServiceItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/com/BStr.h"

// Error numbers of the header.
constexpr int kHeaderErrorTableFull = 4308;
constexpr int kHeaderErrorRange = 4334;
constexpr int kHeaderErrorPackageState = 4338;
constexpr int kHeaderErrorBelowLowDemand = 4332;

class CImageModelContainer;

class ATL_NO_VTABLE CImageModelContainerHeader
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CImageModelContainerHeader, &CLSID_ImageModelContainerHeader>,
      public IImageModelContainerHeader,
      public IObservingImpl<CImageModelContainerHeader>,
      public ITagObjectImpl<CImageModelContainerHeader>,
      public IMemObject,
      public IModelLoadProgress,
      public IOmbraCreate,
      public ITDErrorImpl,
      public IFinalDestroyImpl<CImageModelContainerHeader>,
      public CTagFileObject {
public:
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister);
    DECLARE_FINAL_DESTROY(CImageModelContainerHeader)
    BEGIN_COM_MAP(CImageModelContainerHeader)
    COM_INTERFACE_ENTRY(IImageModelContainerHeader)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IMemObject)
    COM_INTERFACE_ENTRY(IModelLoadProgress)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4208;
    static constexpr int16_t kVersion = 0x67;
    static constexpr unsigned kTableEntries = 100;
    static constexpr unsigned kNameUnits = 20;
    static constexpr unsigned kEntryBytes = 52;
    static constexpr uint64_t kTableEnd = 4 + uint64_t{kTableEntries} * kEntryBytes;  // 5204
    static constexpr USHORT kMaxAddedPackages = 10;

    // One package of the table.
    struct PackageEntry {
        uint64_t offset = 0;
        uint16_t models = 0;
        int16_t position = -1;
        std::array<uint16_t, kNameUnits> name{};
        uint32_t shapeX = 0;
        uint32_t shapeY = 0;
        uint32_t shapeWidth = 0;
        uint32_t shapeHeight = 0;
        uint8_t background = 1;
    };
    // A model as the estimate counts it.
    struct ModelRecord {
        uint16_t package = 0;
        uint16_t model = 0;
        unsigned pixmapType = 0;
        uint64_t size = 0;
        uint8_t loaded = 0;
        unsigned halftone = 0;
    };
    // What the estimate sums up.
    struct Demand {
        double fullMb = 0;
        double lowMb = 0;
        uint64_t bytesPerPixel = 0;
        double factorSum = 0;
        unsigned maxDemand = 0;
        unsigned lowDemand = 0;
        unsigned base = 0;
        double AverageFactor() const { return bytesPerPixel == 0 ? 1.0 : factorSum / double(bytesPerPixel); }
    };

    CImageModelContainerHeader();
    ~CImageModelContainerHeader() override;
    HRESULT OwnFinalConstruct();
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Image Model Container Header destruction !";
    }

    // ---- IOmbraCreate
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- IImageModelContainerHeader
    HRESULT STDMETHODCALLTYPE RemoveImageModelContainer(USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE AddImageModelContainer(BSTR u_bstrPAckageName, BSTR u_bstrPictureName,
                                                     unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY,
                                                     unsigned int u_uiShapeWidth, unsigned int u_uiShapeHeight,
                                                     unsigned int u_uiFillColorForMask) override;
    HRESULT STDMETHODCALLTYPE RemoveAllTemporaryModels() override;
    HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) override;
    HRESULT STDMETHODCALLTYPE GetPackageFromPosition(USHORT u_usPosition, USHORT* u_pusPackageNr) override;
    HRESULT STDMETHODCALLTYPE GetPackagePosition(USHORT u_usPackageNr, USHORT* u_pusPosition) override;
    HRESULT STDMETHODCALLTYPE ChangePackageSequence(USHORT u_usOldPos, USHORT u_usNewPos) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) override;
    HRESULT STDMETHODCALLTYPE SetPackagePosition(USHORT u_usPackageNr, USHORT u_usPos) override;
    HRESULT STDMETHODCALLTYPE SetPackageOffset(USHORT u_usPackageNr, ULONGLONG u_ui64Offset) override;
    HRESULT STDMETHODCALLTYPE GetPackageOffset(USHORT u_usPackageNr, ULONGLONG* u_pui64Offset) override;
    HRESULT STDMETHODCALLTYPE SetPackageName(USHORT u_usPackageNr, BSTR u_bstrPAckageName) override;
    HRESULT STDMETHODCALLTYPE GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName) override;
    HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr,
                                                     IImageModelContainer** u_ppIImageModelContainer) override;
    HRESULT STDMETHODCALLTYPE SetImageModelContainer(USHORT u_usPackageNr,
                                                     IImageModelContainer* u_pIImageModelContainer) override;
    HRESULT STDMETHODCALLTYPE SetNumberOfModels(USHORT u_usPackageNr, USHORT u_usNrOfModels) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfModels(USHORT u_usPackageNr, USHORT* u_pusNrOfModels) override;
    HRESULT STDMETHODCALLTYPE CloneWithEmptyModels(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                   IPattern* u_pIPattern, int u_inMinNrOfLines,
                                                   char u_boWriteDirectlyIntoFile) override;
    HRESULT STDMETHODCALLTYPE PreviewClone(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                           IPattern* u_pIPattern, int u_inFileStartX, int u_inFileStartY,
                                           unsigned int u_uiHeightInFile, unsigned int u_uiWidthInFile) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFreeListInTmpFile(void** u_ppvFreeList) override;
    HRESULT STDMETHODCALLTYPE GetCookies(unsigned int* u_puiCookie, unsigned int* u_puiPatternCookie) override;
    HRESULT STDMETHODCALLTYPE ResetFreeListInTmpFile() override;
    HRESULT STDMETHODCALLTYPE GetSaveBitmapFlag(LONG* u_plSaveBitmap) override;
    HRESULT STDMETHODCALLTYPE SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag) override;
    HRESULT STDMETHODCALLTYPE RecalcMemCacheSize(unsigned int* u_puiNewCacheWidth, _EPixmapType u_ePixmapType,
                                                 short u_shPackageNr) override;
    HRESULT STDMETHODCALLTYPE ReallocAllModels(unsigned int u_uiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE SetMinRequiredNrOfFileLines(int u_inNrOfLines) override;
    HRESULT STDMETHODCALLTYPE SetBackgroundFlag(USHORT u_usPackageNr, char u_boBackgroundFlag, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetBackgroundFlag(USHORT u_usPackageNr, char* u_pboBackgroundFlag) override;
    HRESULT STDMETHODCALLTYPE IsBitmapModified(char* u_pboModified) override;
    HRESULT STDMETHODCALLTYPE AddImageModelContainerWithOneScreen(BSTR u_bstrPAckageName, unsigned int u_uiShapeOffsetX,
                                                                  unsigned int u_uiShapeOffsetY,
                                                                  unsigned int u_uiShapeWidth,
                                                                  unsigned int u_uiShapeHeight,
                                                                  _EHalftoneMode u_eHalftoneMode,
                                                                  IBaseColor* u_pIBaseColor, char u_boIntoColorInfo,
                                                                  USHORT u_usScreenNr,
                                                                  unsigned int u_uiFillColorForMask) override;
    HRESULT STDMETHODCALLTYPE GetLoadModelMode(_ELoadModelMode* u_peLoadModelMode) override;
    HRESULT STDMETHODCALLTYPE SetLoadModelMode(_ELoadModelMode u_eLoadModelMode) override;
    HRESULT STDMETHODCALLTYPE SetModifiedExceptBitmap(char u_boModified) override;
    HRESULT STDMETHODCALLTYPE SetShapeCoordinates(USHORT u_usPackageNr, unsigned int u_uiShapeOffsetX,
                                                  unsigned int u_uiShapeOffsetY, unsigned int u_uiShapeWidth,
                                                  unsigned int u_uiShapeHeight) override;
    HRESULT STDMETHODCALLTYPE GetUndoModelBegin(USHORT* u_pusModelBegin) override;
    HRESULT STDMETHODCALLTYPE GetMemCacheSize(unsigned int* u_puiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE SetMemCacheSize(unsigned int u_uiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE FreezeMemCacheSize(char u_boFreeze) override;
    HRESULT STDMETHODCALLTYPE StartProcessingAllPackages() override;
    HRESULT STDMETHODCALLTYPE EndProcessingAllPackages() override;
    HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) override;

    // ---- IMemObject
    HRESULT STDMETHODCALLTYPE GetPriority(_EPriorityLevel* u_pePriority) override;
    HRESULT STDMETHODCALLTYPE SetPriority(_EPriorityLevel u_ePriority) override;
    HRESULT STDMETHODCALLTYPE GetMaxMemDemand(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE GetLowMemDemand(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE GetMemoryAmount(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE ChangeToLowMemDemand() override;
    HRESULT STDMETHODCALLTYPE UpdateMemoryDemand(UINT u_uiMegaBytes) override;

    // ---- IModelLoadProgress: no display and no cancel of its own
    HRESULT STDMETHODCALLTYPE IsProgressShown(char* u_pboShown) override;
    HRESULT STDMETHODCALLTYPE StepProgress(int u_inPercent) override;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    // For the module and the tests.
    const PackageEntry& Entry(unsigned index) const { return m_vTable[index]; }
    CFreeListInTmpFile& FreeList() { return *m_pFreeList; }
    ULONG GetUniqueID() const { return m_ulUniqueID; }
    int GetFreezeCount() const { return m_inFreeze; }
    // The cache width of the lines formula for an amount, the sums of the estimate and the design.
    static unsigned LinesFormula(unsigned amountMb, const Demand& demand, unsigned designWidth, unsigned designHeight);
    // The sums and demands of the estimate over the records (the settings' base and power).
    static Demand Sum(const std::vector<ModelRecord>& records, unsigned base, double power, unsigned minLines,
                      unsigned designWidth, unsigned designHeight);

protected:
    void OnFinalRelease() {}

private:
    template <class Body>
    HRESULT Guarded(int line, Body&& body)
    {
        return OmbraMethodBody(static_cast<ITDErrorImpl*>(this), __FILE__, line, body);
    }
    // Raises freeze counter and lowers it again at the end of a scope.
    class FreezeScope {
    public:
        explicit FreezeScope(int& counter) : m_counter(counter) { ++m_counter; }
        ~FreezeScope() { --m_counter; }
        FreezeScope(const FreezeScope&) = delete;
        FreezeScope& operator=(const FreezeScope&) = delete;

    private:
        int& m_counter;
    };

    void CheckPackage(USHORT package, int line) const;
    ModelContainerCreateInfo CreationInfo(uint32_t cacheWidth, const PackageEntry& shape, uint32_t kind,
                                          uint16_t package) const;
    // A new package of this header's design, made and created in this module.
    CComPtr<IImageModelContainer> MakeContainer(const ModelContainerCreateInfo& info);
    static void EndContainer(CComPtr<IImageModelContainer>& container);
    void EndContainers(std::vector<CComPtr<IImageModelContainer>>& containers);
    static void SetName(PackageEntry& entry, BSTR name);

    // Calls out.
    void InformPattern(_EObserverEvent reason, const void* data = nullptr, int size = 0);
    void SaveVariableTags();
    // The tag save that models asked for while this header held their locks; called with none
    // held.
    void SaveDueVariableTags();
    // While a record loads under the file lock: where the packages it replaces wait to be ended.
    std::vector<CComPtr<IImageModelContainer>>* m_pReplaced = nullptr;
    CComPtr<IColorInfo> ColorInfo();
    CComPtr<IMemMgr> MemMgr() const;
    void ReadSettings(unsigned& base, double& power) const;

    // The record.
    void WriteBody(CBinFileArchiver* archive, bool withPackages);
    struct LoadedBody {
        uint16_t count = 0;
        std::vector<PackageEntry> table;
        std::vector<ModelRecord> records;
    };
    LoadedBody ReadBody(CBinFileArchiver* archive, int16_t version, bool withModels);
    void LoadNormal(CBinFileArchiver* archive, LoadedBody& body);
    void LoadUndoRedo(CBinFileArchiver* archive, LoadedBody& body);

    // Packages.
    HRESULT AddPackage(BSTR packageName, unsigned x, unsigned y, unsigned width, unsigned height, bool screen,
                       BSTR pictureName, _EHalftoneMode mode, IBaseColor* color, char intoColorInfo, USHORT screenNr,
                       unsigned maskFill);
    void CheckRemovable(USHORT package);
    void CopyStructure(CImageModelContainerHeader* target, IPattern* pattern, _ELoadModelMode mode, int minLines);
    void FillPreview(CImageModelContainerHeader* target, int startX, int startY, unsigned fifth, unsigned sixth);
    CComPtr<IImageModelContainerHeader> MakeClone(IPattern* pattern, _ELoadModelMode mode, int minLines,
                                                  char writeDirectly, CImageModelContainerHeader** object);

    // Memory.
    std::vector<ModelRecord> LoadedModelRecords();
    // The estimate over the records; updates the demands, the amount and the cache width.
    void Estimate(const std::vector<ModelRecord>& records);
    void AdaptCacheToModels(_EPixmapType type, short package);
    void Register();
    void Unregister();
    void WarnLowMemory();
    void TellFullModel();
    // Whether any model of any package holds a line.
    bool AnyModelLocked();

    _ELoadModelMode m_eLoadModelMode = LoadModelMode_MatchToMemory;
    int32_t m_inMinNrOfLines = -1;
    uint8_t m_boWriteDirectly = 0;
    CComPtr<IPattern> m_pPattern;
    DWORD m_dwPatternCookie = 0;
    DWORD m_dwHeaderCookie = 0;
    USHORT m_usNrOfPackages = 1;
    uint32_t m_uiDesignWidth = 0;
    uint32_t m_uiDesignHeight = 0;
    std::vector<CComPtr<IImageModelContainer>> m_vContainers;
    std::vector<PackageEntry> m_vTable;
    std::unique_ptr<CFreeListInTmpFile> m_pFreeList;
    LONG m_lSaveBitmap = 0;
    _EXXdoFlag m_eUndoRedoFlag = XXdoFlag_None;
    std::vector<uint16_t> m_vPackageUndo;
    std::vector<uint16_t> m_vModelCount;
    uint32_t m_uiUndoIndex = 0;
    uint8_t m_boModifiedExceptBitmap = 0;
    int m_inFreeze = 0;
    uint8_t m_boFullModelInMemory = 1;
    _EPriorityLevel m_ePriority = PriorityLevel_Medium;
    unsigned m_uiMaxDemand = 0;
    unsigned m_uiLowDemand = 0;
    unsigned m_uiMemoryAmount = 0;
    unsigned m_uiMinFileLines = 0;
    unsigned m_uiCacheWidth = 0;
    ULONG m_ulUniqueID = 0;
    uint64_t m_ui64ReservedPos = 0;
};
