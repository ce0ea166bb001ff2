// CImageModelContainer, the class ImageModelContainer: one package of a design, all its image
// models with their properties (see Includes/ImageModelItf.h). Only the design's header creates
// packages (IOmbraCreate with a ModelContainerCreateInfo); the package owns its models and
// deletes them itself, while their AddRef and Release act on the package.
//
// Record (main ID 0x41FE, sub ID 0, version 0x65, always a 64-bit length), body in the archive's
// byte order:
//   u64 descriptor position (absolute), then, when the bitmaps are saved, every model's lines
//   at the descriptor position: 20 UTF-16 units picture name; u16 screens, masks, pictures;
//     per model 18 bytes: u16 position, u16 pixmap type, u16 model type, u64 size, u16 opacity,
//     u8 loaded, u8 temporary
//   per model a line index of 12 × shape width bytes (not in undo/redo records)
// A record of another main ID is a legacy single model (its sub ID names the kind); main ID 500
// exports model 0 as such a record.
//
// Threads: apartment-threaded; every call arrives on the apartment's thread. The package lock
// (the models' own, recursive) guards the tables; the design's file lock is taken before it
// wherever lines are stored or loaded. No call into the pattern, the header, the colour, screen
// or mask info or an observer is made with the package lock held.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainerRoot.h"
#include "Basic/APP/FileData/model/ModelLineStorage.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/com/BStr.h"

// Error numbers of the package.
constexpr int kContainerErrorPixmapType = 4330;
constexpr int kContainerErrorModelType = 4333;
constexpr int kContainerErrorPackageZero = 4334;
constexpr int kContainerErrorSecondPicture = 4336;
constexpr int kContainerErrorNoPicture = 4337;
constexpr int kContainerErrorState = 4338;
constexpr int kContainerErrorRemoveModel = 4280;
constexpr int kContainerErrorRemovePicture = 4297;

