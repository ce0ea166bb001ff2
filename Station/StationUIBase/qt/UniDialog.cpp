// The dialog base.
#include "Station/StationUIBase/qt/UniDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QShowEvent>

#include "platform/ui/MessageBox.h"
#include "platform/ui/qt/QtWindow.h"

namespace {

// The CTLCOLOR_ type of a control by its class name; -1 for controls that are not coloured.
int ColourTypeOf(QWidget* control)
{
    const CString name = ui::QtWindow::Of(control)->ClassName();
    if (name == "Edit")
        return CTLCOLOR_EDIT;
    // The cast is unchecked, so ClassName must answer "ComboBox" only for a QComboBox.
    if (name == "ComboBox")
        return static_cast<QComboBox*>(control)->isEditable() ? CTLCOLOR_EDIT : CTLCOLOR_LISTBOX;
    if (name == "ListBox")
        return CTLCOLOR_LISTBOX;
    if (name == "Button")
        return CTLCOLOR_BTN;
    if (name == "Static")
        return CTLCOLOR_STATIC;
    return -1;
}

}  // namespace

CUniDialog::CUniDialog(UINT templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CUniDialog::~CUniDialog() = default;

BOOL CUniDialog::UpdateData(BOOL saveAndValidate)
{
    return ui::UpdateData([this](CDataExchange* pDX) { DoDataExchange(pDX); }, ui::QtWindow::Of(this),
                          saveAndValidate);
}

void CUniDialog::DoDataExchange(CDataExchange*) {}

BOOL CUniDialog::OnInitDialog()
{
    // A size set beforehand is kept; either way the size must be settled before centring.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    ui::QtWindow::Of(this)->Center();
    UpdateData(FALSE);
    ColourControls();
    return TRUE;
}

QBrush CUniDialog::OnCtlColor(QPalette&, QWidget*, UINT nCtlColor)
{
    const QPalette& own = palette();
    return nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX ? own.brush(QPalette::Base)
                                                                        : own.brush(QPalette::Window);
}

void CUniDialog::ColourControls()
{
    // An OnCtlColor override that changes the dialog's own palette leads through changeEvent back
    // here; the flag stops that nested pass.
    if (m_bColouring)
        return;
    m_bColouring = true;
    for (QWidget* control : findChildren<QWidget*>()) {
        const int type = ColourTypeOf(control);
        if (type < 0)
            continue;
        QPalette colours = control->palette();
        const QBrush brush = OnCtlColor(colours, control, static_cast<UINT>(type));
        const bool base = type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX;
        // Set after OnCtlColor, so the returned brush replaces one the override put in the same
        // role.
        colours.setBrush(base ? QPalette::Base : QPalette::Window, brush);
        control->setPalette(colours);
        // A static given the dialog's own window brush stays unfilled and its parent shows
        // through; given a yellow one it is filled, until a later pass returns the default again.
        if (!base)
            control->setAutoFillBackground(brush != palette().brush(QPalette::Window));
    }
    m_bColouring = false;
}

// OnOK and OnCancel must close through done(): calling accept() or reject() from them would
// recurse without end.
void CUniDialog::accept() { OnOK(); }
void CUniDialog::reject() { OnCancel(); }

void CUniDialog::OnOK()
{
    if (UpdateData(TRUE))
        done(IDOK);
}

void CUniDialog::OnCancel() { done(IDCANCEL); }

void CUniDialog::showEvent(QShowEvent* event)
{
    // Later shows skip this, so hiding and reopening the dialog keeps what the controls hold.
    // Spontaneous shows come from the window system, such as a restore after minimising.
    if (!m_bInitialised && !event->spontaneous()) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CUniDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Brushes set on the controls don't follow the dialog's palette, so they are worked out again.
    if (m_bInitialised && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        ColourControls();
}
