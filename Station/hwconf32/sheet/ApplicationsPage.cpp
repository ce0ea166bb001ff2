// Template 339, "Applications": the settings of the station applications.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Lays out the applications page from top to bottom, appending each control at the grid's current
// row count, so the order of the calls is the order on screen. The settings for other files and
// the emulation switches sit in group boxes with layouts of their own. Values are not loaded or
// saved here.
void BuildApplications(QDialog* page)
{
    page->setWindowTitle(Text("Applications"));
    auto* grid = new QGridLayout(page);
    NumberRow(grid, 1067, "Default circumference:", "mm");
    Row(grid, "Rotation angle:", DropList(page, 1062, {"0", "180 ", "90 CW", "90 CCW"}));
    grid->addWidget(Check(page, 1063, "Flip Horizontal"), grid->rowCount(), 0, 1, 3);
    grid->addWidget(Check(page, 1064, "Flip Vertical"), grid->rowCount(), 0, 1, 3);
    QGridLayout* external = nullptr;
    grid->addWidget(Group(page, "Settings for NONE TRV Files", external), grid->rowCount(), 0, 1, 3);
    // Group has set the pointer to the layout inside the box; its parentWidget is the box, which
    // must own the check box.
    external->addWidget(Check(external->parentWidget(), 1065, "Autosave Files"), 0, 0);
    Row(grid, "Default path:", Edit(page, 1057, 259));
    // Row has just added the path line, so rowCount() - 1 puts the button beside it in column 2.
    grid->addWidget(Button(page, 1058, "Browse..."), grid->rowCount() - 1, 2);
    grid->addWidget(Check(page, 1060, "&Calibration Mode (Service only!)"), grid->rowCount(), 0, 1, 3);
    QGridLayout* emulation = nullptr;
    grid->addWidget(Group(page, "Emulation", emulation), grid->rowCount(), 0, 1, 3);
    emulation->addWidget(Check(emulation->parentWidget(), 1069, "Emulate PC side"), 0, 0);
    emulation->addWidget(Check(emulation->parentWidget(), 1070, "Emulate CAN"), 1, 0);
    emulation->addWidget(Check(emulation->parentWidget(), 1071, "Emulate KPD"), 2, 0);
    // The stretch goes to the empty row after the last, which keeps the controls together at the
    // top.
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
