// Template 112, "Settings": the device parameters of a board.
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/qt/Controls.h"

namespace velddrvqt::detail {

namespace {

using namespace velddrv;
// Template id given to each control builder below; together with the control id it makes up the
// control's object name.
constexpr int T = kSettingsTemplate;

// One axis of the sensor and switch masks: its four bits under "Invert" and "Disable".
QWidget* AxisTab(QWidget* page, int firstBit)
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    grid->addWidget(new QLabel(QStringLiteral("Invert"), tab), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Disable"), tab), 0, 2);
    // Bit order: sensor left, switch left, sensor right, switch right.
    const struct {
        const char* caption;
        // Offset within the axis' four bits. The rows list both sensors before both switches while
        // the bits alternate between them, so the order on screen is not the order of the bits.
        int bit;
    } rows[] = {{"Sensor left", 0}, {"Sensor right", 2}, {"Switch left", 1}, {"Switch right", 3}};
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), tab), row, 0);
        // With firstBit 4, the row "Sensor right" gives 4 + 2 = 6, so its box is IDC_INVERT_FIRST
        // + 6 and stands for bit 6 of the mask.
        grid->addWidget(Check(page, T, IDC_INVERT_FIRST + firstBit + r.bit, ""), row, 1);
        grid->addWidget(Check(page, T, IDC_DISABLE_FIRST + firstBit + r.bit, ""), row, 2);
        ++row;
    }
    // The boxes belong to the tab; they were made with the page as parent for their ids.
    for (int i = 0; i < grid->count(); ++i)
        if (QWidget* w = grid->itemAt(i)->widget())
            w->setParent(tab);
    return tab;
}

}  // namespace

void BuildSettingsPage(QDialog* page)
{
    NamePage(page, T);
    page->setWindowTitle(QString::fromUtf8(kSettingsTitle));
    auto* layout = new QGridLayout(page);

    // Each Group() call below points this at the new box's own grid, so the widgets of one box
    // must be added before the next call.
    QGridLayout* grid = nullptr;
    QGroupBox* board = Group(page, "Board", grid);
    grid->addWidget(Radio(board, T, IDC_BOARD_PZJ, "PZJ"), 0, 0);
    grid->addWidget(Radio(board, T, IDC_BOARD_LOGIO, "LOGIO"), 0, 1);
    layout->addWidget(board, 0, 0);

    QGroupBox* units = Group(page, "Units", grid);
    const char* unitCaptions[] = {"IPG", "QDX", "GVL", "YKF", "COM"};
    // The ids from IDC_UNIT_IPG on must be consecutive and in caption order. Three boxes fill a
    // row: i = 4, "COM", lands in row 1, column 1.
    for (int i = 0; i < 5; ++i)
        grid->addWidget(Check(units, T, IDC_UNIT_IPG + i, unitCaptions[i]), i / 3, i % 3);
    layout->addWidget(units, 1, 0);

    QGroupBox* output = Group(page, "Output unit", grid);
    const char* outputCaptions[] = {"RXA", "TQD", "PZE", "None"};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(Radio(output, T, IDC_OUTPUT_RXA + i, outputCaptions[i]), 0, i);
    layout->addWidget(output, 2, 0);

    QGroupBox* channel = Group(page, "Channel- status/control", grid);
    const char* channelCaptions[] = {"Off", "GVL", "Serial", "YKF"};
    auto* radios = new QHBoxLayout;
    for (int i = 0; i < 4; ++i)
        radios->addWidget(Radio(channel, T, IDC_CHANNEL_OFF + i, channelCaptions[i]));
    // Spans three columns so that the radio buttons do not widen the column of the COM label below
    // them.
    grid->addLayout(radios, 0, 0, 1, 3);
    auto* comLabel = new QLabel(QStringLiteral("COM:"), channel);
    QLineEdit* com = Edit(channel, T, IDC_CHANNEL_COM, 3);
    com->setMaximumWidth(60);
    comLabel->setBuddy(com);
    grid->addWidget(comLabel, 1, 0);
    grid->addWidget(com, 1, 1, Qt::AlignLeft);
    layout->addWidget(channel, 3, 0);

    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    QGroupBox* sensors = Group(page, "Sensors && switches", grid);
    auto* tabs = new QTabWidget(sensors);
    // Bits 0 to 3 of the masks belong to axis X, bits 4 to 7 to axis Z.
    tabs->addTab(AxisTab(sensors, 0), QStringLiteral("Axis X"));
    tabs->addTab(AxisTab(sensors, 4), QStringLiteral("Axis Z"));
    grid->addWidget(tabs, 0, 0);
    layout->addWidget(sensors, 0, 1, 3, 1);

    QGroupBox* options = Group(page, "Options", grid);
    const char* flagCaptions[] = {"Enable: Trimmode",   "Enable: Interrupts", "Enable: Fast Write",
                                  "Enable: DMA",        "Enable: Memory test", "Is plotter",
                                  "Invert: fast <-> slow"};
    // Seven consecutive ids, two to a row; the last, i = 6, stands alone in row 3.
    for (int i = 0; i < 7; ++i)
        grid->addWidget(Check(options, T, IDC_ENABLE_TRIMMODE + i, flagCaptions[i]), i / 2, i % 2);
    layout->addWidget(options, 3, 1);

    auto* srec = new QHBoxLayout;
    auto* srecLabel = new QLabel(QStringLiteral("SREC File:"), page);
    QLineEdit* path = Edit(page, T, IDC_SREC_FILE, static_cast<int>(kMaxSrecPathLength));
    srecLabel->setBuddy(path);
    srec->addWidget(srecLabel);
    srec->addWidget(path, 1);
    srec->addWidget(Button(page, T, IDC_SREC_LOAD, "&Load"));
    layout->addLayout(srec, 4, 0, 1, 2);
    // Row 5 is empty and takes the spare height, which keeps the boxes above it together.
    layout->setRowStretch(5, 1);
}

}  // namespace velddrvqt::detail
