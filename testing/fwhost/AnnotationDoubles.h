// Doubles of the outside classes that the design annotations create by CLSID:
//   FakeEmbeddedObject        an embedded object with a record: body = its CLSID, uint32 n, n
//                             payload bytes, uint64 next offset; a settable
//                             UseNonThreadSafeArchiver answer; it keeps the pattern it is given;
//   FakeEmbeddedObjectNoTag   the same object without ITagObject (it has no record);
//   FakeVectorObj             a vector object with a settable render mode and the same record
//                             form (its mode after the payload); CloneForList makes an equal
//                             object and records the flag; it keeps the pattern it was given;
//   FakeOverviewRenderer      records SetSource and Render, paints kPaint over the w x h
//                             picture (clipped to the buffer), and fails on demand.
// Every Destroy and FinalDestroy of an item goes into AnnotationLog() as "Destroy <payload>" and
// "FinalDestroy <payload>". AnnotationClass registers a class object for a test CLSID with
// CoRegisterClassObject and, with a category, the class's category; Revoke undoes both. All
// count as live test objects; apartment-threaded, used on the test's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/ImageModelItf.h"
#include "testing/fwhost/FakeImageModel.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "Includes/VectorObjListItf.h"
#include "testing/fwhost/LiveObjects.h"
#include "AnnotationFakes.h"
#include "platform/com/AtlCom.h"
#include "platform/overviewrenderer/OverviewRendererItf.h"

DEFINE_GUID_TEXT(CLSID_FakeEmbeddedObject, "7A3E0C11-5B1D-4E0A-9F52-1C0D7E6A0001");
DEFINE_GUID_TEXT(CLSID_FakeEmbeddedObjectNoTag, "7A3E0C11-5B1D-4E0A-9F52-1C0D7E6A0002");
DEFINE_GUID_TEXT(CLSID_FakeVectorObj, "7A3E0C11-5B1D-4E0A-9F52-1C0D7E6A0003");

// Every item teardown, in order.
std::vector<std::string>& AnnotationLog();

// What the embedded and vector doubles share: the payload, the next offset, the pattern, the
// observer id and the teardown log.
class FakeAnnotationItem {
public:
    std::vector<uint8_t> payload;
    ULONGLONG next = 0;
    CComPtr<IPattern> pattern;
    ULONG observerId = 0;

    std::string Name() const { return std::string(payload.begin(), payload.end()); }

protected:
    FakeAnnotationItem();
    // The record body: CLSID, n, payload, next, and `extra` int32 values (the vector's mode).
    void SaveBody(CBinFileArchiver* archive, REFCLSID clsid, const std::vector<int32_t>& extra);
    // Reads a body written by SaveBody; a payload longer than `room` raises 0x1044.
    std::vector<int32_t> LoadBody(CBinFileArchiver* archive, uint64_t room, size_t extra);
    uint64_t BodyBytes(size_t extra) const { return 16 + 4 + payload.size() + 8 + 4 * extra; }
};

class FakeEmbeddedObjectNoTag : public CComObjectRootEx<CComSingleThreadModel>,
                                public ILyrEmbeddedObjectNotImpl,
                                public IObserverSink,
                                public IFinalDestroy,
                                public FakeAnnotationItem {
public:
    BEGIN_COM_MAP(FakeEmbeddedObjectNoTag)
    COM_INTERFACE_ENTRY(ILyrEmbeddedObject)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static CComPtr<FakeEmbeddedObjectNoTag> Make(const std::string& name);

    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetCLSID(CLSID* u_pClsid) override;
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) override;
    HRESULT STDMETHODCALLTYPE SetOffsetToNext(ULONGLONG u_ui64Offset) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToNext(ULONGLONG* u_pui64Offset) override;
    HRESULT STDMETHODCALLTYPE UseNonThreadSafeArchiver(char* u_pboNonThreadSafe) override;
    HRESULT STDMETHODCALLTYPE FinalDestroy() override;
    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    char nonThreadSafe = 0;
    CLSID clsid = CLSID_FakeEmbeddedObjectNoTag;
    virtual ~FakeEmbeddedObjectNoTag() = default;

private:
    FwLiveObject live_;
};

class FakeEmbeddedObject : public FakeEmbeddedObjectNoTag,
                           public CTagFileObject,
                           public ITDErrorImpl,
                           public ITagObjectImpl<FakeEmbeddedObject> {
public:
    BEGIN_COM_MAP(FakeEmbeddedObject)
    COM_INTERFACE_ENTRY(ILyrEmbeddedObject)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4000 | 2000;

    FakeEmbeddedObject();
    static CComPtr<FakeEmbeddedObject> Make(const std::string& name);

    void SaveAsTagObj(CBinFileArchiver* archive) override { SaveBody(archive, clsid, {}); }
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;
    int loads = 0;            // LoadTagObj calls
    int nonThreadSafeUses = 0;  // saves and loads through the _NonThreadSafe methods
    HRESULT STDMETHODCALLTYPE SaveTagObj_COM_NonThreadSafe(void* archiver) override;
    HRESULT STDMETHODCALLTYPE LoadTagObj_COM_NonThreadSafe(void* archiver) override;
    virtual ~FakeEmbeddedObject() = default;
};

