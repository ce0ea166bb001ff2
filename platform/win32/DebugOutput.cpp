#include "platform/win32/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"

void OutputDebugString(LPCSTR text)
{
    if (!text || !*text)
        return;
    std::string line = win32::DecodeTextLine(text);
    if (line.back() != '\n')
        line += '\n';
    const std::string path = (win32::DataFolder("logs") / "debug.log").string();
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // the debugger output never fails towards its caller
    // One write per call: with O_APPEND the text lands whole at the end even when other threads
    // or processes write at the same time.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    close(fd);
}
