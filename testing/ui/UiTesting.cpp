/*
 * Drives widgets from tests with activation, key events and modal dialogs, and reads back what
 * they did. KeyDown, KeyUp and KeyClick go through SendKey, which turns a virtual-key code into
 * the Qt key and the text that belongs to it. UserMessageRecorder and PaintCounter collect events
 * as they arrive, so a posted message is recorded only once the event loop or DeliverPosted has
 * run.
 */
#include "testing/ui/UiTesting.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/Keys.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Keys.h"

namespace testing_ui {
namespace {

Qt::Key QtKey(int virtualKey) { return static_cast<Qt::Key>(ui::QtKeyFromVirtualKey(virtualKey)); }

// The text a key types: letters in the case Shift gives them, digits, blank, Return, Tab and
// Backspace; none for the other keys.
QString KeyText(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    // Shortcuts carry no text, so a widget does not insert a letter for them.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return QString();
    // Letter codes equal the capital letters, so without Shift 'A' (65) is moved to 'a' (97).
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return QString(QChar(modifiers & Qt::ShiftModifier ? virtualKey : virtualKey - 'A' + 'a'));
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE)
        return QString(QChar(virtualKey));
    switch (virtualKey) {
    case VK_RETURN: return QStringLiteral("\r");
    case VK_TAB: return QStringLiteral("\t");
    case VK_BACK: return QStringLiteral("\b");
    default: return QString();
    }
}

void SendKey(QTest::KeyAction action, QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(action, widget, QtKey(virtualKey), KeyText(virtualKey, modifiers), modifiers);
}

}  // namespace

bool ShowAndActivate(QWidget* widget)
{
    QWidget* window = widget->window();
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void KeyDown(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    SendKey(QTest::Press, widget, virtualKey, modifiers);
}

void KeyUp(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    SendKey(QTest::Release, widget, virtualKey, modifiers);
}

void KeyClick(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    SendKey(QTest::Click, widget, virtualKey, modifiers);
}

void TypeText(QWidget* widget, const QString& text) { QTest::keyClicks(widget, text); }

void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

UserMessageRecorder::UserMessageRecorder(QWidget* parent) : QWidget(parent)
{
    ui::SetDialogWindow(this);
    resize(240, 120);
}

std::vector<RecordedMessage> UserMessageRecorder::MessagesOf(UINT message) const
{
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : messages_) {
        if (m.message == message)
            found.push_back(m);
    }
    return found;
}

// Each user message is recorded whether or not an answer was set for it, and it stops here. Other
// events take the normal QWidget path.
bool UserMessageRecorder::event(QEvent* event)
{
    if (event->type() == ui::UserMessageEvent::EventType()) {
        auto* message = static_cast<ui::UserMessageEvent*>(event);
        messages_.push_back({message->message(), message->wParam(), message->lParam()});
        auto it = answers_.find(message->message());
        if (it != answers_.end())
            message->setResult(it->second);
        return true;
    }
    return QWidget::event(event);
}

// The widget becomes the parent, so it owns the counter and must not be deleted before the last
// use of Count().
PaintCounter::PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Paint)
        ++count_;
    // The base filter lets the event through, so counting does not stop the widget from painting.
    return QObject::eventFilter(watched, event);
}

COLORREF PixelAt(QWidget* widget, int x, int y)
{
    const QImage image = widget->grab().toImage();
    // A point outside the image gives 0, which is also the value of black.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    const QRgb pixel = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(pixel)), static_cast<BYTE>(qGreen(pixel)), static_cast<BYTE>(qBlue(pixel)));
}

bool SaveScreenshot(QWidget* widget, const QString& name)
{
    const char* folder = std::getenv("TARVO_UI_SCREENSHOTS");
    if (!folder || !*folder)
        return false;
    QDir dir(QString::fromUtf8(folder));
    // Creates the folder itself, with its parents, when it does not exist yet.
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    return widget->grab().save(dir.filePath(name + QStringLiteral(".png")), "PNG");
}

// Call this before the dialog's exec(), which blocks. The timer then fires inside the dialog's
// event loop. With no modal widget open yet, the action is moved into a new timer, so it runs once
// at most and keeps waiting as long as none opens.
void WhenModal(std::function<void(QWidget* modal)> action)
{
    QTimer::singleShot(0, [action = std::move(action)]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            action(modal);
        else
            WhenModal(std::move(action));
    });
}

}  // namespace testing_ui
