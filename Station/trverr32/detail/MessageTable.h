// The message table of trverr32: one English text per message number (the string id of the
// message). Numbers without an entry have no text. The table is constant data; safe from any
// thread.
#pragma once

#include <cstddef>

#include "platform/win32/WinTypes.h"

namespace trverr32 {

struct MessageEntry {
    UINT number;
    const char* text;
};

// The text of a message number, or null when the number has none.
const char* FindMessageText(UINT number);

// The whole table, sorted by number (for iteration).
const MessageEntry* MessageTableBegin();
const MessageEntry* MessageTableEnd();

}  // namespace trverr32
