// ProgressRecorder: the progress-window handler of tests. Installed for its lifetime, it records
// every call that reaches a progress window (open, value, close) and, when asked, presses the
// window's cancel button after the n-th value. Test code only; one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/progbar/ProgBar32.h"

namespace testing_support {

class ProgressRecorder : public progbar::ProgressHandler {
public:
    enum class Kind { kInit, kValue, kDelete };
    struct Call {
        Kind kind;
        HWND window = nullptr;
        std::string text;   // kInit
        long first = 0;     // kInit: minimum; kValue: the value
        long second = 0;    // kInit: maximum; kValue: the mode
    };

    ProgressRecorder();
    ~ProgressRecorder() override;
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;

    void Init(HWND window, const char* text, long minimum, long maximum) override;
    void Value(HWND window, long value, int mode) override;
    void Delete(HWND window) override;

    // Presses cancel right after the n-th value since the last open (0: never).
    int cancelAfterValues = 0;
    std::vector<Call> calls;

private:
    progbar::ProgressHandler* m_previous = nullptr;
    int m_values = 0;
};

}  // namespace testing_support
