// The process's Global Interface Table as the library's own code reaches it: the pointer that
// GetGIT and GetGITNoAddRef hand out (Git.cpp owns it), read in line on the service fetch path.
// Hidden from other modules, so that the library's calls bind directly.
#pragma once

#include <atomic>

#include "platform/com/Marshal.h"

namespace ombraglobals::detail {

// Null until the first use creates the table, and again after ReleaseGIT.
extern __attribute__((visibility("hidden"))) std::atomic<IGlobalInterfaceTable*> g_git;

// Creates the table on first use; throws COmbraException 11 when it cannot be had (also after
// ReleaseGIT).
__attribute__((visibility("hidden"))) IGlobalInterfaceTable* CreateGit();

// The table without a reference; throws as CreateGit.
inline IGlobalInterfaceTable* TheGit()
{
    if (IGlobalInterfaceTable* table = g_git.load(std::memory_order_acquire))
        return table;
    return CreateGit();
}

}  // namespace ombraglobals::detail
