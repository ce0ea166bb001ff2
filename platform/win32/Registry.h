// The registry: the Windows registry calls with their documented semantics, over one SQLite
// database, $TARVO_HOME/registry.sqlite (WAL, busy time-out, one transaction per write), so that
// every process of one data root shares it and a killed process loses no committed value.
//
// Semantics kept from Windows:
// - Roots HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and HKEY_USERS, each a tree of
//   its own (HKEY_CLASSES_ROOT is not merged from the other two); they need no opening, closing
//   them succeeds, and they cannot be deleted.
// - Key paths are separated by '\' (a leading '\' is ERROR_BAD_PATHNAME, a trailing one is
//   ignored); key and value names compare case-insensitively and keep the spelling first written;
//   a null or empty value name is the key's default value.
// - Subkeys and values enumerate in creation order; rewriting a value keeps its place.
// - Texts are UTF-8 (the ANSI code page). String values are stored as the bytes given, so with
//   REG_SZ the terminating NUL counts in the size as on Windows.
// - Errors are returned, never thrown: ERROR_FILE_NOT_FOUND (no such key or value),
//   ERROR_MORE_DATA (a buffer too small; the needed size is stored where Windows stores it),
//   ERROR_NO_MORE_ITEMS (enumeration past the end), ERROR_ACCESS_DENIED (the handle lacks the
//   right, or RegDeleteKey of a key that has subkeys, or deleting a root), ERROR_INVALID_HANDLE
//   (a closed or made-up key), ERROR_KEY_DELETED (the open key was deleted meanwhile),
//   ERROR_INVALID_PARAMETER, ERROR_BAD_PATHNAME.
// - A database that cannot be used gives ERROR_REGISTRY_CORRUPT (damaged file),
//   ERROR_BUSY (locked by another process past the time-out) or ERROR_CANTOPEN / ERROR_CANTWRITE;
//   win32::RegistryErrorText() then names the file and the cause, and the text is written to
//   standard error once per distinct failure.
// - Volatile keys (REG_OPTION_VOLATILE) are kept like any other key. Security attributes and the
//   WOW64 view flags are accepted and ignored.
//
// Open keys hold the database id of their key, never its values: every query reads the database,
// so a value written by another process is seen at once. Opening a key by its path is answered
// from a per-process cache of key ids, which a key deletion by any process of the data root
// empties (see detail/RegistryStore.h), so a key deleted elsewhere is gone here too. A key
// opened under one data root is invalid (ERROR_INVALID_HANDLE) once $TARVO_HOME names another.
// All calls are safe from any thread and survive fork(): the process's connection is closed
// before the fork (no call is in progress then), and parent and child each open their own at
// their next call. A registry file of zero bytes is taken as a new registry, with one line in
// the debug output (DebugOutput.h) that says so.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/WinTypes.h"

using REGSAM = DWORD;
using LSTATUS = LONG;
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// The predefined keys, with their documented values (sign-extended, as on 64-bit Windows).
#define TARVO_PREDEFINED_HKEY(value) (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(value))))
#define HKEY_CLASSES_ROOT TARVO_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER TARVO_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE TARVO_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS TARVO_PREDEFINED_HKEY(0x80000003u)

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Access rights of an open key.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_EXECUTE 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

// Options of RegCreateKeyEx / RegOpenKeyEx.
#define REG_OPTION_RESERVED 0x00000000u
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_OPTION_CREATE_LINK 0x00000002u
#define REG_OPTION_BACKUP_RESTORE 0x00000004u
#define REG_OPTION_OPEN_LINK 0x00000008u

// Dispositions reported by RegCreateKeyEx.
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

// Opens subKey of key, creating every missing level. A null or empty subKey gives a new handle to
// key itself. securityAttributes is accepted and ignored (pass null).
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                       const void* securityAttributes, PHKEY result, LPDWORD disposition);
// Opens an existing subKey (null or empty: key itself); ERROR_FILE_NOT_FOUND when missing.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
// Writes nothing: every write is committed when its call returns.
LSTATUS RegFlushKey(HKEY key);

