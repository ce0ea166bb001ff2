// The service tabs of the "Test" page (dialogs 115 to 131) and the "Progress" window (130).
// A tab's controls carry the ids of its range (ServiceTabs.h); outputs are read-only, and the
// "Successful" and "Syntax error" boxes show results without taking clicks.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"
#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/qt/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/UserMessage.h"

namespace velddrvqt::detail {

namespace {

using namespace velddrv;

// Places the controls of one tab: group boxes in a column (or side by side in a row), each a
// grid of labelled fields, check boxes and buttons.
class TabBuilder {
public:
    // The new layout installs itself on the tab, so the tab must not have a layout yet.
    TabBuilder(QWidget* tab, int templateId) : tab_(tab), t_(templateId), layout_(new QVBoxLayout(tab)) {}
    // Finishes the tab: the result boxes are added here, after the last group, so that they end up
    // at the bottom whatever the tab holds. The builder must therefore go out of scope while the
    // tab still exists.
    ~TabBuilder()
    {
        EndGrid();
        auto* results = new QHBoxLayout;
        // The first pair spells out its type, from which the list's element type is deduced; the
        // second then needs only braces.
        for (const auto& [n, caption] : {std::pair{kTabSuccessful, "Successful"}, {kTabSyntaxError, "Syntax error"}}) {
            QCheckBox* box = Check(tab_, t_, TabControl(t_, n), caption);
            // Ignoring the mouse stops clicks and refusing focus stops the space bar, while the
            // box stays enabled and is not drawn greyed.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            results->addWidget(box);
        }
        results->addStretch(1);
        // The stretch takes up the spare height, so the groups stay at the top and the results at
        // the bottom edge.
        layout_->addStretch(1);
        layout_->addLayout(results);
    }

    // A new group box; with `beside` it goes right of the previous one.
    TabBuilder& Group(const char* title, bool beside = false)
    {
        // Closes the previous group's grid before grid_ is pointed at the new one. A nested box
        // must have been left by then, or the stretch would go to the inner grid.
        EndGrid();
        QGroupBox* group = detail::Group(tab_, title, grid_);
        // Without an earlier row there is nothing to stand beside, so a first group opens a row
        // even with `beside` set.
        if (beside && row_) {
            row_->addWidget(group);
        } else {
            row_ = new QHBoxLayout;
            row_->addWidget(group);
            layout_->addLayout(row_);
        }
        parent_ = group;
        return *this;
    }
    // Takes two columns, the label in `col` and the edit in `col + 1`: a field at column 2 fills 2
    // and 3, and the next free column is 4. `n` is the control's number within the tab, which
    // TabControl turns into the id for this template. Group must have been called before, since
    // parent_ and grid_ are null until then.
    QLineEdit* Field(int row, int col, const char* label, int n, bool readOnly = false, int width = 90)
    {
        QLineEdit* edit = Edit(parent_, t_, TabControl(t_, n), 255);
        edit->setReadOnly(readOnly);
        edit->setMinimumWidth(width);
        Label(row, col, label, edit);
        grid_->addWidget(edit, row, col + 1);
        return edit;
    }
    // Takes two columns like Field. The list is created empty.
    QComboBox* ListField(int row, int col, const char* label, int n)
    {
        QComboBox* list = List(parent_, t_, TabControl(t_, n));
        Label(row, col, label, list);
        grid_->addWidget(list, row, col + 1);
        return list;
    }
    // With `output` the box only displays a state: it takes neither clicks nor focus. Without it
    // the user can set it. It fills one column, as its caption is part of the box.
    QCheckBox* CheckAt(int row, int col, const char* caption, int n, bool output = false)
    {
        QCheckBox* box = Check(parent_, t_, TabControl(t_, n), caption);
        if (output) {
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
        }
        grid_->addWidget(box, row, col);
        return box;
    }
    // Radio buttons with the same parent exclude one another, so the group box that is current at
    // the call decides which ones form a set.
    QRadioButton* RadioAt(int row, int col, const char* caption, int n)
    {
        QRadioButton* radio = Radio(parent_, t_, TabControl(t_, n), caption);
        grid_->addWidget(radio, row, col);
        return radio;
    }
    QPushButton* ButtonAt(int row, int col, const char* caption, int n)
    {
        QPushButton* button = Button(parent_, t_, TabControl(t_, n), caption);
        grid_->addWidget(button, row, col);
        return button;
    }
    // An edit without a label of its own.
    QLineEdit* Bare(int row, int col, int n, int width)
    {
        QLineEdit* edit = Edit(parent_, t_, TabControl(t_, n), 255);
        edit->setMaximumWidth(width);
        grid_->addWidget(edit, row, col);
        return edit;
    }
    // A group box inside the current one, which then takes the controls that follow; Leave goes
    // back to the outer box.
    TabBuilder& Nested(int row, int col, int span, const char* title)
    {
        // Both are saved first, because the Group call below overwrites grid_ through its
        // reference parameter. There is one saved level only, so a nested box must be left before
        // another is opened.
        outerParent_ = parent_;
        outerGrid_ = grid_;
        QGroupBox* group = detail::Group(parent_, title, grid_);
        // The inner box is placed in the outer grid like any other control, one row high and
        // `span` columns wide.
        outerGrid_->addWidget(group, row, col, 1, span);
        parent_ = group;
        return *this;
    }
    // Needs a Nested before it; otherwise it restores null pointers or an outer box from an
    // earlier group.
    TabBuilder& Leave()
    {
        parent_ = outerParent_;
        grid_ = outerGrid_;
        return *this;
    }
    QLabel* Text(int row, int col, int span, const char* text, int n = 0)
    {
        auto* label = new QLabel(QString::fromUtf8(text), parent_);
        label->setWordWrap(true);
        // With `n` 0 the label is plain text without id or object name; otherwise it can be found
        // like the other controls.
        if (n) {
            ui::SetDlgCtrlID(label, TabControl(t_, n));
            label->setObjectName(QStringLiteral("dialog%1_%2").arg(t_).arg(TabControl(t_, n)));
        }
        grid_->addWidget(label, row, col, 1, span);
        return label;
    }

private:
    // Rows keep their height; the room left goes below them.
    void EndGrid()
    {
        // rowCount is one past the last row, so with rows 0 to 3 in use the stretch goes to the
        // empty row 4. Before the first group there is no grid and nothing happens.
        if (grid_)
            grid_->setRowStretch(grid_->rowCount(), 1);
    }
    void Label(int row, int col, const char* text, QWidget* buddy)
    {
        auto* label = new QLabel(QString::fromUtf8(text), parent_);
        // Ties the label to its control, so that a shortcut in the label text would move the focus
        // there.
        label->setBuddy(buddy);
        grid_->addWidget(label, row, col);
    }

