// Template 109, "WRP": the plotters.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the plotter page: the shared speed group, distances, scan optic list and default power,
// appended in screen order.
void BuildWrp(QDialog* page)
{
    page->setWindowTitle(Text("WRP"));
    auto* grid = new QGridLayout(page);
    AddRevolutionGroup(page, grid);
    NumberRow(grid, 1039, "&Headmove dist. / mm:");
    NumberRow(grid, 1034, "Home - Startp&os.");
    NumberRow(grid, 1022, "&Drum circumference / mm:");
    // Same id and same item order as on the WDS page, so an index means the same optic on both.
    Row(grid, "&Scanoptic:", DropList(page, 1024, {"RGB", "XYZ"}));
    NumberRow(grid, 1028, "D&ist. Xenon - Laserdiode:");
    NumberRow(grid, 1014, "&Default plotpower:");
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
