/*
 * Filters the events of a line edit to add stepping, key translation, change reporting and a
 * frame. A key press goes through OnKeyDown and, if not handled there, through OnChar; when both
 * return false the edit processes it itself. Both steps and Step set m_bChanged, which FocusIn
 * clears and FocusOut reads to decide whether the owner is told.
 */
#include "Station/StationUIBase/qt/EditEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "Station/StationUIBase/qt/detail/ControlKeys.h"
#include "Station/StationUIBase/qt/detail/ControlText.h"
#include "platform/ui/qt/Keys.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Format.h"
#include "platform/win32/Keys.h"

namespace {

constexpr size_t kFocusTextBytes = 48;  // the focus text buffer
constexpr size_t kStepTextBytes = 49;   // the text read for a step

}  // namespace

CEditEx::CEditEx() = default;
CEditEx::~CEditEx() = default;

bool CEditEx::WidgetEvent(QEvent* event)
{
    QLineEdit* edit = GetEdit();
    if (!edit)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_bChanged = FALSE;
        m_strFocusText = station_ui::detail::CutText(edit->text(), kFocusTextBytes);
        return false;
    case QEvent::FocusOut:
        // Posted, not sent, so the owner handles it after the focus change has run its course.
        if (m_bChanged)
            ui::PostUserMessage(GetOwner(), WM_TRV_VALUECHANGED, m_nID, reinterpret_cast<LPARAM>(this));
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (OnKeyDown(ui::VirtualKeyFromQtKey(key->key())))
            return true;
        const int character = station_ui::detail::CharacterOf(*key);
        return character != 0 && OnChar(character, event);
    }
    case QEvent::Paint: {
        // The edit draws itself first so that the frame lands on top; returning true then prevents
        // a second paint.
        DefaultProcessing(event);
        DrawFrame(edit, AskFrameColor(edit, reinterpret_cast<LPARAM>(this)));
        return true;
    }
    default:
        return false;
    }
}

bool CEditEx::OnKeyDown(int virtualKey)
{
    // A step key is not consumed: the edit still receives it after the value has changed.
    if (m_bStep) {
        switch (virtualKey) {
        case VK_PRIOR: Step(10); break;
        case VK_NEXT: Step(-10); break;
        case VK_UP: Step(1); break;
        case VK_DOWN: Step(-1); break;
        default: break;
        }
    }
    // Counts as a change even when there was nothing to delete.
    if (virtualKey == VK_DELETE || virtualKey == VK_BACK)
        m_bChanged = TRUE;
    if (virtualKey == VK_RETURN && m_bReturnAsTab) {
        station_ui::detail::MoveFocusAsTab(GetEdit(), true);
        return true;
    }
    return false;
}

bool CEditEx::OnChar(int character, QEvent* event)
{
    QLineEdit* edit = GetEdit();
    if (character == '\r' && m_bReturnAsTab)
        return true;
    if (character == ',') {
        auto* key = static_cast<QKeyEvent*>(event);
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."));
        // The point passes through the event filter as a key press of its own, while the comma is
        // swallowed, so typing 2,5 enters 2.5.
        QApplication::sendEvent(edit, &point);
        return true;
    }
    if (character == station_ui::detail::kCharRestore) {
        // An edit that was empty when it got the focus keeps its present text. Restoring does not
        // clear m_bChanged, so a value typed and then restored is still reported.
        if (!m_strFocusText.isEmpty()) {
            edit->setText(m_strFocusText);
            edit->selectAll();
        }
        return true;
    }
    m_bChanged = TRUE;
    return false;
}

void CEditEx::Step(double delta)
{
    QLineEdit* edit = GetEdit();
    const QString text = station_ui::detail::CutText(edit->text(), kStepTextBytes);
    const double value = station_ui::detail::ReadNumber(text) + delta;
    std::string stepped;
    // The form of the text picks the format: "12.5" stepped by 1 becomes "13.500", while "12"
    // stepped by 10 becomes "22".
    if (text.contains(QLatin1Char('.')))
        stepped = win32::Format("%.3lf", value);
    else
        stepped = win32::Format("%u", static_cast<UINT>(static_cast<WORD>(station_ui::detail::WholeNumber(value))));
    edit->setText(QString::fromStdString(stepped));
    // A stepped value is a changed value: the owner hears of it when the focus leaves.
    m_bChanged = TRUE;
}
