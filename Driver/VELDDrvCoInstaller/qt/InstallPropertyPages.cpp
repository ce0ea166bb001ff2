// The registration of the pages' templates, the presenters and the file dialogs.
#include <QApplication>
#include <QFileDialog>

#include "platform/ui/FileDialog.h"
#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "Driver/VELDDrvCoInstaller/qt/Controls.h"
#include "Driver/VELDDrvCoInstaller/qt/VELDDrvCoInstallerQt.h"
#include "platform/ui/TemplateModules.h"
#include "platform/ui/qt/LogicDialog.h"
#include "platform/ui/qt/PropertySheetHost.h"

namespace velddrvqt {

namespace {

// A non-native file dialog with the page's one filter.
bool ChooseWithQt(const ui::FileDialogRequest& request, CString& path)
{
    // Parented to the active window, so the modal dialog stays above the page that asked for it.
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening accepts only a file that exists; saving also accepts a name still to be created.
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A name "Data" with the pattern "*.txt" becomes "Data (*.txt)", the form in which Qt takes
    // the pattern from the parentheses. Both texts go in with one arg call, so a "%1" inside the
    // name is not replaced again.
    dialog.setNameFilter(QStringLiteral("%1 (%2)")
                             .arg(QString::fromUtf8(request.filterName), QString::fromUtf8(request.filterPattern)));
    if (request.defaultExtension)
        dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
    // On cancel or an empty selection the caller's path stays untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toUtf8().constData();
    return true;
}

}  // namespace

void InstallPropertyPages()
{
    ui::RegisterDialogTemplate(velddrv::kCoInstallerModule, velddrv::kSettingsTemplate, &detail::BuildSettingsPage);
    ui::RegisterDialogTemplate(velddrv::kCoInstallerModule, velddrv::kTestTemplate, &detail::BuildTestPage);
    ui::RegisterDialogTemplate(velddrv::kCoInstallerModule, velddrv::kProgressTemplate, &detail::BuildProgressWindow);
    // The service tabs, each also a template of its own.
    for (const velddrv::ServiceTabInfo& tab : velddrv::kServiceTabs) {
        // Copied into locals and captured by value, because the builder runs when a dialog is
        // made, long after this loop has ended.
        const int id = tab.templateId;
        const char* caption = tab.caption;
        ui::RegisterDialogTemplate(velddrv::kCoInstallerModule, id, [id, caption](QDialog* dialog) {
            detail::BuildServiceTab(dialog, id);
            dialog->setWindowTitle(QString::fromUtf8(caption));
        });
    }
    ui::InstallQtDialogPresenter();
    ui::InstallQtPropertySheetPresenter();
    ui::SetFileDialogHook(&ChooseWithQt);
    // Marked last, when the templates, both presenters and the file dialog hook are in place.
    ui::MarkTemplatesInstalled(velddrv::kCoInstallerModule);
}

}  // namespace velddrvqt
