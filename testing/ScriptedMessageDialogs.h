// ScriptedMessageDialogs: a message-dialog handler for tests. While it lives it replaces the
// process's dialog handler (platform/ui/MessageDialog.h): every dialog is recorded and answered
// with the next queued (result, check state). A dialog with no answer queued fails the test and
// answers OK with the state unchanged; answers still queued when it is destroyed fail the test
// too. Header-only; dialogs shown from other threads are recorded under a lock all the same.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/MessageDialog.h"

namespace testing_support {

class ScriptedMessageDialogs {
public:
    ScriptedMessageDialogs()
    {
        previous_ = ui::SetMessageDialogHandler([this](const ui::MessageDialogRequest& request) { return Show(request); });
    }
    ~ScriptedMessageDialogs()
    {
        ui::SetMessageDialogHandler(std::move(previous_));
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued dialog answer(s) not used";
    }
    ScriptedMessageDialogs(const ScriptedMessageDialogs&) = delete;
    ScriptedMessageDialogs& operator=(const ScriptedMessageDialogs&) = delete;

    // Queues the answer of the next dialog: 1 OK, 2 Cancel or the close box.
    void Answer(int result, bool checked)
    {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.push_back(ui::MessageDialogAnswer{result, checked});
    }

    std::vector<ui::MessageDialogRequest> Dialogs() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return dialogs_;
    }

private:
    ui::MessageDialogAnswer Show(const ui::MessageDialogRequest& request)
    {
        std::lock_guard<std::mutex> guard(lock_);
        dialogs_.push_back(request);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << request.caption << "\": " << request.text;
            return ui::MessageDialogAnswer{1, request.checked};
        }
        const ui::MessageDialogAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    mutable std::mutex lock_;
    std::deque<ui::MessageDialogAnswer> answers_;
    std::vector<ui::MessageDialogRequest> dialogs_;
    ui::MessageDialogHandler previous_;
};

}  // namespace testing_support
