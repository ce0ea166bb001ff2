/*
 * Carries numbered messages over Qt's event system. Both send functions wrap their arguments in a
 * UserMessageEvent, and a UserMessageHandler filtering the receiver looks up the number and writes
 * the function's result back into that same event. The accepted flag links the two ends: it starts
 * cleared, and setResult raises it.
 */
#include "platform/ui/qt/UserMessage.h"

#include <QCoreApplication>

namespace ui {

UserMessageEvent::UserMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam)
{
    // A new QEvent starts out accepted; clearing the flag lets isAccepted() mean that setResult
    // ran.
    setAccepted(false);
}

QEvent::Type UserMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostUserMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return false;
    // Qt's queue takes ownership and deletes the event after delivery, so it must come from new.
    QCoreApplication::postEvent(receiver, new UserMessageEvent(message, wParam, lParam));
    return true;
}

LRESULT SendUserMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return 0;
    UserMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.isAccepted() ? event.result() : 0;
}

UserMessageHandler::UserMessageHandler(QObject* owner) : QObject(owner)
{
    if (owner)
        owner->installEventFilter(this);
}

void UserMessageHandler::On(UINT message, Function function) { functions_[message] = std::move(function); }

bool UserMessageHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == UserMessageEvent::EventType()) {
        auto* message = static_cast<UserMessageEvent*>(event);
        auto it = functions_.find(message->message());
        if (it != functions_.end()) {
            message->setResult(it->second(message->wParam(), message->lParam()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
