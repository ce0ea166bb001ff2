/*
 * Keeps at most one failure record per object: SetError replaces it, GetError reads its number and
 * leaves it held, and GetAllInfo copies it out and then drops it, so a second GetAllInfo gives
 * E_POINTER.
 */
#include "Includes/TDErrorImpl.h"

#include <cstring>

ITDErrorImpl::~ITDErrorImpl()
{
    OmbraFreeError(&m_pError);
}

HRESULT STDMETHODCALLTYPE ITDErrorImpl::GetError(int* u_pinErrNumber)
{
    if (!m_pError || !u_pinErrNumber)
        return E_POINTER;
    *u_pinErrNumber = m_pError->inErrNumber;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ITDErrorImpl::GetAllInfo(_TDComError* u_pComError)
{
    if (!m_pError || !u_pComError)
        return E_POINTER;
    const _TDComError& held = *m_pError;
    u_pComError->inErrNumber = held.inErrNumber;
    u_pComError->inFileExceptionCause = held.inFileExceptionCause;
    u_pComError->inModuleNumber = held.inModuleNumber;
    // The caller gets its own copy of the text, because the held one goes with the record below; a
    // pointer already in the field is overwritten, not freed.
    u_pComError->bstrLangIndependant = held.bstrLangIndependant ? SysAllocString(held.bstrLangIndependant) : nullptr;
    std::memcpy(u_pComError->ainAdditionalInfo, held.ainAdditionalInfo, sizeof(held.ainAdditionalInfo));
    u_pComError->inSourceLineNumber = held.inSourceLineNumber;
    // Copy up to the NUL, pad with NULs, and end the field at its last byte whatever it held.
    std::strncpy(u_pComError->szSourceFileName, held.szSourceFileName, sizeof(held.szSourceFileName));
    u_pComError->szSourceFileName[sizeof(held.szSourceFileName) - 1] = '\0';
    OmbraFreeError(&m_pError);
    return S_OK;
}

void ITDErrorImpl::SetError(int error, int line, const char* file) noexcept
{
    // Dropped before the allocation, so that running out of memory leaves no record instead of an
    // earlier failure's.
    OmbraFreeError(&m_pError);
    void* memory = ::operator new(sizeof(_TDComError), std::nothrow);
    if (!memory)
        return;
    // The braces zero the record, which also ends a file name cut off by the copy below.
    auto* record = new (memory) _TDComError{};
    record->inErrNumber = error;
    record->inSourceLineNumber = line;
    if (file)
        std::strncpy(record->szSourceFileName, file, sizeof(record->szSourceFileName) - 1);
    m_pError = record;
}
