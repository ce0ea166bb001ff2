// The registry text file of regtool: a key tree with its values, written by "export" and read by
// "import", in the manner of a .reg file. UTF-8 without a BOM, one item a line:
//
//   TarvoRegistry 1                          first line, always
//   ; a comment                              blank lines and ';' lines are skipped
//   [HKEY_CURRENT_USER\Software\TarvoTrv]    a key (created on import with every level above it)
//   @="text"                                 the key's default value
//   "Device"="Record Station"                REG_SZ (the file holds the text; the NUL is added)
//   "Count"=dword:0000002a                   REG_DWORD, 1 to 8 hex digits
//   "Data"=hex:00,01,ff                      REG_BINARY, bytes as two hex digits, comma-separated
//   "Path"=expand:"%TEMP%\\x"                REG_EXPAND_SZ
//   "List"=multi:"one","two"                 REG_MULTI_SZ of non-empty texts (multi: alone is empty)
//   "Other"=hex(b):2a,00,00,00,00,00,00,00   any type (number in hex) with its raw bytes
//
// Quoted texts escape \\ \" \n \r \t and any other byte as \xHH. A value whose bytes do not fit
// its type's text form (no terminating NUL, a NUL inside, not UTF-8) is written as hex(type).
// Roots: HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU), HKEY_CLASSES_ROOT (HKCR),
// HKEY_USERS (HKU). A file is checked whole before anything is imported: a malformed file changes
// nothing and its error names the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Registry.h"

namespace regtool {

struct RegValue {
    std::string name;  // empty: the default value
    DWORD type = REG_NONE;
    std::string data;  // the stored bytes
};

struct RegSection {
    HKEY root = nullptr;
    std::string rootName;  // the long name, e.g. HKEY_CURRENT_USER
    std::string path;      // below the root, '\'-separated; empty for the root itself
    std::vector<RegValue> values;
};

struct RegFile {
    std::vector<RegSection> sections;
};

// Splits "HKCU\Software\X" into the root and the path below it; false for an unknown root.
bool SplitKeyPath(std::string_view full, HKEY& root, std::string& rootName, std::string& path);

// Parses a registry text file. False with "line N: ..." in error for a malformed file.
bool ParseRegFile(std::string_view text, RegFile& file, std::string& error);

// The text of a registry file; false when a key name cannot be written (a control character).
bool WriteRegFile(const RegFile& file, std::string& text, std::string& error);

// Reads the key named by full (and everything below it, in creation order) from the registry.
bool ReadTree(std::string_view full, RegFile& file, std::string& error);

// Creates the keys and sets the values of the file, in file order.
bool ApplyRegFile(const RegFile& file, std::string& error);

// A readable listing: each key's full name, then its values indented, written as in the file.
std::string ListTree(const RegFile& file);

}  // namespace regtool
