/*
 * Records progress calls in order while standing in for the handler installed before, which the
 * destructor puts back, so nested recorders must end in reverse order.
 */
#include "testing/trvfle32/ProgressRecorder.h"

namespace testing_support {

ProgressRecorder::ProgressRecorder() : m_previous(progbar::InstallProgressHandler(this)) {}

ProgressRecorder::~ProgressRecorder() { progbar::InstallProgressHandler(m_previous); }

void ProgressRecorder::Init(HWND window, const char* text, long minimum, long maximum)
{
    calls.push_back({Kind::kInit, window, text, minimum, maximum});
    m_values = 0;
}

void ProgressRecorder::Value(HWND window, long value, int mode)
{
    calls.push_back({Kind::kValue, window, {}, value, mode});
    // Equality gives one press per open: with 3, only the third value cancels.
    if (cancelAfterValues != 0 && ++m_values == cancelAfterValues)
        progbar::PressCancel(window);
}

void ProgressRecorder::Delete(HWND window) { calls.push_back({Kind::kDelete, window, {}, 0, 0}); }

}  // namespace testing_support
