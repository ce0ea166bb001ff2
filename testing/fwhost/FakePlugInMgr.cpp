/*
 * Looks commands up in a scripted map without inserting, so asking about an unlisted id leaves the
 * script unchanged.
 */
#include "testing/fwhost/FakePlugInMgr.h"

CComPtr<FakePlugInMgr> FakePlugInMgr::Make()
{
    CComObject<FakePlugInMgr>* made = nullptr;
    CComObject<FakePlugInMgr>::CreateInstance(&made);
    return CComPtr<FakePlugInMgr>(made);
}

HRESULT FakePlugInMgr::DiscardCmd(UINT u_uiCmdID)
{
    asked.push_back(u_uiCmdID);
    auto answer = answers.find(u_uiCmdID);
    return answer == answers.end() ? S_OK : answer->second;
}
