// Template 104, "KOR/KOX": the laser engravers.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the laser engraver page, mixing the shared speed, fixing roller and repeat parts with
// rows of its own. The shared parts append to the same grid, so the order of the calls fixes the
// layout.
void BuildKorKox(QDialog* page)
{
    page->setWindowTitle(Text("KOR/KOX"));
    auto* grid = new QGridLayout(page);
    Row(grid, "&Lasertype", DropList(page, 1011, {"M500", "M800", "N1000", "88P-4", "Millennia 5i", "K250"}));
    AddRevolutionGroup(page, grid);
    AddFixingRollerRow(grid);
    AddRepeatGroup(page, grid);
    NumberRow(grid, 1066, "&Headmove / mm:");
    NumberRow(grid, 1034, "Home - Startp&os.");
    NumberRow(grid, 1081, "Power Reduction for low Speed", "%");
    // Each pair gives a control id and its caption; rowCount() is read again on every pass, so the
    // four boxes land on successive rows.
    for (const auto& [id, caption] : {std::pair{1016, "&Display exists on machine"},
                                      std::pair{1017, "&Counterbearing exists"},
                                      std::pair{1018, "&Autorepeatchangepos. exists"},
                                      std::pair{1019, "A&ntireflection exists"}})
        grid->addWidget(Check(page, id, caption), grid->rowCount(), 0, 1, 3);
    QGridLayout* mira = nullptr;
    grid->addWidget(Group(page, "miraKOR", mira), grid->rowCount(), 0, 1, 3);
    Row(mira, "Reset calibration:", Button(mira->parentWidget(), 1085, "&Reset"));
    QPushButton* details = Button(page, 1094, "ecoKOR Laser details");
    // The button starts hidden but is still added to the grid, so it has its place when shown;
    // until then Qt's layout gives it no space.
    details->hide();
    grid->addWidget(details, grid->rowCount(), 0, 1, 3, Qt::AlignLeft);
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace hwconf32sheet::detail
