// The helpers of the page builders.
#include "Driver/VELDDrvCoInstaller/qt/Controls.h"

#include "platform/ui/qt/ControlIds.h"

namespace velddrvqt::detail {

namespace {

// Gives a finished control its two identities: the numeric id set through SetDlgCtrlID and an
// object name built from template and id, so template 116 with id 5 gives "dialog116_5". It hands
// back the same pointer in its own type, which lets the builders return it directly.
template <class T>
T* Named(T* control, int templateId, int id)
{
    ui::SetDlgCtrlID(control, id);
    control->setObjectName(QStringLiteral("dialog%1_%2").arg(templateId).arg(id));
    return control;
}

}  // namespace

void NamePage(QWidget* page, int templateId) { page->setObjectName(QStringLiteral("dialog%1").arg(templateId)); }

QLineEdit* Edit(QWidget* page, int templateId, int id, int maxLength)
{
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(maxLength);
    return Named(edit, templateId, id);
}

QCheckBox* Check(QWidget* page, int templateId, int id, const char* caption)
{
    return Named(new QCheckBox(QString::fromUtf8(caption), page), templateId, id);
}

QRadioButton* Radio(QWidget* page, int templateId, int id, const char* caption)
{
    return Named(new QRadioButton(QString::fromUtf8(caption), page), templateId, id);
}

QPushButton* Button(QWidget* page, int templateId, int id, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), page);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter typed in an edit
    // would then press one of them.
    button->setAutoDefault(false);
    return Named(button, templateId, id);
}

QComboBox* List(QWidget* page, int templateId, int id)
{
    auto* list = new QComboBox(page);
    // Lists are filled after the page is laid out: room for the longest id names from the start.
    list->setMinimumContentsLength(30);
    // With this policy the width follows the minimum length set above and not the items, so
    // filling the list later does not shift the layout.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return Named(list, templateId, id);
}

QGroupBox* Group(QWidget* parent, const char* title, QGridLayout*& grid)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    // Built on the group, the grid becomes its layout and belongs to it; the caller's pointer is
    // overwritten and only borrowed.
    grid = new QGridLayout(group);
    return group;
}

}  // namespace velddrvqt::detail
