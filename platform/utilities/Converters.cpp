/*
 * Carries a failure from one COM object to its caller. On the failing side OmbraExc2Error turns a
 * caught exception into a record in the object's error slot; on the calling side OmbraError2Exc
 * fetches that record through ITDError and throws it as a new heap exception. The record's text is
 * a BSTR with one owner at a time, so each step either copies it or hands it over.
 */
#include <cstring>
#include <new>

#include "Includes/OmbraException.h"
#include "Includes/OmbraItf.h"
#include "platform/com/AtlBase.h"

const char* StripSourcePath(const char* path)
{
    if (!path)
        return path;
    for (size_t i = std::strlen(path); i > 1; --i)
        if (path[i - 1] == '/' || path[i - 1] == '\\')
            return path + i;
    return path;
}

void OmbraFreeError(_TDComError** slot)
{
    if (!slot || !*slot)
        return;
    SysFreeString((*slot)->bstrLangIndependant);
    (*slot)->bstrLangIndependant = nullptr;
    ::operator delete(*slot);
    *slot = nullptr;
}

void OmbraExc2Error(_TDComError** slot, const COmbraException* exception)
{
    if (!slot || !exception)
        return;
    // A record still held belongs to an earlier failure: it goes first, so it cannot leak.
    OmbraFreeError(slot);
    void* memory = ::operator new(sizeof(_TDComError), std::nothrow);
    if (!memory)
        return;
    auto* record = new (memory) _TDComError(exception->GetErrorStruct());
    BSTR text = exception->GetLangIndepString();
    // The struct copy above shares the exception's BSTR, which the exception frees in its
    // destructor, so the record needs its own.
    record->bstrLangIndependant = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    *slot = record;
}

void OmbraError2Exc(IUnknown* callee)
{
    if (callee) {
        CComPtr<ITDError> error;
        if (SUCCEEDED(callee->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) && error) {
            _TDComError record{};
            if (SUCCEEDED(error->GetAllInfo(&record))) {
                auto* exception = new (std::nothrow) COmbraException(record);
                if (!exception) {
                    // No constructor ran to take the text over, so it is still owned here.
                    SysFreeString(record.bstrLangIndependant);
                    throw std::bad_alloc();
                }
                throw exception;
            }
        }
    }
    throw new COmbraException(OMBRA_E_FAILURE, StripSourcePath(__FILE__), __LINE__);
}
