// Case folding of UTF-8 text for CString: ASCII and the Latin letters U+00C0..U+017F (every
// letter of code page 1252). Each mapping keeps the byte length; bytes that are not a valid
// sequence are left as they are.
#pragma once

#include <cstddef>

namespace mfc::detail {

void Utf8ToUpperInPlace(char* text, size_t length);
void Utf8ToLowerInPlace(char* text, size_t length);

}  // namespace mfc::detail
