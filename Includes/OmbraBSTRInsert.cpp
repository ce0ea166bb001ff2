// COmbraBSTR's one-character insertion.
#include <cstring>

#include "Defines/AtlExt.h"

// Builds a string one character longer, copies the old text around the gap and swaps it in; a
// throw leaves the old text in place.
void COmbraBSTR::Insert(int position, OLECHAR character)
{
    const UINT length = Length();
    if (position < 0 || static_cast<UINT>(position) > length)
        ombra::detail::ThrowAtlExt(OMBRA_E_INDEX, __LINE__);
    BSTR longer = SysAllocStringLen(nullptr, length + 1);
    if (!longer) {
        if (length != 0)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
        return;
    }
    const auto at = static_cast<size_t>(position);
    if (m_str) {
        std::memcpy(longer, m_str, at * sizeof(OLECHAR));
        // Inserting into "abc" at 1 moves "bc" to index 2; at the end, zero bytes are copied.
        std::memcpy(longer + at + 1, m_str + at, (length - at) * sizeof(OLECHAR));
    }
    longer[at] = character;
    // Freed only after both copies have read it.
    SysFreeString(m_str);
    m_str = longer;
}
