/*
 * Logs each request first and then lets the script for its major function and code answer it, or
 * passes it down.
 */
#include "testing/kernel/RecordingFilter.h"

namespace testing_support {

void RecordingFilter::SetScript(uint8_t major, uint32_t code, Script script)
{
    std::lock_guard lock(mutex_);
    // A later script for the same pair replaces the earlier one; an empty function restores
    // passing down.
    scripts_[{major, code}] = std::move(script);
}

std::vector<RecordingFilter::Seen> RecordingFilter::Requests()
{
    std::lock_guard lock(mutex_);
    return seen_;
}

kernel::NTSTATUS RecordingFilter::Handle(kernel::Request& r)
{
    // The script is copied under the lock but run outside it, so it may call SetScript or Requests
    // without deadlocking.
    Script script;
    {
        std::lock_guard lock(mutex_);
        Seen seen{r.MajorFunction(), r.IoctlCode(), r.InputLength(), r.OutputLength(), {}};
        if (r.OriginalInput())
            seen.input.assign(r.OriginalInput(), r.OriginalInput() + r.InputLength());
        seen_.push_back(std::move(seen));
        auto it = scripts_.find({r.MajorFunction(), r.IoctlCode()});
        if (it != scripts_.end())
            script = it->second;
    }
    if (script && script(r))
        return r.Status();
    return PassDown(r);
}

}  // namespace testing_support
