// The error side of every framework coclass: ITDErrorImpl, which holds the record of the
// object's latest failure and hands it out through ITDError, and OmbraMethodBody, the one
// wrapper by which a COM method turns every exception into that record and E_FAIL.
//
//     STDMETHODIMP CRawData::SetResX(double u_dbResX)
//     {
//         return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
//             ThrowIfFailed(m_pPattern->..., m_pPattern);   // any COmbraException is recorded
//             m_resX = u_dbResX;
//         });
//     }
//
// The record belongs to the object and is used from the object's apartment only (no lock).
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "Includes/OmbraException.h"
#include "Includes/OmbraItf.h"
#include "platform/mfc/Exception.h"

// The ITDError face. The IUnknown methods are the coclass's; virtual slots: QueryInterface,
// AddRef, Release, GetError, GetAllInfo, destructor.
class ITDErrorImpl : public ITDError {
public:
    ITDErrorImpl() noexcept = default;
    ITDErrorImpl(const ITDErrorImpl&) = delete;
    ITDErrorImpl& operator=(const ITDErrorImpl&) = delete;

    HRESULT STDMETHODCALLTYPE GetError(int* u_pinErrNumber) override;
    HRESULT STDMETHODCALLTYPE GetAllInfo(_TDComError* u_pComError) override;
    // Frees a held record.
    virtual ~ITDErrorImpl();

    // Replaces the held record by one with the error number, cause 0, module 0, no text, the
    // additional values 0, the line and the first 24 characters of `file`. When memory is out
    // the object holds no record.
    void SetError(int error, int line, const char* file) noexcept;

    // The error slot: null while no record is held; the record and its text are freed as
    // OmbraFreeError does.
    _TDComError* m_pError = nullptr;
};

// Which exceptions a method body catches on its own. Every body catches COmbraException*
// (into the record) and everything else (code 3); OmbraCatch::All also records the class
// library's memory exception and std::bad_alloc as code 1.
enum class OmbraCatch { All, NoMemory };

// Runs `body` (returning void, giving S_OK, or an HRESULT) and returns its result; an
// exception becomes the object's record and E_FAIL. `file` and `line` are the method's own
// (__FILE__, __LINE__); the record keeps the file-name part of the path.
template <OmbraCatch kCatch = OmbraCatch::All, class Body>
HRESULT OmbraMethodBody(ITDErrorImpl* errors, const char* file, int line, Body&& body) noexcept
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (COmbraException* e) {
        OmbraExc2Error(&errors->m_pError, e);
        e->Delete();
    } catch (CMemoryException* e) {
        errors->SetError(kCatch == OmbraCatch::All ? OMBRA_E_OUTOFMEMORY : OMBRA_E_EXCEPTION, line,
                         StripSourcePath(file));
        e->Delete();
    } catch (const std::bad_alloc&) {
        errors->SetError(kCatch == OmbraCatch::All ? OMBRA_E_OUTOFMEMORY : OMBRA_E_EXCEPTION, line,
                         StripSourcePath(file));
    } catch (CException* e) {
        // Another class-library exception is an unexpected one too; it is freed, not leaked.
        errors->SetError(OMBRA_E_EXCEPTION, line, StripSourcePath(file));
        e->Delete();
    } catch (...) {
        errors->SetError(OMBRA_E_EXCEPTION, line, StripSourcePath(file));
    }
    return E_FAIL;
}