// Stores a value (type and bytes as given; data may be null when size is 0).
LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Reads a value. With data null and size non-null, stores the needed size; with a buffer too
// small, ERROR_MORE_DATA and *size = the needed size (the buffer is left as it was).
LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegDeleteValue(HKEY key, LPCSTR valueName);

// Deletes subKey (empty: key itself) with its values; ERROR_ACCESS_DENIED when it has subkeys.
LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey);
// Deletes subKey and everything below it; a null subKey deletes the subkeys and values of key
// and keeps key.
LSTATUS RegDeleteTree(HKEY key, LPCSTR subKey);

// The index-th subkey in creation order. *nameLength: in, the buffer size in characters
// including the NUL; out, the length written without the NUL. ERROR_MORE_DATA when the name
// does not fit, ERROR_NO_MORE_ITEMS past the end.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                     LPDWORD classLength, PFILETIME lastWriteTime);
// The index-th value in creation order: name as RegEnumKeyEx, type and data as RegQueryValueEx.
LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                     LPBYTE data, LPDWORD dataSize);

// Counts and longest names and data of a key (lengths in characters without the NUL, data in
// bytes). Every pointer may be null.
LSTATUS RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                        LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                        LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime);

// The short forms of 16-bit Windows.
// RegCreateKey / RegOpenKey: RegCreateKeyEx / RegOpenKeyEx with full access.
LSTATUS RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LSTATUS RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// Sets the default value of subKey (created when missing) to the text; type must be REG_SZ and
// size is ignored (the text's length is used).
LSTATUS RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
// Reads the default value of subKey as text (an unset default reads as an empty text). *size in
// bytes with the NUL, as RegQueryValueEx.
LSTATUS RegQueryValue(HKEY key, LPCSTR subKey, LPSTR data, PLONG size);
// The index-th subkey name; nameSize counts the NUL.
LSTATUS RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);

// The A spellings: this layer's 8-bit texts are UTF-8, so they are the same calls.
#define RegCreateKeyExA RegCreateKeyEx
#define RegOpenKeyExA RegOpenKeyEx
#define RegSetValueExA RegSetValueEx
#define RegQueryValueExA RegQueryValueEx
#define RegDeleteValueA RegDeleteValue
#define RegDeleteKeyA RegDeleteKey
#define RegDeleteTreeA RegDeleteTree
#define RegEnumKeyExA RegEnumKeyEx
#define RegEnumValueA RegEnumValue
#define RegQueryInfoKeyA RegQueryInfoKey
#define RegCreateKeyA RegCreateKey
#define RegOpenKeyA RegOpenKey
#define RegSetValueA RegSetValue
#define RegQueryValueA RegQueryValue
#define RegEnumKeyA RegEnumKey

namespace win32 {

// The text of this thread's last registry database failure (naming the file and the cause), or
// an empty text when the last call reached the database.
std::string RegistryErrorText();

// The file that holds the registry of the current data root.
std::string RegistryFile();

// A stamp of the registry's whole content, for caches of what was read through the calls above.
// Every write by any process of the data root changes it (a write counts as begun before its
// transaction and as ended after its commit), and a switch of the data root does too. So what a
// caller read after taking a stamp stays what the registry holds for as long as a later
// TakeRegistryStamp gives an equal stamp. False, and nothing may be cached, while a write is in
// progress (or its process died in one), and where the stamp cannot be kept (the counters of
// the data root's run/ folder cannot be made, or the database cannot be opened). Taking one
// costs the registry's lock and two loads from shared memory; it never touches the database.
struct RegistryStamp {
    uint64_t root = 0;
    uint64_t writes = 0;
    bool operator==(const RegistryStamp&) const = default;
};
bool TakeRegistryStamp(RegistryStamp& stamp);

}  // namespace win32