class ATL_NO_VTABLE CImageModelContainer : public CComObjectRootEx<CComSingleThreadModel>,
                                           public CComCoClass<CImageModelContainer, &CLSID_ImageModelContainer>,
                                           public IImageModelContainer,
                                           public IObservingImpl<CImageModelContainer>,
                                           public ITagObjectImpl<CImageModelContainer>,
                                           public IOmbraCreate,
                                           public ITDErrorImpl,
                                           public IFinalDestroyImpl<CImageModelContainer>,
                                           public CTagFileObject,
                                           public CModelContainerRoot {
public:
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister);
    DECLARE_FINAL_DESTROY(CImageModelContainer)
    BEGIN_COM_MAP(CImageModelContainer)
    COM_INTERFACE_ENTRY(IImageModelContainer)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x41FE;
    static constexpr int16_t kVersion = 0x65;
    static constexpr uint64_t kEntryBytes = 18;
    static constexpr uint64_t kInformationBytes = 46;  // name and counters

    CImageModelContainer();
    ~CImageModelContainer() override;

    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Image Model Container destruction !";
    }
    // The models' references are the package's.
    ULONG AddRefPackage() override;
    ULONG ReleasePackage() override;
    HRESULT QueryPackageInterface(REFIID iid, void** object) override;
    // The package's C++ object behind an interface; null for a substitute.
    static CImageModelContainer* FromInterface(IImageModelContainer* itf);

    // ---- IOmbraCreate
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- IImageModelContainer
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetNrOfModels(USHORT* u_pusNrOfModels) override;
    HRESULT STDMETHODCALLTYPE SetNrOfModels(USHORT u_usNrOfModels) override;
    HRESULT STDMETHODCALLTYPE SetNrOfScreens(USHORT u_usNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE SetNrOfMasks(USHORT u_usNrOfMasks) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPictures(USHORT u_usNrOfPictures) override;
    HRESULT STDMETHODCALLTYPE GetModelsProperties(USHORT* u_pusNrOfModels, _ModelProperties** u_pstructProperties) override;
    HRESULT STDMETHODCALLTYPE SetModelsProperties(USHORT u_usNrOfModels, _ModelProperties* u_pstructProperties) override;
    HRESULT STDMETHODCALLTYPE SetPackageNr(USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE SetCacheWidthForModel(unsigned int u_uiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE GetCacheWidthForModel(unsigned int* u_puiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE GetShapeOffsetX(unsigned int* u_puiValue) override;
    HRESULT STDMETHODCALLTYPE GetShapeOffsetY(unsigned int* u_puiValue) override;
    HRESULT STDMETHODCALLTYPE GetShapeWidth(unsigned int* u_puiValue) override;
    HRESULT STDMETHODCALLTYPE GetShapeHeight(unsigned int* u_puiValue) override;
    HRESULT STDMETHODCALLTYPE SetShapeOffsetX(unsigned int u_uiValue) override;
    HRESULT STDMETHODCALLTYPE SetShapeOffsetY(unsigned int u_uiValue) override;
    HRESULT STDMETHODCALLTYPE SetShapeWidth(unsigned int u_uiValue) override;
    HRESULT STDMETHODCALLTYPE SetShapeHeight(unsigned int u_uiValue) override;
    HRESULT STDMETHODCALLTYPE SetFirstBitmapOffset(ULONGLONG u_ui64FirstBitmapOffset) override;
    HRESULT STDMETHODCALLTYPE SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag) override;
    HRESULT STDMETHODCALLTYPE SetUndoRedoInformation(USHORT u_usNrOfModels) override;
    HRESULT STDMETHODCALLTYPE SetColorInfoType(short u_shColorInfoType) override;
    HRESULT STDMETHODCALLTYPE UpdateDropPixel(int u_inDropPixel) override;
    HRESULT STDMETHODCALLTYPE SetFreeListInTmpFile(void* u_pvFreeList) override;
    HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) override;
    HRESULT STDMETHODCALLTYPE GetCachedNrOfLines(unsigned int* u_puiNrOfLines) override;
    HRESULT STDMETHODCALLTYPE IsBitmapModified(char* u_pboModified) override;
    HRESULT STDMETHODCALLTYPE UpdateLength(USHORT u_usIndexModel) override;
    HRESULT STDMETHODCALLTYPE SaveAllModels() override;
    HRESULT STDMETHODCALLTYPE StartProcessingPackage() override;
    HRESULT STDMETHODCALLTYPE EndProcessingPackage() override;
    HRESULT STDMETHODCALLTYPE GetImageModel(IImageModel** u_ppItf, USHORT u_usIndexModel) override;
    HRESULT STDMETHODCALLTYPE GetImageModelExt(void** u_pvItf, USHORT u_usIndexModel) override;
    HRESULT STDMETHODCALLTYPE GetQuickMask(IImageModel** u_ppQuickMaskModel, short* u_pshModelNr) override;
    HRESULT STDMETHODCALLTYPE IsTemporaryModel(USHORT u_usIndexModel, char* u_pboTemporary) override;
    HRESULT STDMETHODCALLTYPE SetTemporaryModel(USHORT u_usIndexModel, char u_boTemporary) override;
    HRESULT STDMETHODCALLTYPE AddModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                       unsigned int u_uiFillColor, USHORT* u_pusModelIndex) override;
    HRESULT STDMETHODCALLTYPE AddTemporaryModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                                USHORT* u_pusModelIndex) override;
    HRESULT STDMETHODCALLTYPE SetNumberAndCreateModels(USHORT u_usNrOfModels) override;
    HRESULT STDMETHODCALLTYPE RemoveModel(USHORT u_usIndexModel) override;
    HRESULT STDMETHODCALLTYPE RemoveTemporaryModel(USHORT u_usIndexModel) override;
    HRESULT STDMETHODCALLTYPE RemoveAllTemporaryModels() override;
    HRESULT STDMETHODCALLTYPE ReplaceModel(USHORT u_usTmpModel, USHORT u_usDstModel, char u_boUpdadeView) override;
    HRESULT STDMETHODCALLTYPE FillModel(USHORT u_usIndexModel, unsigned int u_uiColor, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE CopyModel(USHORT u_usSrcModelNr, USHORT u_usDstModelNr, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetHistogram(USHORT u_usIndexModel, ULONGLONG** u_ppui64Histogram,
                                           unsigned int* u_puiHistogramSize) override;
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char u_boAlsoTemporary) override;
    HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfMasks, char u_boAlsoTemporary) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPictures(USHORT* u_pusNrOfPictures, char u_boAlsoTemporary) override;
    HRESULT STDMETHODCALLTYPE GetPicturePosition(USHORT* u_pusModelPosition) override;
    HRESULT STDMETHODCALLTYPE GetPictureName(BSTR* u_pbstrPictureName) override;
    HRESULT STDMETHODCALLTYPE SetPictureName(BSTR u_bstrPictureName) override;
    HRESULT STDMETHODCALLTYPE AddPicture(unsigned int u_uiFillColor, _ECompressMode u_eCompressMode) override;
    HRESULT STDMETHODCALLTYPE RemovePicture() override;
    HRESULT STDMETHODCALLTYPE TransferModelsToPackageZero() override;
    HRESULT STDMETHODCALLTYPE AddModelPointerToPackageZero(void* u_vpModel, _ModelProperties u_structModelProp,
                                                           ULONGLONG u_ui64LineInfoOffsetts) override;
    HRESULT STDMETHODCALLTYPE RemoveModelPointersFromPackageZero(USHORT u_usModelBegin, USHORT u_usNrOfModels,
                                                                 void** u_vppModel,
                                                                 _ModelProperties* u_pstructProperties,
                                                                 ULONGLONG* u_pui64LineInfoOffsets) override;
    HRESULT STDMETHODCALLTYPE GetModelsFromPackageZero(USHORT u_usNrOfModels) override;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    // For the header and the tests: the model of an entry as its storage, null for an empty one.
    CModelLineStorage* GetStorage(USHORT index) const;
    uint16_t GetModelCount() const { return m_usNrOfModels; }
    void GetCounters(uint16_t& screens, uint16_t& masks, uint16_t& pictures) const
    {
        screens = m_usNrOfScreens;
        masks = m_usNrOfMasks;
        pictures = m_usNrOfPictures;
    }

