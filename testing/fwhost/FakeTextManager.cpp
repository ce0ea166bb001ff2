/*
 * Logs the thread of each interface call, plus warnings and questions, for a test to read
 * afterwards. A recorded question has no influence on GetResult, which hands back whatever
 * `result` holds at that moment.
 */
#include "testing/fwhost/FakeTextManager.h"

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "platform/win32/Thread.h"

CComPtr<FakeTextManager> FakeTextManager::Make()
{
    CComObject<FakeTextManager>* made = nullptr;
    CComObject<FakeTextManager>::CreateInstance(&made);
    // CreateInstance leaves the reference count at zero, so this CComPtr takes the first reference
    // and owns the object.
    return CComPtr<FakeTextManager>(made);
}

HRESULT FakeTextManager::GetResult(int* Result)
{
    threads.push_back(GetCurrentThreadId());
    if (!Result)
        return E_POINTER;
    *Result = result;
    return S_OK;
}

HRESULT FakeTextManager::GetString(int TxtNr, BSTR* String)
{
    threads.push_back(GetCurrentThreadId());
    if (!String)
        return E_POINTER;
    const char* text = TxtNr == 14   ? "Ground"
                       : TxtNr == 56 ? "Colorway"
                       : TxtNr == 58 ? "Picture"
                       : TxtNr == 62 ? "Standard"
                                     : "";
    // An entry in `texts` wins over the built-in text: with {14, "Base"} in it, 14 gives "Base"
    // and 56 still gives "Colorway".
    const auto given = texts.find(TxtNr);
    *String = com::BstrFromUtf8(given != texts.end() ? given->second : std::string(text));
    return S_OK;
}

HRESULT FakeTextManager::SetWarningDialog(int WarningNumber)
{
    threads.push_back(GetCurrentThreadId());
    warnings.push_back({WarningNumber, std::string(static_cast<const char*>(GetWarningString(WarningNumber)))});
    return S_OK;
}

HRESULT FakeTextManager::SetQuestionDialog(int QuestionNumber, UINT ButtonMode)
{
    threads.push_back(GetCurrentThreadId());
    questions.push_back({QuestionNumber, ButtonMode});
    return S_OK;
}
