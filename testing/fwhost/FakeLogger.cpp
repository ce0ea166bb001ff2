/*
 * Stores log messages in order of arrival, converting both strings to UTF-8 at once, so that tests
 * can compare plain strings.
 */
#include "testing/fwhost/FakeLogger.h"

#include <algorithm>

CComPtr<FakeLogger> FakeLogger::Make()
{
    CComObject<FakeLogger>* made = nullptr;
    CComObject<FakeLogger>::CreateInstance(&made);
    return CComPtr<FakeLogger>(made);
}

HRESULT FakeLogger::LogMsg(int u_inLevel, BSTR u_bstrFile, int u_inLine, BSTR u_bstrText)
{
    lines_.push_back({u_inLevel, com::BstrToUtf8(u_bstrFile), u_inLine, com::BstrToUtf8(u_bstrText)});
    return S_OK;
}

int FakeLogger::CountOf(const std::string& text) const
{
    // Compares whole texts, case included; a message that merely contains the text is not counted.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; }));
}
