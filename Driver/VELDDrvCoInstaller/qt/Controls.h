// Small helpers of the page builders: controls made with their id, caption and object name.
// GUI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace velddrvqt::detail {

// Names the page after its dialog.
void NamePage(QWidget* page, int templateId);
QLineEdit* Edit(QWidget* page, int templateId, int id, int maxLength);
QCheckBox* Check(QWidget* page, int templateId, int id, const char* caption);
QRadioButton* Radio(QWidget* page, int templateId, int id, const char* caption);
QPushButton* Button(QWidget* page, int templateId, int id, const char* caption);
QGroupBox* Group(QWidget* parent, const char* title, QGridLayout*& grid);
QComboBox* List(QWidget* page, int templateId, int id);

void BuildSettingsPage(QDialog* page);  // 112
void BuildTestPage(QDialog* page);      // 114
// The controls of the service tab of dialog `templateId` (115 to 131) into `tab`.
void BuildServiceTab(QWidget* tab, int templateId);
void BuildProgressWindow(QDialog* dialog);  // 130

}  // namespace velddrvqt::detail
