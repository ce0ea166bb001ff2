// Text values of the registry as the class registrations use them (REG_SZ, UTF-8). Private to
// PlatformCom.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/WinTypes.h"

namespace com::detail {

// The text value `valueName` (null: the default value) of key `path` under `root`; nullopt when
// the key or value is missing or not a text.
std::optional<std::string> ReadRegistryText(HKEY root, const std::string& path, const char* valueName);
// The same for a key the caller has open (with KEY_QUERY_VALUE), so that several values of one
// key cost one open. Most texts fit a buffer on the stack: one query each.
std::optional<std::string> ReadKeyText(HKEY key, const char* valueName);
// Creates the key as needed and stores the text; the registry's error number on failure.
LONG WriteRegistryText(HKEY root, const std::string& path, const char* valueName, const std::string& text);
// Deletes the key and everything below it; a missing key is no error.
LONG DeleteRegistryTree(HKEY root, const std::string& path);
// True when the key exists and has no subkeys.
bool RegistryKeyIsEmpty(HKEY root, const std::string& path);

}  // namespace com::detail