protected:
    void OnFinalRelease() override {}

private:
    // A model of the table: both faces of one CImageModel object.
    struct ModelEntry {
        IImageModelExt* pExt = nullptr;
        CModelLineStorage* pStorage = nullptr;
        explicit operator bool() const { return pExt != nullptr; }
    };

    template <class Body>
    HRESULT Guarded(int line, Body&& body)
    {
        return OmbraMethodBody(static_cast<ITDErrorImpl*>(this), __FILE__, line, body);
    }
    // Stores a value under the package lock.
    template <class Field, class Value>
    HRESULT StoreLocked(Field& field, Value value)
    {
        CModelLock lock(this);
        field = static_cast<Field>(value);
        return S_OK;
    }
    ModelEntry MakeModel(unsigned pixmapType, uint32_t cacheWidth, uint32_t kind, uint16_t index, uint32_t fill);
    static void DeleteEntry(ModelEntry& entry);
    // Whether a stored entry's model type fits its pixmap type (4330, 4333).
    static void CheckStoredTypes(unsigned pixmap, unsigned model, int line);
    // A model moved between packages belongs to this one at that index.
    void RebindModel(ModelEntry& entry, uint16_t index);
    void DeleteAllModels();
    ModelEntry& EntryOrRaise(USHORT index, int line);
    void CheckIndex(USHORT index, int line) const;

    bool HeaderSavesBitmaps() const;
    CComPtr<IPattern> Pattern() const;
    CComPtr<IImageModelContainerHeader> Header() const;
    void InformPattern(_EObserverEvent reason, const void* data = nullptr, int size = 0);
    void SaveVariableTags(char modified);
    void UpdateOverlay();
    void SetModifiedExceptBitmapOnHeader();
    // The memory adaptation of the header for a model of that type in this package.
    void AdjustMemoryForModel(_EPixmapType type, short package);

    // The counters of a model type by the table of the operation.
    enum class CountTable { Add, AddTemporary, RemoveTemporary, ToPackageZero, FromPackageZero };
    void CountModel(unsigned type, CountTable table, int line);
    void RecountForSave(uint16_t& screens, uint16_t& masks, uint16_t& pictures) const;
    uint16_t CountNonTemporary(std::initializer_list<unsigned> types) const;

    void LoadNormal(CBinFileArchiver* archive);
    void LoadUndoRedo(CBinFileArchiver* archive, uint64_t bodyEnd);
    void LoadLegacy(CBinFileArchiver* archive);
    void SaveNormal(CBinFileArchiver* archive);
    void SaveExport(CBinFileArchiver* archive);
    void WriteEntry(CBinFileArchiver* archive, const _ModelProperties& p, bool undo) const;
    static _ModelProperties ReadEntry(CBinFileArchiver* archive);
    void RemoveTemporaryEntry(USHORT index, bool& removed);

    std::vector<ModelEntry> m_vModels;
    uint16_t m_usNrOfModels = 0;
    uint16_t m_usNrOfScreens = 0;
    uint16_t m_usNrOfMasks = 0;
    uint16_t m_usNrOfPictures = 0;
    COmbraBSTR m_bstrPictureName;
    uint32_t m_uiCacheWidthWanted = 64;
    uint32_t m_uiModelState = 1;
    uint32_t m_uiUndoRedoFlag = XXdoFlag_None;
    uint16_t m_usUndoRedoModels = 0;
    uint64_t m_ui64FirstBitmapOffset = 0;
    uint64_t m_ui64TagStart = 0;
    bool m_bDirectEnd = false;  // EndProcessingPackage's rewrite of the body
};
