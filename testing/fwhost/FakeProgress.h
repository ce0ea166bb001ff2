// The host's module manager and progress display for tests. FakeModuleMgr hands out one
// FakeModule whose progress owner id is fixed; FakeProgress answers the display calls and can be
// told to report a cancel. All three write the slot number of every call they get into one shared
// list, so a test sees the order (13 and 19 for the module manager and module, 14 for the
// plug-in manager it hands out, FakePlugInMgr.h; 4, 6, 7 and 11 for the display). Their other slots answer E_NOTIMPL. Used by one thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FwHostFakes.h"
#include "platform/com/AtlCom.h"

// The slots called, in order, shared by the three fakes.
using FwSlotLog = std::vector<int>;

class FakeModule : public CComObjectRootEx<CComSingleThreadModel>, public IOmbraModuleNotImpl {
public:
    BEGIN_COM_MAP(FakeModule)
    COM_INTERFACE_ENTRY(IOmbraModule)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetProgressOwnerID(int* u_pinOwnerID) override;

    std::shared_ptr<FwSlotLog> log;
    int ownerId = 0;
    virtual ~FakeModule() = default;
};

class FakeModuleMgr : public CComObjectRootEx<CComSingleThreadModel>, public IModuleMgrNotImpl {
public:
    BEGIN_COM_MAP(FakeModuleMgr)
    COM_INTERFACE_ENTRY(IModuleMgr)
    END_COM_MAP()

    // A manager whose module gives `ownerId`, writing into `log`.
    static CComPtr<FakeModuleMgr> Make(std::shared_ptr<FwSlotLog> log, int ownerId);

    HRESULT STDMETHODCALLTYPE GetCurrentModule(IOmbraModule** u_ppIModule) override;
    // Hands out plugInMgr (null for none), or fails with plugInMgrFetch when that is a failure.
    HRESULT STDMETHODCALLTYPE GetPlugInMgr(IPlugInMgr** u_ppIPlugInMgr) override;

    std::shared_ptr<FwSlotLog> log;
    CComPtr<IOmbraModule> module;
    CComPtr<IPlugInMgr> plugInMgr;
    HRESULT plugInMgrFetch = S_OK;
    virtual ~FakeModuleMgr() = default;
};

class FakeProgress : public CComObjectRootEx<CComSingleThreadModel>, public IProgressNotImpl {
public:
    struct Step {
        int owner;
        int position;
    };

    BEGIN_COM_MAP(FakeProgress)
    COM_INTERFACE_ENTRY(IProgress)
    END_COM_MAP()

    static CComPtr<FakeProgress> Make(std::shared_ptr<FwSlotLog> log);

    HRESULT STDMETHODCALLTYPE StepProgress(int u_inOwnerID, int u_inPart, int u_inPosition, BYTE* u_pbyCancel) override;
    HRESULT STDMETHODCALLTYPE EndProgress(int u_inOwnerID, int u_inPart) override;
    HRESULT STDMETHODCALLTYPE SetProgressRange(int u_inOwnerID, int u_inPart, int u_inLow, int u_inHigh) override;
    HRESULT STDMETHODCALLTYPE BeginProgress(int u_inOwnerID, int u_inParts, int u_inFirst, int u_inFlags,
                                            int u_inCancelable, BSTR u_bstrText) override;

    std::shared_ptr<FwSlotLog> log;
    // When set, every step from now on reports the user's cancel.
    bool cancel = false;
    // When not negative, the steps after this many report the cancel too.
    int cancelAfter = -1;
    std::vector<Step> steps;
    int beginOwner = 0;
    std::string beginText;
    virtual ~FakeProgress() = default;
};
