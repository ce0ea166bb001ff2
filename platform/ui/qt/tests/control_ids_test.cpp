/*
 * Checks how controls are found by number and by class name in small widget trees. SetDialogWindow
 * marks the widgets that bound a number search and that own the controls below them; the tests
 * then query hits and misses from both sides of such a boundary.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/ui/qt/AttachedControl.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/tests/NamedControls.h"

namespace {

TEST(ControlIds, SameIdOnEveryPageOfASheetDoesNotCollide)
{
    QDialog sheet;
    std::vector<QLineEdit*> edits;
    std::vector<QWidget*> pages;
    for (int page = 0; page < 5; ++page) {
        auto* p = new QWidget(&sheet);
        ui::SetDialogWindow(p);
        auto* group = new QGroupBox(p);
        auto* edit = new QLineEdit(group);
        ui::SetDlgCtrlID(edit, 1001);
        pages.push_back(p);
        edits.push_back(edit);
    }
    for (int page = 0; page < 5; ++page)
        EXPECT_EQ(ui::GetDlgItem(pages[page], 1001), edits[page]) << page;
    // The sheet does not reach into its pages.
    EXPECT_EQ(ui::GetDlgItem(&sheet, 1001), nullptr);
}

TEST(ControlIds, LookupInCreationOrderAndMisses)
{
    QWidget dialog;
    ui::SetDialogWindow(&dialog);
    auto* host = new QWidget(&dialog);
    // Nested under host, which was created before second. The search goes down into host before it
    // moves on to the next child, so the deeper edit wins the shared id 7.
    auto* first = new QLineEdit(host);
    auto* second = new QLineEdit(&dialog);
    ui::SetDlgCtrlID(first, 7);
    ui::SetDlgCtrlID(second, 7);
    EXPECT_EQ(ui::GetDlgItem(&dialog, 7), first);
    EXPECT_EQ(ui::GetDlgItem(&dialog, 8), nullptr);
    // Widgets without an id, such as host, report 0, so 0 must be a miss and not match the first
    // of them.
    EXPECT_EQ(ui::GetDlgItem(&dialog, 0), nullptr);
    EXPECT_EQ(ui::GetDlgItem(nullptr, 7), nullptr);
    EXPECT_EQ(ui::GetDlgCtrlID(host), 0);
    EXPECT_EQ(ui::GetDlgCtrlID(nullptr), 0);
}

TEST(ControlIds, OwnerPassesOverGroupBoxesAndLayoutHosts)
{
    QWidget top;
    auto* page = new QWidget(&top);
    ui::SetDialogWindow(page);
    auto* group = new QGroupBox(page);
    auto* host = new QWidget(group);
    auto* edit = new QLineEdit(host);
    auto* direct = new QLineEdit(&top);
    EXPECT_EQ(ui::OwnerWindow(edit), page);
    // top is not marked as a dialog; it owns direct because it is the top-level window.
    EXPECT_EQ(ui::OwnerWindow(direct), &top);
    EXPECT_EQ(ui::OwnerWindow(page), &top);
    EXPECT_EQ(ui::OwnerWindow(&top), nullptr);
    EXPECT_TRUE(ui::IsDialogWindow(page));
    EXPECT_FALSE(ui::IsDialogWindow(group));
}

TEST(AttachedControl, FoundByTheClassOrABaseName)
{
    QWidget widget;
    DerivedControl control;
    EXPECT_EQ(ui::AttachedControl(&widget), nullptr);
    ui::SetAttachedControl(&widget, &control);
    EXPECT_EQ(ui::AttachedControl(&widget), &control);
    EXPECT_EQ(ui::AttachedControl(&widget, "DerivedControl"), &control);
    EXPECT_EQ(ui::AttachedControl(&widget, "NamedControl"), &control);
    // The name is compared with the class chain of the control, not with that of the widget it is
    // attached to.
    EXPECT_EQ(ui::AttachedControl(&widget, "QWidget"), nullptr);
    ui::SetAttachedControl(&widget, nullptr);
    EXPECT_EQ(ui::AttachedControl(&widget), nullptr);
}

}  // namespace
