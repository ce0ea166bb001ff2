/*
 * Converts a Windows path to a host path and judges it by what stat reports. Null, a path that
 * does not convert and a failed stat all give 0, so 0 from the read-only test does not prove that
 * the directory exists.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/Path.h"

BOOL HELPER_IsPathReadOnly(LPCSTR directory)
{
    if (directory == nullptr)
        return 0;
    win32::HostPath host = win32::ToHostPath(directory);
    if (!host)
        return 0;
    struct stat info {};
    if (stat(host.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    // By the folder's own bits, whoever asks (root writes anywhere, an operator would not).
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return 1;
    // The permission bits say nothing about the mount, so the file system is asked as well.
    struct statvfs volume {};
    if (statvfs(host.path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return 1;
    return 0;
}

BOOL HELPER_IsFileAvailable(LPCSTR fileName)
{
    if (fileName == nullptr)
        return 0;
    win32::HostPath host = win32::ToHostPath(fileName);
    if (!host)
        return 0;
    struct stat info {};
    return stat(host.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}
