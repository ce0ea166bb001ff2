// The helpers of the sheet's template builders.
#include "Station/hwconf32/sheet/detail/Controls.h"

#include <QHBoxLayout>

#include "platform/ui/qt/ControlIds.h"

namespace hwconf32sheet::detail {

// Builds the controls of the sheet's pages and places them in three grid columns: label, control,
// unit. Each control maker gives its control a parent, which owns it, and a dialog id, by which it
// can be found later. Group hands out the grid that Row, NumberRow and OkCancel then extend
// downwards, so the order of the calls is the order on the screen.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QLineEdit* Edit(QWidget* parent, int id, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    ui::SetDlgCtrlID(edit, id);
    return edit;
}

QCheckBox* Check(QWidget* parent, int id, const char* caption)
{
    auto* box = new QCheckBox(Text(caption), parent);
    ui::SetDlgCtrlID(box, id);
    return box;
}

QRadioButton* Radio(QWidget* parent, int id, const char* caption)
{
    auto* radio = new QRadioButton(Text(caption), parent);
    ui::SetDlgCtrlID(radio, id);
    return radio;
}

QPushButton* Button(QWidget* parent, int id, const char* caption)
{
    auto* button = new QPushButton(Text(caption), parent);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then press
    // whichever button has the focus. OkCancel makes its OK button the default explicitly.
    button->setAutoDefault(false);
    ui::SetDlgCtrlID(button, id);
    return button;
}

QComboBox* DropList(QWidget* parent, int id, std::initializer_list<const char*> items)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    for (const char* item : items)
        list->addItem(Text(item));
    ui::SetDlgCtrlID(list, id);
    return list;
}

QGroupBox* Group(QWidget* parent, const char* title, QGridLayout*& grid)
{
    auto* group = new QGroupBox(Text(title), parent);
    // Constructing the layout on the group also installs it there, so grid->parentWidget() is the
    // group in the row helpers.
    grid = new QGridLayout(group);
    return group;
}

void Row(QGridLayout* grid, const char* label, QWidget* control, const char* unit)
{
    // An empty QGridLayout already counts one row, so the first control lands in row 1 and row 0
    // stays empty.
    const int row = grid->rowCount();
    if (label != nullptr) {
        auto* text = new QLabel(Text(label), grid->parentWidget());
        text->setBuddy(control);
        grid->addWidget(text, row, 0);
    }
    grid->addWidget(control, row, 1);
    if (unit != nullptr)
        grid->addWidget(new QLabel(Text(unit), grid->parentWidget()), row, 2);
}

QLineEdit* NumberRow(QGridLayout* grid, int id, const char* label, const char* unit)
{
    QLineEdit* edit = Edit(grid->parentWidget(), id, 49);
    Row(grid, label, edit, unit);
    return edit;
}

void OkCancel(QWidget* parent, QGridLayout* grid, const char* okCaption)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = Button(parent, 1, okCaption);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(Button(parent, 2, "Cancel"));
    // The buttons span all three columns; addLayout takes over the parentless row.
    grid->addLayout(row, grid->rowCount(), 0, 1, 3);
}

}  // namespace hwconf32sheet::detail