class FakeVectorObj : public CComObjectRootEx<CComSingleThreadModel>,
                      public IVectorObjNotImpl,
                      public IObserverSink,
                      public IFinalDestroy,
                      public CTagFileObject,
                      public ITDErrorImpl,
                      public ITagObjectImpl<FakeVectorObj>,
                      public FakeAnnotationItem {
public:
    BEGIN_COM_MAP(FakeVectorObj)
    COM_INTERFACE_ENTRY(IVectorObj)
    COM_INTERFACE_ENTRY(IPlugIn)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4000 | 2001;

    FakeVectorObj();
    static CComPtr<FakeVectorObj> Make(const std::string& name, _EObjRenderMode mode);

    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE SetOffsetToNext(ULONGLONG u_ui64Offset) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToNext(ULONGLONG* u_pui64Offset) override;
    HRESULT STDMETHODCALLTYPE GetObjRenderMode(_EObjRenderMode* u_peMode) override;
    // A new FakeVectorObj of the same name and mode; the flag goes into `cloneFlags`.
    HRESULT STDMETHODCALLTYPE CloneForList(char u_boForcePatternSTA, IVectorObj** u_ppIClone) override;
    HRESULT STDMETHODCALLTYPE SetVectorObjDataForCloneForList(IUnknown*, IPattern* u_pIPattern, IUnknown*, IUnknown*,
                                                              void*) override;
    HRESULT STDMETHODCALLTYPE FinalDestroy() override;
    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    void SaveAsTagObj(CBinFileArchiver* archive) override { SaveBody(archive, CLSID_FakeVectorObj, {mode}); }
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    _EObjRenderMode mode = ObjRenderMode_Vector;
    std::vector<char> cloneFlags;
    virtual ~FakeVectorObj() = default;

private:
    FwLiveObject live_;
};

class FakeOverviewRenderer : public CComObjectRootEx<CComSingleThreadModel>,
                             public IOverviewRendererNotImpl,
                             public ITDErrorImpl {
public:
    struct RenderCall {
        int a, b, c;
        unsigned int* buffer;
        unsigned int bufferWidth, bufferHeight, w, h;
        double scaleX, scaleY;
        uint32_t firstPixelBefore;  // the buffer's pixel 0 as Render found it
    };

    BEGIN_COM_MAP(FakeOverviewRenderer)
    COM_INTERFACE_ENTRY(IOverviewRenderer)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr uint32_t kPaint = 0x00123456;

    HRESULT STDMETHODCALLTYPE Render(int a, int b, unsigned int* buffer, int c, unsigned int bufferWidth,
                                     unsigned int bufferHeight, unsigned int w, unsigned int h, double scaleX,
                                     double scaleY) override;
    HRESULT STDMETHODCALLTYPE SetSource(IPattern* u_pIPattern, USHORT u_usColorway, USHORT u_usCount,
                                        _ModelPosition* u_pPositions) override;

    IPattern* sourcePattern = nullptr;  // not held
    USHORT sourceColorway = 0;
    std::vector<_ModelPosition> sourcePositions;
    std::vector<std::string> calls;  // "SetSource", "Render", in order
    std::vector<RenderCall> renders;
    int failWith = 0;  // non-zero: Render fails with E_FAIL and this record
    virtual ~FakeOverviewRenderer() = default;

private:
    FwLiveObject live_;
};

// A class object that makes new objects of T (or hands out one fixed renderer) under a CLSID.
class AnnotationClass : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(AnnotationClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    // FakeEmbeddedObject, FakeEmbeddedObjectNoTag or FakeVectorObj by the CLSID; with a
    // category also registered for it. Null when the registration fails.
    static CComPtr<AnnotationClass> Register(REFCLSID clsid, const GUID* category);
    // Every creation hands out `renderer`.
    static CComPtr<AnnotationClass> RegisterRenderer(FakeOverviewRenderer* renderer);
    HRESULT Revoke();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    int made = 0;
    virtual ~AnnotationClass() = default;

private:
    CLSID clsid_{};
    GUID category_{};
    bool hasCategory_ = false;
    CComPtr<IUnknown> fixed_;
    DWORD cookie_ = 0;
};

// A model that the renderer reads: the lines of a FakeImageModel (8 bits), its pixmap type
// `pixmapType`, and a log of every ReadLines ("read x") and DiscardLines ("discard x").
class FakeRenderedModel : public CComObjectRootEx<CComSingleThreadModel>, public IImageModelNotImpl {
public:
    BEGIN_COM_MAP(FakeRenderedModel)
    COM_INTERFACE_ENTRY(IImageModel)
    END_COM_MAP()

    static CComPtr<FakeRenderedModel> Make(CComPtr<FakeImageModel> lines, _EPixmapType type);

    HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE DiscardLines(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) override;

    CComPtr<FakeImageModel> lines;
    _EPixmapType pixmapType = PixmapType_L08Expanded;
    std::vector<std::string> log;
    virtual ~FakeRenderedModel() = default;

private:
    FwLiveObject live_;
};
