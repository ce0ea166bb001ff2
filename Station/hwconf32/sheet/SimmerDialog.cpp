// Template 122, "ecoKOR Simmer".
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

void BuildSimmer(QDialog* dialog)
{
    dialog->setWindowTitle(Text("ecoKOR Simmer"));
    auto* grid = new QGridLayout(dialog);
    NumberRow(grid, 1086, "Freqency", "kHz");
    // The main duty cycle is kept but not shown.
    QLineEdit* duty = Edit(dialog, 1087, 49);
    duty->hide();
    NumberRow(grid, 1088, "Simmer Delay", "\xC2\xB5s");
    NumberRow(grid, 1089, "Simmer freq.", "kHz");
    NumberRow(grid, 1090, "Simmer Duty Cycle", "%");
    Row(grid, "Off Sync.", DropList(dialog, 1092, {"Off", "1/2 Pixel", "1 Pixel"}));
    OkCancel(dialog, grid);
}

}  // namespace hwconf32sheet::detail
