/*
 * Wraps the string's bytes in a view for conversion.
 */
#include "platform/com/AllocSysString.h"

BSTR AllocSysString(const CString& text)
{
    // The explicit length keeps embedded nulls inside the view.
    return com::BstrFromUtf8(std::string_view(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength())));
}
