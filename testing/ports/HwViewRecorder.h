// HwViewRecorder: a handler of the hardware-status window (hwview/HwView32.h) for tests. While
// it lives it is the installed handler and records every open, show, hide and close (and the
// status box's show and hide) with the
// handle, the message id and text, and the virtual time when a clock is given. Safe for the
// threads of one test.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hwview/HwView32.h"
#include "platform/win32/Clock.h"

namespace testing_support {

struct HwViewCall {
    enum class Kind { kOpen, kShow, kHide, kClose, kShowStatusBox, kHideStatusBox };
    Kind kind;
    DWORD handle;
    DWORD messageId;   // kShow and kShowStatusBox only
    std::string text;  // kShow only; empty for none
    bool hasText;
    uint64_t time;     // nanoseconds of the current clock
};

class HwViewRecorder : public hwview::HwViewHandler {
public:
    HwViewRecorder();
    ~HwViewRecorder() override;
    HwViewRecorder(const HwViewRecorder&) = delete;
    HwViewRecorder& operator=(const HwViewRecorder&) = delete;

    std::vector<HwViewCall> Calls() const;

    void Open(DWORD handle) override;
    void Show(DWORD handle, DWORD messageId, const char* text) override;
    void Hide(DWORD handle) override;
    void Close(DWORD handle) override;
    void ShowStatusBox(DWORD messageNumber) override;
    void HideStatusBox() override;

private:
    void Add(HwViewCall call);

    mutable std::mutex lock_;
    std::vector<HwViewCall> calls_;
    hwview::HwViewHandler* previous_;
};

}  // namespace testing_support
