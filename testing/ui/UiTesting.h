// Helpers of the Qt tests (TarvoUiTesting). Every Qt test runs under TarvoUiTestMain: one
// headless QApplication (Fusion style, DejaVu Sans 9 pt), a test application object with the
// registry key "TarvoTrv", a data root per test, and every top-level widget closed and deleted
// after each test (a modal dialog or popup left open fails the test). Call everything on the
// test's own (GUI) thread.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "platform/win32/Gdi.h"
#include "platform/win32/WinTypes.h"

namespace testing_ui {

// Shows the window of `widget` and waits until it is the active window (focus events reach
// only the active window); false when it never became active.
bool ShowAndActivate(QWidget* widget);

// Key presses and releases by virtual-key code, with the text Qt gives the key.
void KeyDown(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void KeyUp(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void KeyClick(QWidget* widget, int virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types the characters of `text` into the widget, one key click each.
void TypeText(QWidget* widget, const QString& text);

// Delivers posted events (user messages among them) now.
void DeliverPosted();

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// An owner window (a dialog window) that records the user messages it gets and answers the ones
// it was given an answer for (WM_USER+20 and +30 of the numeric controls); others answer 0.
class UserMessageRecorder : public QWidget {
public:
    explicit UserMessageRecorder(QWidget* parent = nullptr);

    void Answer(UINT message, LRESULT result) { answers_[message] = result; }
    const std::vector<RecordedMessage>& Messages() const { return messages_; }
    // The recorded messages with that number.
    std::vector<RecordedMessage> MessagesOf(UINT message) const;
    void Clear() { messages_.clear(); }

protected:
    bool event(QEvent* event) override;

private:
    std::map<UINT, LRESULT> answers_;
    std::vector<RecordedMessage> messages_;
};

// Counts the paint events of one widget from its construction on.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget);
    int Count() const { return count_; }
    void Reset() { count_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_ = 0;
};

// The pixel of the widget's rendering at (x, y), as a COLORREF.
COLORREF PixelAt(QWidget* widget, int x, int y);

// Grabs the widget into <TARVO_UI_SCREENSHOTS>/<name>.png; false when the folder is not set or
// the file cannot be written.
bool SaveScreenshot(QWidget* widget, const QString& name);

// Runs `action` with the active modal widget once one is open (from a zero-time timer that
// looks again until it finds one).
void WhenModal(std::function<void(QWidget* modal)> action);

}  // namespace testing_ui
