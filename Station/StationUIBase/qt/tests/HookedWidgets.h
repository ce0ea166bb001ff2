// Widget classes of their own for the edit hook tests: a combo box subclass (its line edit is
// hooked) and a line edit subclass (someone else's edit, never hooked).
#pragma once

#include <QComboBox>
#include <QLineEdit>

class OwnComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

class OwnLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};
