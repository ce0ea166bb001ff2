// WarnTexts: the framework's numbered warning texts in nine languages (German, English (United
// States), Spanish, French, Italian, Japanese, Portuguese (Brazil), Turkish, Chinese
// (Simplified)). The texts are this library's own string tables, one per language, registered
// with the class library when the library is loaded; the text manager shows them in its
// warning dialog. Safe from any thread: the language is the calling thread's.
#pragma once

#include "platform/mfc/String.h"

// The text of warning `id` in the language of the calling thread's locale (SetThreadLocale):
// that language's block, else a block of the same primary language, else the English one.
// An id that no block holds (0, negative, 27, 28, 36 and above) gives an empty string.
CString GetWarningString(int id);
