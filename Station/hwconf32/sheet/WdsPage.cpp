// Template 106, "WDS": the drum scanners.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the drum scanner page from the shared speed group, three number rows, the scan optic list
// and the display check box.
void BuildWds(QDialog* page)
{
    page->setWindowTitle(Text("WDS"));
    auto* grid = new QGridLayout(page);
    AddRevolutionGroup(page, grid);
    // Head move and start position use ids 1026 and 1027 here, not the 1039 and 1034 of the WRP
    // page.
    NumberRow(grid, 1026, "&Headmove dist. / mm:");
    NumberRow(grid, 1027, "Home - Startp&os.");
    NumberRow(grid, 1022, "&Drum circumference / mm:");
    Row(grid, "&Scanoptic:", DropList(page, 1024, {"RGB", "XYZ"}));
    grid->addWidget(Check(page, 1016, "&Display exists on machine"), grid->rowCount(), 0, 1, 3);
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
