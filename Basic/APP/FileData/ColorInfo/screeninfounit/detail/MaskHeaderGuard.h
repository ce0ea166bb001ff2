// The method-body rules of the mask info header: the catch convention of its methods and the
// check that a mask number names a mask the header holds. Only the header's sources include it.
#pragma once

#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"
#include "Includes/OmbraException.h"

namespace maskinfo_detail {

inline constexpr const char* kHeaderSource = "MaskInfoHeader";

[[noreturn]] inline void Raise(int error, int line)
{
    throw new COmbraException(error, kHeaderSource, line);
}

}  // namespace maskinfo_detail

template <class Body>
HRESULT CMaskInfoHeader::Guarded(int line, Body&& body) noexcept
{
    return OmbraMethodBody(this, maskinfo_detail::kHeaderSource, line, body);
}

template <class Body>
HRESULT CMaskInfoHeader::OnMask(USHORT nr, int line, Body&& body) noexcept
{
    // A number not below the count names an empty or stale slot; it is refused before the body
    // runs.
    if (nr >= m_usNrOfMasks || !m_masks[nr]) {
        SetError(MASKINFO_E_NOMASK, line, maskinfo_detail::kHeaderSource);
        return E_FAIL;
    }
    CMaskInfo& mask = *m_masks[nr];
    return Guarded(line, [&] { return body(mask); });
}
