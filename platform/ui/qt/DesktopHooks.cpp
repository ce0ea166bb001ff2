// The Qt side of the window announcements, the raise, the wait cursor and the folder dialog.
#include "platform/ui/qt/DesktopHooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <string>

#include "platform/ui/FolderDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowAnnouncement.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Path.h"

namespace ui {
namespace {

std::atomic<bool> g_installed{false};

bool IsAnnounced(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// Watches every widget's show, hide, title change and end.
class WindowAnnouncer : public QObject {
public:
    explicit WindowAnnouncer(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of every object on the GUI thread, so the cheap test of the
        // type comes before any cast.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowTitleChange)
            return false;
        // Objects that are not widgets, such as a QWindow, receive show and hide events too.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !IsAnnounced(widget))
            return false;
        if (type == QEvent::Hide) {
            Withdraw(widget);
        } else if (widget->isVisible()) {
            // A title set while the window is hidden is passed over; the later show event
            // announces it with the title it has by then.
            const QString title = widget->windowTitle();
            if (title.isEmpty()) {
                Withdraw(widget);
            } else {
                HWND handle = HandleOf(widget);
                if (!announced_.contains(widget)) {
                    // When destroyed is emitted the widget part of the object is already gone, so
                    // Withdraw uses the pointer as a key and does not call into it.
                    connect(widget, &QObject::destroyed, this, [this, widget] { Withdraw(widget); });
                }
                // A retitled window overwrites its own entry. The handle is stored so that a
                // withdrawal after the widget's end need not ask the widget for it.
                announced_.insert(widget, handle);
                AnnounceWindow(handle, title.toUtf8().constData());
            }
        }
        // The filter only observes: the event goes on to its receiver.
        return false;
    }

private:
    // A widget without an entry is ignored, so a window that is hidden and then destroyed is
    // withdrawn once.
    void Withdraw(QObject* widget)
    {
        const auto found = announced_.find(widget);
        if (found == announced_.end())
            return;
        WithdrawWindow(found.value());
        announced_.erase(found);
    }

    QHash<QObject*, HWND> announced_;
};

// Returns before the raise happens. The handle is turned into a widget inside the queued call, on
// the GUI thread, and a null widget there ends the request quietly.
void RaiseOnGuiThread(HWND window)
{
    QMetaObject::invokeMethod(
        qApp,
        [window] {
            if (QWidget* widget = QtWindow::WidgetOf(window)) {
                widget->raise();
                widget->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

// Writes `folder` only when it returns true; a cancelled dialog or a refused name leaves it as it
// was.
bool ChooseFolderWithQt(HWND owner, LPCTSTR start, CString& folder)
{
    QWidget* parent = QtWindow::WidgetOf(owner);
    QString startFolder;
    if (start != nullptr && *start != '\0') {
        // A start folder that does not convert is dropped, and the dialog then opens where it
        // would without one.
        const win32::HostPath host = win32::ToHostPath(start);
        if (host)
            startFolder = QString::fromStdString(host.path.string());
    }
    QFileDialog dialog(parent ? parent->window() : nullptr, QString(), startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QByteArray chosen = dialog.selectedFiles().front().toUtf8();
    // A host name that is not UTF-8 has no Windows form: refused, never altered.
    if (!win32::IsValidUtf8(std::string_view(chosen.constData(), static_cast<size_t>(chosen.size()))))
        return false;
    folder = win32::ToWindowsPath(std::filesystem::path(chosen.toStdString())).c_str();
    return true;
}

}  // namespace

void InstallDesktopHooks()
{
    // The application object owns the announcer, which therefore lives as long as the events it
    // filters.
    QCoreApplication::instance()->installEventFilter(new WindowAnnouncer(QCoreApplication::instance()));
    SetRaiseWindowHandler(&RaiseOnGuiThread);
    // Qt stacks override cursors, so each call with true needs one with false before the earlier
    // cursor returns.
    SetWaitCursorHandler([](bool wait) {
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    SetFolderDialogPresenter(&ChooseFolderWithQt);
    g_installed = true;
}

bool DesktopHooksInstalled() { return g_installed; }

}  // namespace ui

namespace {

void InstallUiDesktopHooks() { ui::InstallDesktopHooks(); }

}  // namespace

// Qt runs this while the application object is being constructed, when
// QCoreApplication::instance() is already set, as InstallDesktopHooks needs.
Q_COREAPP_STARTUP_FUNCTION(InstallUiDesktopHooks)
