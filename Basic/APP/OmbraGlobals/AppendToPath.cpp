/*
 * Appends part to path in place, adding a backslash first unless path is empty or already ends in
 * one.
 */
#include "Includes/OmbraGlobals.h"

void AppendToPath(CString& path, const char* part)
{
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += part;
}
