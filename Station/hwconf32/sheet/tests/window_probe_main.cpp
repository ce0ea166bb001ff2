// hwconf32_window_probe: a station program's main window in a second process of the same data
// root. It shows a top-level window titled "Tarvo Quenlar Engraving", writes "probe-shown" into
// the data root once it is announced, notes every request to bring it to the top in
// "probe-raised", and ends when "probe-close" appears there.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "platform/ui/WindowAnnouncement.h"
#include "platform/ui/qt/DesktopHooks.h"
#include "platform/win32/DataRoot.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The Qt layer announces and raises the window.
    if (!ui::DesktopHooksInstalled())
        return 2;
    const std::filesystem::path root = win32::DataRoot();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarvo Quenlar Engraving"));
    window.resize(320, 200);
    // The Qt layer raises the window; the probe notes the request beside it.
    ui::RaiseWindowHandler raise = ui::SetRaiseWindowHandler(nullptr);
    ui::SetRaiseWindowHandler([raise, root](HWND handle) {
        if (raise)
            raise(handle);
        std::ofstream(root / "probe-raised", std::ios::app) << "raised\n";
    });
    window.show();
    std::ofstream(root / "probe-shown") << "shown\n";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (std::filesystem::exists(root / "probe-close"))
            app.quit();
    });
    poll.start(20);
    return app.exec();
}
