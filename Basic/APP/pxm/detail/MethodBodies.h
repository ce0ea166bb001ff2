// The two method bodies of the module's classes beside the kit's OmbraMethodBody: one that
// records every exception under the method's own error number, and one that keeps a framework
// exception's own record and gives every other exception the method's number. Both return S_OK
// or the body's HRESULT, and E_FAIL after an exception.
#pragma once

#include <type_traits>

#include "Includes/OmbraException.h"
#include "Includes/TDErrorImpl.h"

namespace pxm::detail {

template <class Body>
HRESULT Invoke(Body& body)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
        return S_OK;
    } else {
        return body();
    }
}

// Every exception becomes record `error` at `file`:`line`.
template <class Body>
HRESULT RecordAs(ITDErrorImpl* errors, int error, const char* file, int line, Body&& body) noexcept
{
    try {
        return Invoke(body);
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    errors->SetError(error, line, StripSourcePath(file));
    return E_FAIL;
}

// A framework exception keeps its record; any other becomes record `error`.
template <class Body>
HRESULT RecordOthersAs(ITDErrorImpl* errors, int error, const char* file, int line, Body&& body) noexcept
{
    try {
        return Invoke(body);
    } catch (COmbraException* e) {
        OmbraExc2Error(&errors->m_pError, e);
        e->Delete();
        return E_FAIL;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    errors->SetError(error, line, StripSourcePath(file));
    return E_FAIL;
}

}  // namespace pxm::detail
