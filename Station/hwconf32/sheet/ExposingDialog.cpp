// Template 116, "Exposing settings": the editable list of the exposing values.
#include <QTreeWidget>

#include "Station/StationUIBase/qt/ListCtrlEx.h"
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"
#include "platform/ui/qt/ControlIds.h"

namespace hwconf32sheet::detail {

void BuildExposing(QDialog* dialog)
{
    dialog->setWindowTitle(Text("Exposing settings"));
    auto* grid = new QGridLayout(dialog);
    grid->addWidget(new QLabel(Text("Click the right mouse button on the selected line you want to edit."), dialog),
                    0, 0, 1, 3);
    auto* list = new QTreeWidget(dialog);
    list->setRootIsDecorated(false);
    list->setColumnCount(0);
    list->setMinimumSize(360, 220);
    ui::SetDlgCtrlID(list, 1052);
    grid->addWidget(list, 1, 0, 1, 3);
    QPushButton* close = Button(dialog, 1, "&Close");
    close->setDefault(true);
    grid->addWidget(close, 2, 2);
    // The editable list, right-aligned cells; it goes with its widget.
    auto* editable = new CListCtrlEx(2, TRUE);
    editable->SetSelfDelete(TRUE);
    editable->SubclassDlgItem(1052, dialog);
}

}  // namespace hwconf32sheet::detail
