/*
 * Takes the place of the window's handler and turns each call into one HwViewCall, appended by
 * Add. The destructor installs again what the constructor got back, so nested recorders must end
 * in the reverse order of their construction.
 */
#include "testing/ports/HwViewRecorder.h"

namespace testing_support {

HwViewRecorder::HwViewRecorder() : previous_(hwview::InstallHwViewHandler(this)) {}

HwViewRecorder::~HwViewRecorder()
{
    hwview::InstallHwViewHandler(previous_);
}

std::vector<HwViewCall> HwViewRecorder::Calls() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

void HwViewRecorder::Add(HwViewCall call)
{
    // Read before the lock is taken, so calls from two threads may be stored out of time order.
    call.time = win32::CurrentClock().MonotonicNanoseconds();
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(std::move(call));
}

void HwViewRecorder::Open(DWORD handle)
{
    Add({HwViewCall::Kind::kOpen, handle, 0, {}, false, 0});
}

void HwViewRecorder::Show(DWORD handle, DWORD messageId, const char* text)
{
    // A null text and an empty one both store an empty string; hasText tells them apart.
    Add({HwViewCall::Kind::kShow, handle, messageId, text != nullptr ? text : "", text != nullptr, 0});
}

void HwViewRecorder::Hide(DWORD handle)
{
    Add({HwViewCall::Kind::kHide, handle, 0, {}, false, 0});
}

void HwViewRecorder::ShowStatusBox(DWORD messageNumber)
{
    Add({HwViewCall::Kind::kShowStatusBox, 0, messageNumber, {}, false, 0});
}

void HwViewRecorder::HideStatusBox() { Add({HwViewCall::Kind::kHideStatusBox, 0, 0, {}, false, 0}); }

void HwViewRecorder::Close(DWORD handle)
{
    Add({HwViewCall::Kind::kClose, handle, 0, {}, false, 0});
}

}  // namespace testing_support
