// Template 102, "Base settings": the first page of the setup sheet.
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "Station/hwconf32/sheet/detail/Controls.h"
#include "platform/ui/qt/ControlIds.h"

namespace hwconf32sheet::detail {

// Stacks the hardware group, the regional group, the operator mode button and the report group in
// fixed rows 0 to 3 of the page's grid. Each group hands back an inner layout, and its controls
// are created on that layout's parent widget. The device and language lists are created without
// items.
void BuildBaseSettings(QDialog* page)
{
    page->setWindowTitle(Text("Base settings"));
    auto* grid = new QGridLayout(page);

    QGridLayout* hardware = nullptr;
    grid->addWidget(Group(page, "&Hardware", hardware), 0, 0);
    Row(hardware, "Device:", DropList(hardware->parentWidget(), 1003));
    hardware->addWidget(Button(hardware->parentWidget(), 1038, "Reset dela&y"), hardware->rowCount(), 1);
    auto* emulation = new QLabel(hardware->parentWidget());
    // The label starts without text; its control id is what lets other code find it.
    ui::SetDlgCtrlID(emulation, 1072);
    hardware->addWidget(emulation, hardware->rowCount(), 0, 1, 2);

    QGridLayout* regional = nullptr;
    grid->addWidget(Group(page, "&Regional settings", regional), 1, 0);
    Row(regional, "Language:", DropList(regional->parentWidget(), 1040));
    QGridLayout* measure = nullptr;
    // Measure opens a new row in column 0, and Resolution below uses rowCount() - 1 to join that
    // row in column 1. Swapping the two calls would break the pairing.
    regional->addWidget(Group(regional->parentWidget(), "Measure", measure), regional->rowCount(), 0);
    // Qt makes radio buttons exclusive among those with the same parent, so the unit pair and the
    // resolution pair need separate boxes.
    measure->addWidget(Radio(measure->parentWidget(), 1041, "&Millimeter (mm)"), 0, 0);
    measure->addWidget(Radio(measure->parentWidget(), 1042, "&Inch"), 1, 0);
    QGridLayout* resolution = nullptr;
    regional->addWidget(Group(regional->parentWidget(), "Resolution", resolution), regional->rowCount() - 1, 1);
    // The ids run against the screen order here: 1044 is the upper button and 1043 the lower.
    resolution->addWidget(Radio(resolution->parentWidget(), 1044, "&dpmm"), 0, 0);
    resolution->addWidget(Radio(resolution->parentWidget(), 1043, "d&pi"), 1, 0);

    grid->addWidget(Button(page, 1046, "&Change OP-Mode..."), 2, 0, Qt::AlignLeft);

    QGridLayout* report = nullptr;
    grid->addWidget(Group(page, "Print report", report), 3, 0);
    report->addWidget(Check(report->parentWidget(), 1095, "Print report"), 0, 0, 1, 3);
    Row(report, "Displayed machinename", Edit(report->parentWidget(), 1096, 49));
    Row(report, "Minimal length to be reported", Edit(report->parentWidget(), 1097, 49), "mm");
    // Row 4 holds nothing and takes the spare height; another group added below would have to move
    // this index too.
    grid->setRowStretch(4, 1);
}

}  // namespace hwconf32sheet::detail
