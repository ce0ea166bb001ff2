/*
 * Creates a file by letting a caller's function write through a sink into a pending replacement,
 * which is committed only if that function returns true. The sink keeps the first-hand error code
 * of a failed write, so the create can return it after abandoning the replacement. A process-wide
 * atomic threshold can make the sink fail on purpose.
 */
#include "Station/TrvFle32/detail/NewFile.h"

#include <atomic>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"

namespace trvfle::detail {

namespace {

std::atomic<size_t> g_failAfter{0};

class ReplaceSink : public NewFileSink {
public:
    explicit ReplaceSink(win32::AtomicReplace& replace) : replace_(replace) {}
    bool Write(const void* bytes, size_t count) override
    {
        const size_t failAfter = g_failAfter.load();
        // Reaching the threshold already fails: at 10, two writes of 4 pass and a third, making
        // 12, is refused whole.
        if (failAfter != 0 && written_ + count >= failAfter) {
            error_ = ERROR_WRITE_FAULT;
            return false;
        }
        if (DWORD error = replace_.Write(bytes, count)) {
            error_ = error;
            return false;
        }
        written_ += count;
        return true;
    }
    DWORD Error() const { return error_; }

private:
    win32::AtomicReplace& replace_;
    size_t written_ = 0;
    DWORD error_ = 0;
};

}  // namespace

DWORD WriteNewFile(const char* name, const std::function<bool(NewFileSink&)>& writer)
{
    if (name == nullptr)
        return ERROR_INVALID_NAME;
    win32::HostPath host = win32::ToHostPath(name);
    if (!host)
        return host.error;
    if (!win32::AtomicReplace::Replaces(host.path))
        return ERROR_ACCESS_DENIED;
    win32::AtomicReplace replace(host.path, GENERIC_READ | GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    if (DWORD error = replace.Error())
        return error;
    ReplaceSink sink(replace);
    // Only this result decides between abandon and commit, so a writer must pass on a false from
    // Write.
    if (!writer(sink)) {
        replace.Abandon();
        return sink.Error() != 0 ? sink.Error() : static_cast<DWORD>(ERROR_WRITE_FAULT);
    }
    return replace.Commit();
}

void FailNewFileWritesAfterForTests(size_t bytes) { g_failAfter.store(bytes); }

}  // namespace trvfle::detail
