/*
 * Scripts the module, manager and progress calls around one shared log. Make wires the log in, and
 * each slot method appends its number before it checks arguments, so rejected calls are logged
 * too. The log pointer is not tested, so it must be set before the first call.
 */
#include "testing/fwhost/FakeProgress.h"

#include <utility>

namespace {

template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

}  // namespace

HRESULT FakeModule::GetProgressOwnerID(int* u_pinOwnerID)
{
    log->push_back(19);
    if (!u_pinOwnerID)
        return E_POINTER;
    *u_pinOwnerID = ownerId;
    return S_OK;
}

CComPtr<FakeModuleMgr> FakeModuleMgr::Make(std::shared_ptr<FwSlotLog> log, int ownerId)
{
    CComPtr<FakeModuleMgr> manager = MakeObject<FakeModuleMgr>();
    CComPtr<FakeModule> module = MakeObject<FakeModule>();
    module->log = log;
    module->ownerId = ownerId;
    // Moved only after the module took its copy; moving first would leave the module with a null
    // log.
    manager->log = std::move(log);
    manager->module = static_cast<IOmbraModule*>(module.p);
    return manager;
}

HRESULT FakeModuleMgr::GetCurrentModule(IOmbraModule** u_ppIModule)
{
    log->push_back(13);
    return module.CopyTo(u_ppIModule);
}

HRESULT FakeModuleMgr::GetPlugInMgr(IPlugInMgr** u_ppIPlugInMgr)
{
    log->push_back(14);
    if (!u_ppIPlugInMgr)
        return E_POINTER;
    *u_ppIPlugInMgr = nullptr;
    if (FAILED(plugInMgrFetch))
        return plugInMgrFetch;
    return plugInMgr.CopyTo(u_ppIPlugInMgr);
}

CComPtr<FakeProgress> FakeProgress::Make(std::shared_ptr<FwSlotLog> log)
{
    CComPtr<FakeProgress> progress = MakeObject<FakeProgress>();
    progress->log = std::move(log);
    return progress;
}

HRESULT FakeProgress::StepProgress(int u_inOwnerID, int, int u_inPosition, BYTE* u_pbyCancel)
{
    log->push_back(4);
    steps.push_back({u_inOwnerID, u_inPosition});
    // The current step is already counted, so cancelAfter = 2 lets two steps pass and cancels from
    // the third, while 0 cancels at the first. The flag then stays set.
    if (cancelAfter >= 0 && steps.size() > static_cast<size_t>(cancelAfter))
        cancel = true;
    // The byte is written only for a cancel, so the caller must clear it beforehand.
    if (cancel && u_pbyCancel)
        *u_pbyCancel = 1;
    return S_OK;
}

HRESULT FakeProgress::EndProgress(int, int)
{
    log->push_back(6);
    return S_OK;
}

HRESULT FakeProgress::SetProgressRange(int, int, int, int)
{
    log->push_back(7);
    return S_OK;
}

HRESULT FakeProgress::BeginProgress(int u_inOwnerID, int, int, int, int, BSTR u_bstrText)
{
    log->push_back(11);
    beginOwner = u_inOwnerID;
    beginText = com::BstrToUtf8(u_bstrText);
    return S_OK;
}
