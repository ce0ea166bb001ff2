// The module's string tables: string 100, the module's name, and string 101, the file-type list
// of IImportFilterDesc::GetModuleDesc, in nine languages. Registered at the module's start under
// its resource handle and dropped at its end.
#pragma once

#include <string>

#include "platform/mfc/StringTable.h"
#include "platform/win32/WinTypes.h"

namespace importkit {

inline constexpr UINT kStringModuleName = 100;
inline constexpr UINT kStringModuleDesc = 101;

// The languages string 101 is held in, as LANGIDs.
inline constexpr LANGID kModuleDescLanguages[] = {1033, 1031, 1034, 1040, 1036, 1041, 1055, 1046, 2052};

// String 101 of one of those languages; empty for any other.
std::string ModuleDescText(LANGID language);

// Registers both strings in every language for the module.
void RegisterModuleTexts(HINSTANCE module);

}  // namespace importkit
