// Small helpers of the sheet's template builders: controls made with their id and caption,
// and the rows of a grid (label, control, unit). GUI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include <initializer_list>

namespace hwconf32sheet::detail {

QString Text(const char* utf8);

QLineEdit* Edit(QWidget* parent, int id, int maxLength);
QCheckBox* Check(QWidget* parent, int id, const char* caption);
QRadioButton* Radio(QWidget* parent, int id, const char* caption);
QPushButton* Button(QWidget* parent, int id, const char* caption);
// A drop-down list that the operator cannot type into, with its items.
QComboBox* DropList(QWidget* parent, int id, std::initializer_list<const char*> items = {});
// A group box with a grid of its own.
QGroupBox* Group(QWidget* parent, const char* title, QGridLayout*& grid);

// Adds a row to the grid: the label (its buddy the control), the control and an optional unit.
void Row(QGridLayout* grid, const char* label, QWidget* control, const char* unit = nullptr);
// A number edit row (at most 49 characters): the edit.
QLineEdit* NumberRow(QGridLayout* grid, int id, const char* label, const char* unit = nullptr);
// The OK and Cancel buttons (ids 1 and 2) in a row at the bottom of the grid.
void OkCancel(QWidget* parent, QGridLayout* grid, const char* okCaption = "OK");

}  // namespace hwconf32sheet::detail
