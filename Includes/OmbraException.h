// COmbraException, the exception of all framework code, and the three HRESULT checks that turn
// a failed call back into one.
//
// Inside a component an error travels as a COmbraException created with new and thrown as a
// pointer; the catcher that handles it frees it with Delete(), one that does not rethrows the
// same pointer. The exception carries one _TDComError record (number, file-exception cause,
// module, language-independent text, five additional values, source line and file) and a
// critical flag. Its constructors and setters live in the Utilities library (one per process);
// the read accessors are inline here.
//
// ThrowIfFailed, ThrowIfFailedChecked and ThrowIfFailedNoItf return at once for a success code
// and throw for a failure: E_FAIL becomes the callee's own record (OmbraError2Exc), every other
// listed HRESULT its framework code, an unlisted failure 12, 11 or 13. An exception object
// belongs to one thread at a time; the checks are safe from any thread.
#pragma once

#include "Defines/TypeLibRecords.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/mfc/Exception.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/utilities/Utilities.h"
#include "platform/utilities/UtilitiesApi.h"

class UTILITIES_API COmbraException : public CException {
    DECLARE_DYNAMIC(COmbraException)
public:
    // A record with the error number, cause 0, module 0, no text, additional values 0, and the
    // source position (at most 24 characters of `file` are kept).
    COmbraException(int error, const char* file, int line);
    // The same with the cause of the file exception that led to the error.
    COmbraException(int error, int cause, const char* file, int line);
    // Takes over a whole record, its text included (the record's text is left null).
    explicit COmbraException(_TDComError& record);
    ~COmbraException() override;

    // Stores the 8-bit (UTF-8) text as the record's BSTR; invalid sequences become U+FFFD, null
    // clears the text. When memory is out the text stays null.
    void SetLangIndepString(const char* text);
    // Stores the value in the first additional-value slot that holds 0; when none is free the
    // value is dropped.
    void AddInformation(int value);
    void SetError(int error) { m_error.inErrNumber = error; }

    bool IsCritical() const { return m_bCritical; }
    int GetError() const { return m_error.inErrNumber; }
    int GetModule() const { return m_error.inModuleNumber; }
    // The held BSTR itself (not a copy); null when there is no text.
    BSTR GetLangIndepString() const { return m_error.bstrLangIndependant; }
    const int* GetAdditionalInfo() const { return m_error.ainAdditionalInfo; }
    const _TDComError& GetErrorStruct() const { return m_error; }
    int GetSourceLineNumber() const { return m_error.inSourceLineNumber; }
    const char* GetSourceFileName() const { return m_error.szSourceFileName; }
    int GetFileExceptionCause() const { return m_error.inFileExceptionCause; }

private:
    _TDComError m_error;
    bool m_bCritical;
};

namespace ombra::detail {

// The framework code of a failed HRESULT; `unlisted` for one the table does not list (E_FAIL
// included: each check handles it before).
constexpr int ErrorOfHResult(HRESULT hr, int unlisted)
{
    switch (static_cast<uint32_t>(hr)) {
    case 0x80004001u: return OMBRA_E_NOTIMPL;      // E_NOTIMPL
    case 0x80004002u: return OMBRA_E_NOINTERFACE;  // E_NOINTERFACE
    case 0x80004003u: return OMBRA_E_NULLPOINTER;  // E_POINTER
    case 0x80004004u: return OMBRA_E_ABORT;        // E_ABORT
    case 0x8000FFFFu: return OMBRA_E_UNEXPECTED;   // E_UNEXPECTED
    case 0x80010106u: return OMBRA_E_CHANGEDMODE;  // RPC_E_CHANGED_MODE
    case 0x8001010Eu: return OMBRA_E_WRONGTHREAD;  // RPC_E_WRONG_THREAD
    case 0x80040154u: return OMBRA_E_CLASSNOTREG;  // REGDB_E_CLASSNOTREG
    case 0x80040155u: return OMBRA_E_IIDNOTREG;    // REGDB_E_IIDNOTREG
    case 0x80070005u: return OMBRA_E_ACCESSDENIED; // E_ACCESSDENIED
    case 0x80070006u: return OMBRA_E_HANDLE;       // E_HANDLE
    case 0x8007000Eu: return OMBRA_E_OUTOFMEMORY;  // E_OUTOFMEMORY
    case 0x80070057u: return OMBRA_E_INVALIDVALUE; // E_INVALIDARG
    default: return unlisted;
    }
}

// Throws the mapped code with this header as the source file. Out of line of the checks, so that
// their success path stays a compare and a branch.
[[noreturn, gnu::cold, gnu::noinline]] inline void ThrowMappedHResult(HRESULT hr, int unlisted, int line)
{
    throw new COmbraException(ErrorOfHResult(hr, unlisted), StripSourcePath(__FILE__), line);
}

}  // namespace ombra::detail

// Checks the result of a call into `callee`: E_FAIL rethrows the callee's own record.
inline void ThrowIfFailed(HRESULT hr, IUnknown* callee)
{
    if (hr >= 0)
        return;
    if (hr == E_FAIL)
        OmbraError2Exc(callee);
    ombra::detail::ThrowMappedHResult(hr, OMBRA_E_FAILURE, __LINE__);
}

// The check for calls around creation, where `callee` may still be null: E_FAIL with a null
// callee and every unlisted failure give 11.
inline void ThrowIfFailedChecked(HRESULT hr, IUnknown* callee)
{
    if (hr >= 0)
        return;
    if (hr == E_FAIL && callee)
        OmbraError2Exc(callee);
    ombra::detail::ThrowMappedHResult(hr, OMBRA_E_CHECKEDFAILURE, __LINE__);
}

// The check where no object is involved: E_FAIL and every unlisted failure give 13.
inline void ThrowIfFailedNoItf(HRESULT hr)
{
    if (hr >= 0)
        return;
    ombra::detail::ThrowMappedHResult(hr, OMBRA_E_UNEXPECTED, __LINE__);
}
