/*
 * Builds a printer around a path and returns that path as a null-terminated string the caller must
 * free, or a recorded error.
 */
#include "testing/fwhost/FakePrinter.h"

#include <cstring>

#include "platform/com/TaskMem.h"

CComPtr<FakePrinter> FakePrinter::Make(const std::u16string& path)
{
    CComObject<FakePrinter>* made = nullptr;
    CComObject<FakePrinter>::CreateInstance(&made);
    CComPtr<FakePrinter> printer(made);
    printer->path = path;
    return printer;
}

HRESULT FakePrinter::GetICMProfilePath(char16_t** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (error) {
        SetError(error, __LINE__, "FakePrinter.cpp");
        return E_FAIL;
    }
    // The extra element holds the terminator: a path of 3 characters takes 4 * 2 = 8 bytes.
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((path.size() + 1) * sizeof(char16_t)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    *out = copy;
    return S_OK;
}
