// Template 338, "MB/ZEB": the exposers and multi-beam heads.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the page for exposers and multi-beam heads: the shared machine parts first, then the
// distances and lamp width, then a group of valve settings, and last a button for the exposing
// values.
void BuildMbZeb(QDialog* page)
{
    page->setWindowTitle(Text("MB/ZEB"));
    auto* grid = new QGridLayout(page);
    AddRevolutionGroup(page, grid);
    AddFixingRollerRow(grid);
    AddRepeatGroup(page, grid);
    NumberRow(grid, 1066, "&Headmove / mm:");
    NumberRow(grid, 1034, "Home - Startp&os.");
    NumberRow(grid, 1022, "&Drum circumference / mm:");
    NumberRow(grid, 1080, "Lamp Width");
    QGridLayout* valves = nullptr;
    grid->addWidget(Group(page, "Valves", valves), grid->rowCount(), 0, 1, 3);
    NumberRow(valves, 1035, "&Count:");
    // Id 1038 is also the reset delay button on the base settings page, so a control id is unique
    // only within its own page.
    NumberRow(valves, 1038, "Valve to start &with:");
    NumberRow(valves, 619, "Rows betw. &2 Valves:");
    NumberRow(valves, 1036, "&Distance: / mm");
    NumberRow(valves, 1059, "Dist. me&asured: / mm");
    NumberRow(valves, 1037, "um After o&ne block:");
    QPushButton* exposing = Button(page, 1051, "Exposing settings...");
    // Hidden at first, though its row in the grid is already reserved.
    exposing->hide();
    grid->addWidget(exposing, grid->rowCount(), 0, 1, 3, Qt::AlignLeft);
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
