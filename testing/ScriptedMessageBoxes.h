// ScriptedMessageBoxes: a box handler for tests. While it lives it replaces the process's box
// handler (ui/MessageBox.h): every box is recorded (owner, caption, text, style) and answered
// with the next queued answer. A box with no answer queued fails the test and answers the
// box's default button; answers still queued when it is destroyed fail the test too.
// Header-only; use it on the test's own thread (boxes shown from other threads are recorded
// under a lock all the same).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"

namespace testing_support {

class ScriptedMessageBoxes {
public:
    struct Box {
        HWND owner;
        std::string caption;
        std::string text;
        UINT style;
    };

    ScriptedMessageBoxes()
    {
        previous_ = ui::SetMessageBoxHandler(
            [this](HWND owner, const char* text, const char* caption, UINT style) {
                return Show(owner, text, caption, style);
            });
    }
    ~ScriptedMessageBoxes()
    {
        ui::SetMessageBoxHandler(std::move(previous_));
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued box answer(s) not used";
    }
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Queues the answer of the next box (IDOK, IDYES, ...).
    void Answer(int result)
    {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.push_back(result);
    }

    std::vector<Box> Boxes() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return boxes_;
    }

private:
    int Show(HWND owner, const char* text, const char* caption, UINT style)
    {
        std::lock_guard<std::mutex> guard(lock_);
        boxes_.push_back(Box{owner, caption, text, style});
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected box \"" << caption << "\": " << text;
            return ui::DefaultMessageBoxResult(style);
        }
        const int result = answers_.front();
        answers_.pop_front();
        return result;
    }

    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<Box> boxes_;
    ui::MessageBoxHandler previous_;
};

}  // namespace testing_support
