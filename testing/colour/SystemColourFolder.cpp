/*
 * Appends the color subfolder to the system directory, maps the result to a host path and creates
 * that folder before returning it.
 */
#include "testing/colour/SystemColourFolder.h"

#include <string>

#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace colour_testing {

std::filesystem::path SystemColourFolder()
{
    char folder[MAX_PATH] = {};
    GetSystemDirectory(folder, MAX_PATH);
    std::filesystem::path colour = win32::ToHostPath(std::string(folder) + "\\color").path;
    std::filesystem::create_directories(colour);
    return colour;
}

}  // namespace colour_testing
