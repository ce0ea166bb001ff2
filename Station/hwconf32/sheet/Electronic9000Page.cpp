// Template 120, "Electronic 9000": the connection of the 9000-generation electronics.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the connection page for the 9000 electronics: three text rows for address, retries and
// log size, then two check boxes across all three columns. Retries and size are plain edits at
// this point, with no numeric check added here.
void BuildElectronic9000(QDialog* page)
{
    page->setWindowTitle(Text("Electronic 9000"));
    auto* grid = new QGridLayout(page);
    Row(grid, "&Device 9000 IP Address:", Edit(page, 1073, 254));
    Row(grid, "&Connection retries:", Edit(page, 1075, 254));
    Row(grid, "&LogFile size:", Edit(page, 1076, 254), "kB");
    grid->addWidget(Check(page, 1074, "&Automaticaly connect on Startup"), grid->rowCount(), 0, 1, 3);
    grid->addWidget(Check(page, 1079, "Miss VxWorksSetup-Download (Development only)"), grid->rowCount(), 0, 1, 3);
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
