/*
 * Turns the events of an attached QComboBox into messages to the owner, a coloured frame and focus
 * moves. SubclassControl finds the widget and attaches to it, OnAttached connects the signals for
 * list choices and edits, and WidgetEvent then sees the widget's events, where true means the
 * event is finished and false leaves it to the combo box. The Return-pending flag links the focus
 * and key branches: focus from a neighbour clears it, and typing or a key-up sets it.
 */
#include "Station/StationUIBase/qt/TRVComboBoxEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "Station/StationUIBase/qt/detail/ControlKeys.h"
#include "Station/StationUIBase/qt/detail/ControlText.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/Keys.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Keys.h"

namespace {

constexpr size_t kFocusTextBytes = 49;

}  // namespace

CTRVComboBoxEx::CTRVComboBoxEx() { station_ui::detail::FollowFocus(); }

CTRVComboBoxEx::~CTRVComboBoxEx()
{
    // A handle that was never connected, as when no widget was attached, disconnects without
    // effect.
    disconnect(m_activated);
    disconnect(m_edited);
}

BOOL CTRVComboBoxEx::SubclassControl(UINT id, QWidget* parent, WORD notifyId)
{
    // Stored before the lookup, so the identifier changes even when the item is missing and FALSE
    // is returned.
    m_nID = notifyId;
    auto* combo = qobject_cast<QComboBox*>(ui::GetDlgItem(parent, static_cast<int>(id)));
    if (!combo)
        return FALSE;
    m_bDropList = combo->isEditable() ? FALSE : TRUE;
    return SubclassWindow(combo);
}

void CTRVComboBoxEx::OnAttached()
{
    QComboBox* combo = GetComboBox();
    // activated reports choices made by the user, not index changes made by the program.
    m_activated = connect(combo, &QComboBox::activated, this, [this](int) { OnCommand(TRV_COMBO_LIST_COMMAND); });
    // Only an editable combo box has a line edit; textEdited likewise leaves out text set by the
    // program.
    if (QLineEdit* edit = combo->lineEdit())
        m_edited = connect(edit, &QLineEdit::textEdited, this, [this](const QString&) { m_bChanged = TRUE; });
}

// A detached control hears no more of the widget's list choices and edits.
void CTRVComboBoxEx::OnDetached(QWidget*)
{
    disconnect(m_activated);
    disconnect(m_edited);
}

void CTRVComboBoxEx::OnCommand(int command)
{
    if (command == TRV_COMBO_LIST_COMMAND)
        ui::PostUserMessage(GetOwner(), WM_TRV_VALUECHANGED, m_nID, reinterpret_cast<LPARAM>(this));
}

bool CTRVComboBoxEx::WidgetEvent(QEvent* event)
{
    QComboBox* combo = GetComboBox();
    if (!combo)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        m_bChanged = FALSE;
        m_strFocusText = station_ui::detail::CutText(combo->currentText(), kFocusTextBytes);
        m_nLastSelection = combo->currentIndex();
        QWidget* from = station_ui::detail::FocusLosingWidget();
        // A Return that brought the focus here from a neighbour may still have its key-up to come.
        // With the flag cleared, that key-up only sets the flag again below, and the next Return
        // moves on. Focus from elsewhere leaves the flag alone.
        if (from && (from == station_ui::detail::TabNeighbour(combo, true) ||
                     from == station_ui::detail::TabNeighbour(combo, false)))
            m_bReturnPending = FALSE;
        return false;
    }
    case QEvent::FocusOut:
        // Without a widget that gains the focus the combo box keeps its state as it is.
        return QApplication::focusWidget() == nullptr;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ui::VirtualKeyFromQtKey(key->key()) == VK_RETURN)
            return m_bReturnAsTab != FALSE;  // the dialog's key; its key-up decides
        if (station_ui::detail::CharacterOf(*key) != 0) {
            m_bReturnPending = TRUE;
            m_bChanged = TRUE;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key produces repeated releases; only the real one counts.
        if (key->isAutoRepeat())
            return false;
        if (ui::VirtualKeyFromQtKey(key->key()) == VK_RETURN && m_bReturnAsTab && m_bReturnPending) {
            m_bReturnPending = FALSE;
            QPointer<QComboBox> target(combo);
            // Queued, so the focus moves after this key-up has been processed. If the combo box is
            // destroyed first, the call is dropped with it.
            QMetaObject::invokeMethod(
                combo, [target] { station_ui::detail::MoveFocusAsTab(target.data(), true); }, Qt::QueuedConnection);
            return true;
        }
        m_bReturnPending = TRUE;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // The combo box handles the release before the owner is told; returning true keeps it from
        // being handled twice.
        DefaultProcessing(event);
        ui::PostUserMessage(GetOwner(), WM_TRV_VALUECHANGED, m_nID, reinterpret_cast<LPARAM>(this));
        return true;
    }
    case QEvent::Paint:
        // The frame goes over the finished combo box, and returning true stops a second painting
        // that would cover it.
        DefaultProcessing(event);
        DrawFrame(combo, AskFrameColor(combo, reinterpret_cast<LPARAM>(this)));
        return true;
    default:
        return false;
    }
}
