// User messages between Qt widgets: the numbered messages (WM_USER + n, WM_NOTIFY) that station
// controls send to their owners, as one registered event type. PostUserMessage queues the event
// on the receiver; SendUserMessage delivers it at once and returns the result that a handler
// set, 0 when nobody handled it. UserMessageHandler runs one function per message number for
// one widget. Call on the GUI thread.
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <map>

#include "platform/win32/WinTypes.h"

namespace ui {

class UserMessageEvent : public QEvent {
public:
    UserMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    // The registered event type, the same in every module of the process.
    static QEvent::Type EventType();

    UINT message() const { return message_; }
    WPARAM wParam() const { return wParam_; }
    LPARAM lParam() const { return lParam_; }
    LRESULT result() const { return result_; }
    // Marks the message handled with its result.
    void setResult(LRESULT result)
    {
        result_ = result;
        accept();
    }

private:
    UINT message_;
    WPARAM wParam_;
    LPARAM lParam_;
    LRESULT result_ = 0;
};

// Queues the message for `receiver`; false for a null receiver.
bool PostUserMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the message now; the handler's result, 0 when none handled it or no receiver.
LRESULT SendUserMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam);

// Installed as an event filter on `owner` (and a child of it): runs the function set for a
// message number and answers with its result. Other messages and events pass on.
class UserMessageHandler : public QObject {
public:
    using Function = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

    explicit UserMessageHandler(QObject* owner);
    void On(UINT message, Function function);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<UINT, Function> functions_;
};

}  // namespace ui
