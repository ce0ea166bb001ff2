// Message boxes as QMessageBox.
#include "platform/ui/qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <vector>

#include "platform/mfc/String.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

struct Button {
    const char* text;
    int result;
};

// The buttons of each MB_ type, in Windows' order.
std::vector<Button> ButtonsOf(UINT style)
{
    // The type is only part of the style; the mask removes the icon, default button and modality
    // bits. An unknown type gets a single OK.
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"Yes", IDYES}, {"No", IDNO}};
    case MB_RETRYCANCEL: return {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    case MB_CANCELTRYCONTINUE: return {{"Cancel", IDCANCEL}, {"Try Again", IDTRYAGAIN}, {"Continue", IDCONTINUE}};
    default: return {{"OK", IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtMessageBox(HWND owner, const char* text, const char* caption, UINT style)
{
    // Widgets may be used on the GUI thread only. Elsewhere, or without an application object, the
    // caller is not blocked: it gets the style's default answer at once, and the text goes to the
    // debugger output.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        const int result = DefaultMessageBoxResult(style);
        CString line;
        line.Format("Message box \"%s\" shown off the GUI thread answers %d: %s", caption ? caption : "", result,
                    text ? text : "");
        OutputDebugString(line);
        return result;
    }
    QWidget* parent = QtWindow::WidgetOf(owner);
    if (!parent)
        parent = QApplication::activeWindow();
    if (parent)
        parent = parent->window();

    QMessageBox box(parent);
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    box.setText(QString::fromUtf8(text ? text : ""));
    // Without this Qt would guess the format and could render a text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(style));

    const std::vector<Button> buttons = ButtonsOf(style);
    // Runs parallel to `buttons`: the same index gives the widget and its result.
    std::vector<QPushButton*> made;
    QPushButton* escape = nullptr;
    for (const Button& b : buttons) {
        // Action roles keep the buttons in the given order and stop the box from picking an
        // Escape button of its own.
        QPushButton* button = box.addButton(QString::fromLatin1(b.text), QMessageBox::ActionRole);
        made.push_back(button);
        if (b.result == IDCANCEL)
            escape = button;
    }
    // A box with OK alone can be dismissed with Escape, which then answers OK.
    if (buttons.size() == 1)
        escape = made[0];
    // The default button is coded in steps of 0x100, so the shift gives its index. MB_YESNO with
    // MB_DEFBUTTON2 has 0x100, giving index 1, No. An index beyond the last button falls back to
    // the first.
    const size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    box.setDefaultButton(defaultIndex < made.size() ? made[defaultIndex] : made[0]);
    // Set explicitly (null too): a box without Cancel ignores Escape, as on Windows.
    box.setEscapeButton(escape);

    // Window modality blocks the parent's window, so a box without a parent has to block the whole
    // application.
    box.setWindowModality((style & (MB_TASKMODAL | MB_SYSTEMMODAL)) || !parent ? Qt::ApplicationModal
                                                                               : Qt::WindowModal);
    // Done before exec, because changing the flags of a visible window hides it.
    if (style & MB_TOPMOST)
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
    // Escape counts as a click on the escape button, so it is answered by the first loop as well.
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < made.size(); ++i) {
        if (made[i] == clicked)
            return buttons[i].result;
    }
    // Closed without a click (the box was destroyed from outside): the Escape answer, if any.
    for (size_t i = 0; i < made.size(); ++i) {
        // With no escape button the pointer is null and matches nothing, which leaves the style's
        // default answer.
        if (made[i] == escape)
            return buttons[i].result;
    }
    return DefaultMessageBoxResult(style);
}

MessageBoxHandler InstallQtMessageBoxHandler() { return SetMessageBoxHandler(&QtMessageBox); }

}  // namespace ui
