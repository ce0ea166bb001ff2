// Template 337, "Operatormode".
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"

namespace hwconf32sheet::detail {

// Builds the operator mode dialog: a masked password field with its own Apply button, the mode
// list, and the OK and Cancel buttons. The list is created empty.
void BuildOperatorMode(QDialog* dialog)
{
    dialog->setWindowTitle(Text("Operatormode"));
    auto* grid = new QGridLayout(dialog);
    QLineEdit* password = Edit(dialog, 207, 9);
    password->setEchoMode(QLineEdit::Password);
    Row(grid, "&Enter your password\nto change the mode:", password);
    // Column 2 of the row just added, beside the password.
    grid->addWidget(Button(dialog, 1049, "&Apply"), grid->rowCount() - 1, 2);
    Row(grid, "Your &current mode:", DropList(dialog, 1048));
    OkCancel(dialog, grid);
}

}  // namespace hwconf32sheet::detail
