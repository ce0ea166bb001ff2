// The parts several machine pages share.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Supplies the rows that several machine pages have in common, each appended at the end of the
// caller's grid. The two groups need the page as parent for their box, while the fixing roller row
// goes straight into the grid. Speed limits and roller maximum start disabled; repeat limits stay
// editable.
void AddRevolutionGroup(QWidget* page, QGridLayout* grid)
{
    QGridLayout* revolution = nullptr;
    grid->addWidget(Group(page, "Revolution p. minute", revolution), grid->rowCount(), 0, 1, 3);
    NumberRow(revolution, 1012, "M&inimum:")->setEnabled(false);
    NumberRow(revolution, 1013, "&Maximum:")->setEnabled(false);
}

void AddRepeatGroup(QWidget* page, QGridLayout* grid)
{
    QGridLayout* repeat = nullptr;
    grid->addWidget(Group(page, "Possible Repeat / mm", repeat), grid->rowCount(), 0, 1, 3);
    NumberRow(repeat, 1020, "Minim&um:");
    NumberRow(repeat, 1021, "Ma&ximum:");
}

void AddFixingRollerRow(QGridLayout* grid) { NumberRow(grid, 1015, "Fixingroller max.:")->setEnabled(false); }

}  // namespace hwconf32sheet::detail
