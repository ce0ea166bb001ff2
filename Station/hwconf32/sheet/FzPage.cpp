// Template 108, "FZ".
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the FZ page by placing the shared speed group first and then its own number rows and the
// display check box. Each piece is appended at the end of the grid, so moving a call moves the
// control on screen.
void BuildFz(QDialog* page)
{
    page->setWindowTitle(Text("FZ"));
    auto* grid = new QGridLayout(page);
    AddRevolutionGroup(page, grid);
    NumberRow(grid, 1023, "&Headmove dist. / mm:");
    NumberRow(grid, 1022, "&Drum circumference / mm:");
    NumberRow(grid, 1014, "&Default plotpower:");
    grid->addWidget(Check(page, 1016, "&Display exists on machine"), grid->rowCount(), 0, 1, 3);
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
