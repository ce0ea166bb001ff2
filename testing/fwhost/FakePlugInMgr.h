// The host's plug-in manager for tests: DiscardCmd answers from a script, one HRESULT per command
// id (S_OK for an id the script does not name), and records every id it is asked about, in
// order. A FakeModuleMgr hands it out (its plugInMgr). A live test object; used by one thread.
#pragma once

#include <map>
#include <vector>

#include "FwHostFakes.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/com/AtlCom.h"

class FakePlugInMgr : public CComObjectRootEx<CComSingleThreadModel>, public IPlugInMgrNotImpl {
public:
    BEGIN_COM_MAP(FakePlugInMgr)
    COM_INTERFACE_ENTRY(IPlugInMgr)
    END_COM_MAP()

    static CComPtr<FakePlugInMgr> Make();

    HRESULT STDMETHODCALLTYPE DiscardCmd(UINT u_uiCmdID) override;

    std::map<UINT, HRESULT> answers;  // the answer per command id
    std::vector<UINT> asked;          // every id asked about, in order
    virtual ~FakePlugInMgr() = default;

private:
    FwLiveObject live_;
};
