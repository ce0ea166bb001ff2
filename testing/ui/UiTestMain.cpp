// The main of every Qt test executable. It runs the tests headless in one QApplication whose
// pixels are the same on every machine (Fusion style, DejaVu Sans 9 pt, the style's own
// palette), with a test application object under the registry key "TarvoTrv" so that profile
// entries reach the registry of each test's own data root. TARVO_UI_PLATFORM=xcb shows the
// windows on a display instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/mfc/WinApp.h"
#include "testing/FreshDataRoot.h"

namespace {

// After each test: a modal dialog or popup still open fails the test; then every top-level
// widget is closed and deleted, so no test sees the windows of the one before.
class CloseTopLevelWidgets : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            ADD_FAILURE() << "a modal dialog was left open: " << modal->metaObject()->className();
        if (QWidget* popup = QApplication::activePopupWidget())
            ADD_FAILURE() << "a popup was left open: " << popup->metaObject()->className();
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) {
            if (w)
                w->close();
        }
        // Parentless windows first: deleting them deletes the windows they own.
        for (const QPointer<QWidget>& w : windows) {
            if (w && !w->parentWidget())
                delete w.data();
        }
        for (const QPointer<QWidget>& w : windows) {
            if (w)
                delete w.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

bool ListsOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (ListsOnly(argc, argv))
        return RUN_ALL_TESTS();

    const char* platform = std::getenv("TARVO_UI_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    std::string runtime = (std::filesystem::temp_directory_path() / "tarvo-ui-XXXXXX").string();
    if (!mkdtemp(runtime.data()))
        return 2;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

        CWinApp testApp("TarvoUiTest");
        testApp.SetRegistryKey("TarvoTrv");

        testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
        listeners.Append(new testing_support::FreshDataRoot);
        // Ends are reported in reverse order: the windows go before the data root does.
        listeners.Append(new CloseTopLevelWidgets);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return result;
}