    QWidget* tab_;
    // The template id; it selects the id range and is part of the object names.
    int t_;
    QVBoxLayout* layout_;
    // The row of the latest group, to which a group with `beside` is added.
    QHBoxLayout* row_ = nullptr;
    // The box that owns new controls. It changes together with grid_, so that a control's parent
    // and its layout belong to the same box.
    QWidget* parent_ = nullptr;
    QGridLayout* grid_ = nullptr;
    // What Leave goes back to; set by Nested.
    QWidget* outerParent_ = nullptr;
    QGridLayout* outerGrid_ = nullptr;
};

// Only the serial number and the device type take input here; the other fields are read-only.
void General(TabBuilder& b)
{
    using G = GeneralTab;
    b.Group("Hardware information");
    b.Field(0, 0, "RXA/TQD id:", G::UnitId, true);
    b.Field(1, 0, "Firmware revision:", G::Firmware, true);
    b.Field(2, 0, "Device mask:", G::DeviceMask, true);
    b.Field(3, 0, "Serial number:", G::Serial);
    b.ListField(4, 0, "Device type:", G::DeviceType);
    b.Field(5, 0, "IFY id:", G::IfyId, true);
    b.Field(6, 0, "YKF revision:", G::YkfRevision, true, 220);
    b.ButtonAt(7, 1, "&Get", G::Get);
    b.Group("Reset");
    // Created empty but with an id, so its text can be set later.
    b.Text(0, 0, 1, "", G::Warning);
    b.ButtonAt(0, 1, "Re&set", G::Reset);
}

void Basic(TabBuilder& b)
{
    using B = BasicTab;
    b.Group("Hardware status");
    b.CheckAt(0, 0, "Error", B::Error);
    b.Field(0, 1, "Report:", B::ErrorReport, true);
    b.ButtonAt(1, 0, "&Get", B::GetStatus);
    b.ButtonAt(1, 1, "Set &Error", B::SetError);
    b.ButtonAt(1, 2, "&Reset", B::ResetUnits);
    // Stands to the right of the hardware status; the port access group after it starts a new row.
    b.Group("Operating hours", true);
    b.Field(0, 0, "Hours:", B::Hours);
    b.ButtonAt(1, 0, "Get", B::GetHours);
    b.ButtonAt(1, 1, "Set", B::SetHours);
    b.Group("Port access");
    b.Field(0, 0, "Port", B::Port);
    b.Field(1, 0, "Value", B::Value);
    b.Field(2, 0, "Tries", B::Tries);
    // The second pair of columns: label in 2, edit in 3. The Write and Read buttons in columns 1
    // and 3 thus line up under the edits.
    b.Field(0, 2, "Current", B::Current, true);
    b.Field(1, 2, "Okay", B::Okay, true);
    b.CheckAt(2, 2, "Display hex", B::DisplayHex);
    b.CheckAt(2, 3, "Fast", B::Fast);
    b.ButtonAt(3, 1, "&Write", B::Write);
    b.ButtonAt(3, 3, "&Read", B::Read);
}

void Io(TabBuilder& b)
{
    using I = IoTab;
    b.Group("Digital output");
    b.ListField(0, 0, "Output:", I::DigitalOutput);
    // This state is an input, chosen by the user before Set; the one of the digital input below is
    // an output and cannot be clicked.
    b.CheckAt(0, 2, "State", I::DigitalOutputState);
    b.ButtonAt(0, 3, "Set", I::SetDigital);
    b.Group("Digital input");
    b.ListField(0, 0, "Input:", I::DigitalInput);
    b.CheckAt(0, 2, "State", I::DigitalInputState, true);
    b.ButtonAt(0, 3, "Get", I::GetDigital);
    b.Group("Analog output");
    b.ListField(0, 0, "Output:", I::AnalogOutput);
    b.Field(0, 2, "Value:", I::AnalogOutputValue);
    // Column 4 because the value field already fills 2 and 3; in the analog input group the HEX
    // box takes 4 and moves the button to 5.
    b.ButtonAt(0, 4, "Set", I::SetAnalog);
    b.Group("Analog input");
    b.ListField(0, 0, "Input:", I::AnalogInput);
    b.Field(0, 2, "Value:", I::AnalogInputValue, true);
    b.CheckAt(0, 4, "HEX", I::AnalogHex);
    b.ButtonAt(0, 5, "Get", I::GetAnalog);
}

void OutputStatus(TabBuilder& b)
{
    using O = OutputStatusTab;
    b.Group("Output status");
    const std::pair<const char*, int> flags[] = {
        {"Params initialized", O::ParamsInitialized}, {"Write allowed", O::WriteAllowed},
        {"LL decoder ready", O::LlDecoderReady},      {"Pixel decoder ready", O::PixelDecoderReady},
        {"Outputheight reached", O::OutputHeightReached}, {"Repeatheight reached", O::RepeatHeightReached},
        {"Contigous", O::Contiguous}};
    // The seven flags fill rows 0 to 6, bank 0 gets row 7, bank 1 row 8 and the button row 9. A
    // flag added to the table moves the rest down by itself.
    int row = 0;
    for (const auto& [caption, n] : flags)
        b.CheckAt(row++, 0, caption, n, true);
    // The box and its counter share a row, so only the Field call after it advances `row`: box in
    // column 0, label in 1, edit in 2.
    b.CheckAt(row, 0, "Bank 0", O::Bank0, true);
    b.Field(row++, 1, "Counter:", O::Bank0Counter, true);
    b.CheckAt(row, 0, "Bank 1", O::Bank1, true);
    b.Field(row++, 1, "Counter:", O::Bank1Counter, true);
    b.ButtonAt(row, 2, "&Get", O::Get);
}

void Gvl(TabBuilder& b)
{
    using V = GvlTab;
    b.Group("Command");
    b.Field(0, 0, "Command:", V::Command, false, 200);
    b.Nested(1, 0, 2, "Bytes");
    // Four edits to a row: i = 5 lands in row 1, column 1. The ids run on from FirstField, so the
    // kFields numbers from there on must stay free for these edits.
    for (int i = 0; i < V::kFields; ++i)
        b.Bare(i / 4, i % 4, V::FirstField + i, 56);
    // Back to the command box, so that the tries and the buttons land below the bytes and not
    // among them.
    b.Leave();
    b.Field(2, 0, "Tries", V::Tries);
    b.ButtonAt(3, 0, "&Send", V::Send);
    b.ButtonAt(3, 1, "&Receive", V::Receive);
    b.ButtonAt(4, 1, "Clear", V::Clear);
    b.Group("Answer");
    b.Field(0, 0, "Answer:", V::Answer, true, 320);
    // The box of their own makes the three radios one exclusive set.
    b.Nested(1, 1, 1, "Display");
    b.RadioAt(0, 0, "ASCII", V::Ascii);
    b.RadioAt(0, 1, "Decimal", V::Decimal);
    b.RadioAt(0, 2, "Hex", V::Hex);
    b.Leave();
}

void Oks(TabBuilder& b)
{
    using K = OksTab;
    b.Group("OKS parameters");
    b.Field(0, 0, "Number of channels", K::Channels);
    // The mode is chosen from a list; the other four parameters are typed as text.
    b.ListField(1, 0, "Mode", K::Mode);
    b.Field(2, 0, "Offset", K::Offset);
    b.Field(3, 0, "Clock divider", K::ClockDivider);
    b.Field(4, 0, "Maximum power", K::MaximumPower);
    b.ButtonAt(5, 1, "&Set", K::Set);
}

// Serves two templates, 119 without and 124 with the extra controls of `rxa`. Both use the same
// control numbers; the ids differ through the builder's template id.
void OutputTest(TabBuilder& b, bool rxa)
{
    using O = OutputTestTab;
    b.Group("Output parameters");
    b.Field(0, 0, "Circumference", O::Circumference);
    b.Field(1, 0, "Output height", O::OutputHeight);
    b.Field(2, 0, "Sync delay", O::SyncDelay);
    b.Field(3, 0, "Advance factor", O::AdvanceFactor);
    // The extras go into columns 2 and 3 beside the first three rows, so the common fields keep
    // their places in both variants.
    if (rxa) {
        b.Field(0, 2, "Output begin", O::OutputBegin);
        b.Field(1, 2, "Pulse delay", O::PulseDelay);
        b.CheckAt(2, 2, "Inverted", O::Inverted);
    }
    b.Group("Data");
    b.Field(0, 0, "Data", O::Data);
    // Read-only, so the path is not typed here; the button beside it is for choosing the file.
    b.Field(1, 0, "File", O::DataFile, true, 240);
    b.ButtonAt(1, 2, "&Load file...", O::LoadFile);
    b.Group("Test");
    b.Field(0, 0, "Tries", O::Tries);
    b.Field(1, 0, "Delay", O::Delay);
    b.Field(0, 2, "Current", O::Current, true);
    b.Field(1, 2, "Okay", O::Okay, true);
    b.ButtonAt(2, 1, "&Write", O::Write);
    b.ButtonAt(2, 3, "Write &random", O::WriteRandom);
}

void Simmer(TabBuilder& b)
{
    using S = SimmerTab;
    b.Group("Simmer parameters");
    b.Field(0, 0, "Main frequency (Hz)", S::MainFrequency);
    // The limit of 600 is label text only: the edit itself takes up to 255 characters, like the
    // other fields.
    b.Field(1, 0, "Main duty (max. 600)", S::MainDuty);
    b.Field(2, 0, "Simmer delay (us)", S::SimmerDelay);
    b.Field(3, 0, "Simmer frequency (Hz)", S::SimmerFrequency);
    b.Field(4, 0, "Simmer duty", S::SimmerDuty);
    b.ListField(5, 0, "Simmer mode", S::SimmerMode);
    b.ButtonAt(6, 1, "&Set", S::Set);
}

void Axis(TabBuilder& b)
{
    using A = AxisTab;
    b.Group("Axis");
    // These two share the "Axis" box as parent, so choosing one clears the other without touching
    // the direction.
    b.RadioAt(0, 0, "Axis X", A::AxisX);
    b.RadioAt(0, 1, "Axis Z", A::AxisZ);
    b.Group("Status");
    b.CheckAt(0, 0, "Sensor left", A::SensorLeft, true);
    b.CheckAt(0, 1, "Sensor right", A::SensorRight, true);
    b.CheckAt(1, 0, "Switch left", A::SwitchLeft, true);
    b.CheckAt(1, 1, "Switch right", A::SwitchRight, true);
    b.CheckAt(2, 0, "Moving", A::Moving, true);
    b.Field(3, 0, "Remaining steps", A::RemainingSteps, true);
    b.ButtonAt(4, 1, "&Get", A::Get);
    b.Group("Parameters", true);
    // The direction radios sit in a box of their own, apart from the axis radios.
    b.Nested(0, 0, 2, "Direction");
    b.RadioAt(0, 0, "Home", A::Home);
    b.RadioAt(0, 1, "Front", A::Front);
    // Without this the controls below would go into the direction box, where row 1 and on are free
    // as well.
    b.Leave();
    b.CheckAt(1, 0, "Fast", A::Fast);
    b.CheckAt(1, 1, "Singlestep", A::SingleStep);
    b.Field(2, 0, "Position (steps)", A::Position);
    b.Field(3, 0, "Position done", A::PositionDone, true);
    b.ButtonAt(4, 0, "&Move", A::Move);
    b.ButtonAt(4, 1, "&Reference", A::Reference);
    b.ButtonAt(5, 0, "&Stop", A::Stop);
    // The & marks the letter after it: the caption reads "Ramp" and the shortcut is Alt+A, since
    // Alt+R belongs to "Reference". It is not an HTML entity.
    b.ButtonAt(5, 1, "R&amp", A::Ramp);
}

void Drum(TabBuilder& b)
{
    using D = DrumTab;
    // The field to set and the read-only one for the speed read back stand in separate rows, each
    // with its own button in column 2.
    b.Group("Drum speed");
    b.Field(0, 0, "Outputvalue", D::OutputValue);
    b.ButtonAt(0, 2, "&Set", D::SetSpeed);
    b.Field(1, 0, "U/min", D::Speed, true);
    b.ButtonAt(1, 2, "&Get", D::GetSpeed);
    b.Group("IPG and encoder pulses");
    b.Field(0, 0, "IPG pulses", D::IpgPulses);
    b.Field(1, 0, "Sync delay", D::SyncDelay);
    b.ListField(2, 0, "Prescaler", D::Prescaler);
    b.Field(0, 2, "Encoder A", D::EncoderA, true);
    b.Field(1, 2, "Encoder B", D::EncoderB, true);
    b.CheckAt(2, 2, "IPG ready", D::IpgReady, true);
    b.Field(3, 2, "Sync pulse", D::SyncPulse, true);
    // No & in these two captions: the drum speed buttons already use Alt+S and Alt+G, and a
    // shortcut given twice on a tab becomes ambiguous.
    b.ButtonAt(4, 1, "Set", D::SetPulses);
    b.ButtonAt(4, 3, "Get", D::GetPulses);
}

void Channel(TabBuilder& b)
{
    using C = ChannelTab;
    b.Group("Channels");
    b.Field(0, 0, "Channels", C::Channels);
    b.Field(0, 2, "Channel", C::Channel);
    b.Group("Parameters");
    b.Field(0, 0, "Power", C::Power);
    b.Field(1, 0, "Power increment", C::PowerIncrement);
    b.Field(2, 0, "Power decrement", C::PowerDecrement);
    b.CheckAt(3, 0, "Unregulated", C::Unregulated);
    b.ButtonAt(4, 1, "&Set", C::Set);
    // Shares a row with the parameters. The output group below is added without `beside` and so
    // starts a row of its own.
    b.Group("Status", true);
    const std::pair<const char*, int> values[] = {
        {"Power", C::StatusPower},         {"Power set", C::PowerSet},
        {"Laser set value", C::LaserSet},  {"AOM set value", C::AomSet},
        {"Laser temperature", C::LaserTemperature}, {"AOM inflow temp.", C::AomInflow},
        {"AOM outflow temp.", C::AomOutflow},       {"Laser water flow", C::LaserFlow},
        {"AOM water flow", C::AomFlow}};
    // The nine values fill rows 0 to 8, "Stable" and "On" share row 9, the critical error has row
    // 10 and the button row 11.
    int row = 0;
    for (const auto& [label, n] : values)
        b.Field(row++, 0, label, n, true, 70);
    b.CheckAt(row, 0, "Stable", C::Stable, true);
    // Only this second call advances `row`, which keeps both boxes on one line.
    b.CheckAt(row++, 1, "On", C::On, true);
    b.CheckAt(row++, 0, "Critical error", C::CriticalError, true);
    b.ButtonAt(row, 1, "&Get", C::Get);
    b.Group("Output");
    // Unlike the boxes of the status group, these two can be clicked: they are inputs.
    b.CheckAt(0, 0, "Shutter open", C::ShutterOpen);
    b.CheckAt(0, 1, "Output !!!!!!!!!", C::OutputExplicit);
}

void Ykf(TabBuilder& b)
{
    using Y = YkfTab;
    b.Group("Flash file");
    // Read-only like the data file of the output test; it is wide because it shows a path.
    b.Field(0, 0, "File", Y::File, true, 300);
    b.ButtonAt(0, 2, "&Load file...", Y::LoadFile);
    b.ButtonAt(1, 1, "&Flash", Y::Flash);
    b.ButtonAt(1, 2, "&Upload", Y::Upload);
}

}  // namespace

// Fills any widget, so the same code serves a tab inside a page and a dialog of its own. The ids
// come from `templateId` and not from the widget, which keeps them equal in both uses.
void BuildServiceTab(QWidget* tab, int templateId)
{
    tab->setObjectName(QStringLiteral("dialog%1").arg(templateId));
    TabBuilder b(tab, templateId);
    // The case labels must keep step with kServiceTabs: an id listed there without a case here
    // gives a tab with nothing but the two result boxes. Those are added when `b` is destroyed at
    // the end of the function.
    switch (templateId) {
    case 116: General(b); break;
    case 117: Basic(b); break;
    case 118: Io(b); break;
    case 120: OutputStatus(b); break;
    case 115: Gvl(b); break;
    case 121: Oks(b); break;
    case 119: OutputTest(b, false); break;
    case 122: Simmer(b); break;
    case 124: OutputTest(b, true); break;
    case 125: Axis(b); break;
    case 131: Drum(b); break;
    case 126: Channel(b); break;
    case 128: Ykf(b); break;
    default: break;
    }
}

void BuildProgressWindow(QDialog* dialog)
{
    NamePage(dialog, kProgressTemplate);
    dialog->setWindowTitle(QStringLiteral("Progress"));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(dialog);
    ui::SetDlgCtrlID(text, IDC_PROGRESS_TEXT);
    text->setObjectName(QStringLiteral("dialog%1_%2").arg(kProgressTemplate).arg(IDC_PROGRESS_TEXT));
    text->setMinimumWidth(280);
    layout->addWidget(text);
    auto* bar = new QProgressBar(dialog);
    ui::SetDlgCtrlID(bar, IDC_PROGRESS_BAR);
    bar->setObjectName(QStringLiteral("dialog%1_%2").arg(kProgressTemplate).arg(IDC_PROGRESS_BAR));
    // Thousandths of the whole, so a position text of "500" shows half. QProgressBar ignores
    // values outside the range, and text that is not a number converts to 0.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    // The logic sets the bar's position as its text.
    QObject::connect(bar, &QWidget::windowTitleChanged, bar,
                     [bar](const QString& position) { bar->setValue(position.toInt()); });
    layout->addWidget(bar);
    // IDCANCEL is the standard Windows id of a dialog's cancel button.
    layout->addWidget(Button(dialog, kProgressTemplate, IDCANCEL, "&Cancel"), 0, Qt::AlignRight);
    // The window's loop: a step of the logic each time the events have been processed.
    auto* timer = new QTimer(dialog);
    // An interval of 0 fires whenever the event queue has been worked off, so painting and the
    // Cancel button get their turn between two steps. A step that runs long blocks both.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, dialog,
                     [dialog] { ui::SendUserMessage(dialog, kProgressStep, 0, 0); });
    // Once the dialog has finished, no further step may reach its logic. The timer is also a child
    // of the dialog and goes with it.
    QObject::connect(dialog, &QDialog::finished, timer, &QTimer::stop);
    // Started while building, but the first step comes only when an event loop runs.
    timer->start();
}

}  // namespace velddrvqt::detail
