/*
 * Exercises user messages addressed to a QWidget, both sent and posted. A sent message runs its
 * handler before the call returns and hands back the result, or 0 if nobody handles it. A posted
 * one waits until DeliverPosted and keeps its place in the queue. A null target gives 0 or FALSE.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Messages.h"
#include "testing/ui/UiTesting.h"

namespace {

TEST(UserMessage, SentMessagesReturnTheHandlersResult)
{
    QWidget owner;
    auto* handler = new ui::UserMessageHandler(&owner);
    WPARAM seenW = 0;
    LPARAM seenL = 0;
    // Capturing the locals by reference works because the handler runs inside SendUserMessage.
    handler->On(WM_USER + 20, [&](WPARAM w, LPARAM l) -> LRESULT {
        seenW = w;
        seenL = l;
        return 1;
    });
    EXPECT_EQ(ui::SendUserMessage(&owner, WM_USER + 20, 5, 77), 1);
    EXPECT_EQ(seenW, 5u);
    EXPECT_EQ(seenL, 77);
    // Nobody handles +30: the answer is 0.
    EXPECT_EQ(ui::SendUserMessage(&owner, WM_USER + 30, 5, 77), 0);
    EXPECT_EQ(ui::SendUserMessage(nullptr, WM_USER + 20, 5, 77), 0);
}

TEST(UserMessage, PostedMessagesArriveLaterInOrder)
{
    testing_ui::UserMessageRecorder owner;
    EXPECT_TRUE(ui::PostUserMessage(&owner, WM_USER + 10, 1, 2));
    // The second message has the lower number, so arrival in order of posting cannot be confused
    // with sorting by number.
    EXPECT_TRUE(ui::PostUserMessage(&owner, WM_USER + 1, 3, 4));
    EXPECT_TRUE(owner.Messages().empty());
    testing_ui::DeliverPosted();
    ASSERT_EQ(owner.Messages().size(), 2u);
    EXPECT_EQ(owner.Messages()[0].message, WM_USER + 10);
    EXPECT_EQ(owner.Messages()[1].wParam, 3u);
    EXPECT_EQ(owner.Messages()[1].lParam, 4);
    EXPECT_FALSE(ui::PostUserMessage(nullptr, WM_USER, 0, 0));
}

TEST(UserMessage, RecorderAnswersFromItsScript)
{
    testing_ui::UserMessageRecorder owner;
    owner.Answer(WM_USER + 30, 1);
    EXPECT_EQ(ui::SendUserMessage(&owner, WM_USER + 20, 0, 0), 0);
    EXPECT_EQ(ui::SendUserMessage(&owner, WM_USER + 30, 0, 0), 1);
    // The message without a scripted answer is recorded too.
    EXPECT_EQ(owner.Messages().size(), 2u);
}

}  // namespace
