/*
 * The header's setters and getters all end in Set and Get, which log the call, then ask Fails, and
 * only then touch `texts`, so a failed call is logged but changes no text.
 */
#include "testing/import/FakeComments.h"

#include "platform/com/BStr.h"

CComPtr<FakeComments> FakeComments::Make()
{
    CComObject<FakeComments>* made = nullptr;
    CComObject<FakeComments>::CreateInstance(&made);
    return CComPtr<FakeComments>(made);
}

bool FakeComments::Fails(const std::string& method)
{
    if (method != failing)
        return false;
    SetError(failWith, __LINE__, "FakeComments");
    return true;
}

HRESULT FakeComments::Set(const std::string& name, BSTR text)
{
    const std::string value = com::BstrToUtf8(text);
    calls.push_back("Set" + name + "(" + value + ")");
    if (Fails("Set" + name))
        return E_FAIL;
    texts[name] = value;
    return S_OK;
}

// A text that was never set reads as empty, and reading it adds an empty entry to `texts`.
HRESULT FakeComments::Get(const std::string& name, BSTR* text)
{
    calls.push_back("Get" + name + "()");
    if (!text)
        return E_POINTER;
    if (Fails("Get" + name))
        return E_FAIL;
    *text = com::BstrFromUtf8(texts[name]);
    return S_OK;
}
