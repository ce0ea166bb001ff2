/*
 * Keeps a table of buttons beside the actions of a QToolBar and, when flat and supplied with
 * images, draws the whole bar from that table. SetButtons builds the table, ApplyStyle carries
 * style bits to the actions, and GetButtonStyle merges the stored bits with the live state of
 * actions and widgets. Mouse moves reach OnMouseMove from the bar and, through the event filter,
 * from the button widgets; it picks the hot button and starts the timer that later clears it. The
 * same filter holds back the widgets' own painting while paintEvent draws in their place.
 */
#include "Station/StationUIBase/qt/ToolBarEx.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolButton>

#include <algorithm>

#include "Station/StationUIBase/qt/CustomDrawNotify.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/Colors.h"
#include "platform/ui/qt/ControlIds.h"

namespace {

constexpr int kHotTimerMs = 250;
constexpr int kTopBorder = 3;          // the image's top inside a button with text
constexpr int kMaxButtons = 4096;      // more buttons than any bar of the programs holds
constexpr COLORREF kTransparent = 0xC0C0C0;

QColor Qc(COLORREF c) { return ui::ColorFromColorRef(c); }

// The 1-pixel frame of a 3D rectangle: top and left in one colour, bottom and right in another.
void Draw3dRect(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The first two lines stop one pixel short, so the top right and bottom left corners take the
    // second colour. In a 4 by 4 rectangle the top and left lines cover three pixels each, the
    // right and bottom lines four.
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, Qc(topLeft));
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, Qc(topLeft));
    p.fillRect(r.right(), r.top(), 1, r.height(), Qc(bottomRight));
    p.fillRect(r.left(), r.bottom(), r.width(), 1, Qc(bottomRight));
}

}  // namespace

void CToolCmdUI::Enable(BOOL on)
{
    // Any call counts as handled, even one that disables, so OnUpdateCmdUI leaves the result
    // alone. Only the copy in m_nStyle changes here; the bar applies it after the callback
    // returns.
    m_bHandled = true;
    m_nStyle = on ? (m_nStyle & ~TBBS_DISABLED) : (m_nStyle | TBBS_DISABLED);
}

void CToolCmdUI::SetCheck(int check)
{
    m_bHandled = true;
    // Only 1 checks the button; every other value clears the bit.
    m_nStyle = check == 1 ? (m_nStyle | TBBS_CHECKED) : (m_nStyle & ~TBBS_CHECKED);
}

CToolBarEx::CToolBarEx(QWidget* parent) : QToolBar(parent), m_pNotifyWnd(parent), m_font(QApplication::font())
{
    // An identifier that is already set is kept.
    if (ui::GetDlgCtrlID(this) == 0)
        ui::SetDlgCtrlID(this, AFX_IDW_TOOLBAR);
    setMovable(true);
    setMouseTracking(true);
    setIconSize(m_imageSize);
    ReadColors();
    UpdateNonClientMargins();
    connect(this, &QToolBar::orientationChanged, this, [this] { UpdateNonClientMargins(); });
    // The signal names only the action, so the table supplies the command id.
    connect(this, &QToolBar::actionTriggered, this, [this](QAction* action) {
        for (const Button& b : m_buttons) {
            if (b.action == action && b.id != ID_SEPARATOR)
                emit Command(b.id);
        }
    });
    CalcImageOffset();
}

CToolBarEx::~CToolBarEx() = default;

void CToolBarEx::ReadColors()
{
    m_clrFace = ui::GetSysColor(COLOR_BTNFACE);
    m_clrHighlight = ui::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_clrShadow = ui::GetSysColor(COLOR_BTNSHADOW);
    m_clrLight = ui::GetSysColor(COLOR_3DLIGHT);
    // A sunken button is told from a raised one partly by its lighter background, which would
    // vanish if both colours were the same.
    if (m_clrLight == m_clrFace)
        m_clrLight = m_clrHighlight;
}

void CToolBarEx::UpdateNonClientMargins()
{
    // The client area moves right on a horizontal bar and down on a vertical one, leaving room
    // for the gripper's two bars (inside the window deflated by 4); a bar outside a main window
    // has no handle space of Qt's. The room is a blank item before the buttons, since the
    // tool bar's layout lays out its items along the bar whatever the widget's margins.
    constexpr int kGripper = 2 * 3 + 1;
    // Created once; later calls, made when the orientation changes, only resize it.
    if (!m_pLeadingRoom) {
        m_pLeadingRoom = new QWidget(this);
        // Mouse presses on the gripper's room go to the bar itself.
        m_pLeadingRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_leadingRoomAction = insertWidget(actions().isEmpty() ? nullptr : actions().first(), m_pLeadingRoom);
    }
    // This gives 4 + 7 - 4 = 7 pixels of width on a horizontal bar and 6 + 7 - 4 = 9 pixels of
    // height on a vertical one.
    if (orientation() == Qt::Horizontal)
        m_pLeadingRoom->setFixedSize(4 + kGripper - 4, 1);
    else
        m_pLeadingRoom->setFixedSize(1, 6 + kGripper - 4);
}

BOOL CToolBarEx::SetButtons(const UINT* ids, int count)
{
    // Checked before anything is removed, so a refused call leaves the old buttons in place.
    if (count < 0 || count > kMaxButtons)
        return FALSE;
    for (Button& b : m_buttons) {
        // The action may already have been deleted elsewhere, in which case the QPointer is null.
        // The leading room's action is not in the table and so survives.
        if (b.action) {
            removeAction(b.action);
            delete b.action.data();
        }
    }
    m_buttons.clear();
    // The old index could name a different button in the new table.
    m_nHotButton = -1;
    // Counts only real buttons: the ids 10, 0, 11 get the images 0, none (-1) and 1.
    int image = 0;
    for (int i = 0; i < count; ++i) {
        const UINT id = ids ? ids[i] : ID_SEPARATOR;
        Button b{nullptr, id, -1, id == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON, QString()};
        if (id == ID_SEPARATOR) {
            b.action = addSeparator();
        } else {
            b.action = addAction(QString());
            b.image = image++;
        }
        if (QWidget* w = widgetForAction(b.action)) {
            // The button widgets cover the bar, so their mouse moves and paint events have to be
            // caught at the widgets. Separators are watched too, but keep the size Qt gives them.
            w->installEventFilter(this);
            w->setMouseTracking(true);
            if (id != ID_SEPARATOR)
                w->setFixedSize(m_buttonSize);
        }
        m_buttons.push_back(b);
    }
    update();
    return TRUE;
}

BOOL CToolBarEx::LoadBitmap(HINSTANCE instance, UINT id)
{
    QPixmap strip = ui::LoadBitmap(instance, id);
    // A failed load keeps the previous strip.
    if (strip.isNull())
        return FALSE;
    m_bitmap = strip;
    update();
    return TRUE;
}

void CToolBarEx::SetImageList(const QVector<QPixmap>& images)
{
    // Even an empty list counts as the bar's own: it replaces the strip and lets the bar paint
    // itself, without images.
    m_ownImages = images;
    update();
}

void CToolBarEx::SetSizes(QSize button, QSize image)
{
    m_buttonSize = button;
    m_imageSize = image;
    setIconSize(image);
    for (const Button& b : m_buttons) {
        if (b.id == ID_SEPARATOR)
            continue;
        if (QWidget* w = widgetForAction(b.action))
            w->setFixedSize(button);
    }
    CalcImageOffset();
    update();
}

void CToolBarEx::CalcImageOffset()
{
    // The default sizes give (23 - 16) / 2 = 3 across and (22 - 15) / 2 = 3 down. As soon as one
    // button has a text, all images move to the top border to leave room below.
    m_imageOffset.setX((m_buttonSize.width() - m_imageSize.width()) / 2);
    m_imageOffset.setY(HasTexts() ? kTopBorder : (m_buttonSize.height() - m_imageSize.height()) / 2);
}

bool CToolBarEx::HasTexts() const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const Button& b) { return !b.text.isEmpty(); });
}

BOOL CToolBarEx::SetButtonText(int index, const char* text)
{
    if (index < 0 || index >= GetCount() || m_buttons[index].id == ID_SEPARATOR)
        return FALSE;
    // A null text removes the label.
    m_buttons[index].text = text ? QString::fromUtf8(text) : QString();
    m_buttons[index].action->setText(m_buttons[index].text);
    // The first text set or the last one removed changes the vertical image position of all
    // buttons.
    CalcImageOffset();
    update();
    return TRUE;
}

QAction* CToolBarEx::GetButtonAction(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[index].action.data() : nullptr;
}

// An index out of range gives 0, the same value as a separator.
UINT CToolBarEx::GetItemID(int index) const { return index >= 0 && index < GetCount() ? m_buttons[index].id : 0; }

QRect CToolBarEx::GetItemRect(int index) const
{
    QAction* action = GetButtonAction(index);
    return action ? actionGeometry(action) : QRect();
}

// Returns the first match, so asking for ID_SEPARATOR finds the first separator.
int CToolBarEx::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[i].id == id)
            return i;
    }
    return -1;
}

// Checked comes from the action alone, since a click changes the action and not the stored bits.
// Pressed is set by the stored bit or by a tool button that is down. Disabled and hidden are read
// from the stored bits only, so change them through SetButtonStyle and not on the action.
UINT CToolBarEx::GetButtonStyle(int index) const
{
    QAction* action = GetButtonAction(index);
    if (!action)
        return 0;
    // Kept bits, and the states that the actions and buttons change themselves.
    UINT style = m_buttons[index].style & ~(TBBS_CHECKED | TBBS_PRESSED);
    if (action->isChecked())
        style |= TBBS_CHECKED;
    if ((m_buttons[index].style & TBBS_PRESSED) != 0)
        style |= TBBS_PRESSED;
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)); button && button->isDown())
        style |= TBBS_PRESSED;
    return style;
}

void CToolBarEx::SetButtonStyle(int index, UINT style)
{
    if (!GetButtonAction(index))
        return;
    ApplyStyle(index, style);
    RepaintButton(index);
}

void CToolBarEx::ApplyStyle(int index, UINT style)
{
    Button& b = m_buttons[index];
    // A separator stays a separator, a button a button.
    b.style = (style & ~TBBS_SEPARATOR) | (b.id == ID_SEPARATOR ? TBBS_SEPARATOR : 0);
    QAction* action = b.action;
    // Keeps signals such as toggled from reaching listeners as if the user had clicked.
    QSignalBlocker block(action);
    // TBBS_CHECKED alone also makes the action checkable, because a QAction holds a check state
    // only when checkable and GetButtonStyle reads the state back from it.
    action->setCheckable((style & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
    action->setChecked((style & TBBS_CHECKED) != 0);
    action->setEnabled((style & TBBS_DISABLED) == 0);
    action->setVisible((style & TBBS_HIDDEN) == 0);
    // A disabled button cannot stay hot; OnMouseMove skips such buttons as well.
    if (index == m_nHotButton && (style & TBBS_DISABLED))
        m_nHotButton = -1;
}

void CToolBarEx::SetFlat(BOOL flat)
{
    m_bFlat = flat;
    update();
}

void CToolBarEx::RepaintButton(int index)
{
    const QRect r = GetItemRect(index);
    // Index -1, meaning no hot button, yields an empty rectangle and is ignored, so callers need
    // no check.
    if (r.isValid())
        update(r);
}

// paintEvent and eventFilter both ask this and must agree; otherwise buttons would be drawn twice
// or not at all.
bool CToolBarEx::PaintsItself() const { return m_bFlat && (m_ownImages.has_value() || !m_bitmap.isNull()); }

QVector<QPixmap> CToolBarEx::CurrentImages() const
{
    if (m_ownImages)
        return *m_ownImages;
    QVector<QPixmap> images;
    // A width of zero would also keep the slicing loop below from ever advancing.
    if (m_bitmap.isNull() || m_imageSize.width() <= 0 || m_imageSize.height() <= 0)
        return images;
    // The strip's 0xC0C0C0 pixels are the mask; they show the face colour.
    QImage strip = m_bitmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = Qc(kTransparent).rgb();
    const QRgb face = Qc(m_clrFace).rgb();
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            // The top byte is left out of the comparison, so only the colour decides.
            if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF))
                line[x] = face;
        }
    }
    // Only whole images are cut: a strip 40 pixels wide with 16-pixel images gives two, at 0 and
    // 16, and the last 8 pixels are dropped.
    for (int x = 0; x + m_imageSize.width() <= strip.width(); x += m_imageSize.width())
        images.push_back(QPixmap::fromImage(strip.copy(x, 0, m_imageSize.width(), m_imageSize.height())));
    return images;
}

void CToolBarEx::paintEvent(QPaintEvent* event)
{
    if (!PaintsItself()) {
        QToolBar::paintEvent(event);
        return;
    }
    if (event->region().isEmpty())
        return;
    if (HasTexts())
        CalcImageOffset();
    QPainter painter(this);
    // The non-client part: erased, and the gripper unless the bar floats.
    painter.fillRect(rect(), Qc(m_clrFace));
    if (!isFloating())
        DrawGripper(painter, rect());
    painter.setFont(m_font);
    CCustomDrawNotify notify(this, &painter, m_pNotifyWnd.data());
    // PrePaint and PostPaint enclose the whole pass, and the item notifications of PaintButton
    // fall between them.
    notify.PrePaint();
    // Built for this paint only (or the bar's own), dropped at its end.
    const QVector<QPixmap> images = CurrentImages();
    for (int i = 0; i < GetCount(); ++i) {
        const UINT style = GetButtonStyle(i);
        if (style & TBBS_HIDDEN)
            continue;
        if (style & TBBS_SEPARATOR) {
            // A separator where a floating bar wraps gets no line.
            if (!((style & TBBS_WRAPPED) && isFloating()))
                DrawSeparator(painter, GetItemRect(i));
            continue;
        }
        // Buttons outside the area to repaint are skipped, and so are their notifications.
        if (event->region().intersects(GetItemRect(i)))
            PaintButton(painter, i, images, notify);
    }
    notify.PostPaint();
}

void CToolBarEx::PaintButton(QPainter& painter, int index, const QVector<QPixmap>& images, CCustomDrawNotify& notify)
{
    const QRect rect = GetItemRect(index);
    if (rect.isEmpty())
        return;
    const UINT style = GetButtonStyle(index);
    const bool enabled = (style & TBBS_DISABLED) == 0;
    const bool hot = index == m_nHotButton;
    const bool raised = (style & (TBBS_PRESSED | TBBS_CHECKED)) == 0;
    // Only a pressed or checked button away from the mouse gets the light background; under the
    // mouse it returns to the face colour.
    const COLORREF back = raised || hot ? m_clrFace : m_clrLight;
    // On false the button is neither drawn here nor followed by ItemPostPaint.
    if (!notify.ItemPrePaint(index))
        return;
    // Drawn off screen from its own origin, so that DrawDisabledButton can rework the finished
    // pixels. That method reads them as QRgb values, which the 32-bit format provides.
    QImage button(rect.size(), QImage::Format_RGB32);
    {
        QPainter p(&button);
        const QRect all(QPoint(0, 0), rect.size());
        p.fillRect(all, Qc(back));
        // Away from the mouse the frame has the face colour and cannot be seen; a raised disabled
        // button gets none.
        if (raised && enabled) {
            Draw3dRect(p, all, hot ? m_clrHighlight : m_clrFace, hot ? m_clrShadow : m_clrFace);
        } else if (!raised) {
            // The colours are swapped against the raised frame, so the button looks sunk. Away
            // from the mouse an inner line in the face colour separates the edge from the light
            // background.
            Draw3dRect(p, all, m_clrShadow, m_clrHighlight);
            if (!hot)
                Draw3dRect(p, all.adjusted(1, 1, -1, -1), m_clrFace, m_clrFace);
        }
        // Image and text move one pixel right and down with a sunk button.
        const int shift = raised ? 0 : 1;
        const int image = m_buttons[index].image;
        // An image number beyond the list leaves the button without an image.
        if (image >= 0 && image < images.size())
            p.drawPixmap(m_imageOffset.x() + shift, m_imageOffset.y() + shift, images[image]);
        if (!m_buttons[index].text.isEmpty()) {
            p.setFont(m_font);
            p.setPen(Qt::black);
            // The text starts one pixel below the image: with the default image height and the top
            // border of 3, at 3 + 15 + 1 = 19. It may run past the rectangle, as clipping is off.
            const QRect textRect(QPoint(3 + shift, m_imageOffset.y() + m_imageSize.height() + 1 + shift),
                                 QPoint(all.right() - 3 + shift, all.bottom() - 3 + shift));
            p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, m_buttons[index].text);
        }
    }
    // Comes last, so image and text are embossed together.
    if (!enabled)
        DrawDisabledButton(button);
    painter.drawImage(rect.topLeft(), button);
    notify.ItemPostPaint();
}

void CToolBarEx::DrawDisabledButton(QImage& button)
{
    // The mask: face and highlight pixels are background, all others foreground.
    const QRgb face = Qc(m_clrFace).rgb() & 0xFFFFFF;
    const QRgb highlight = Qc(m_clrHighlight).rgb() & 0xFFFFFF;
    const int w = button.width(), h = button.height();
    std::vector<bool> foreground(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(button.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x] & 0xFFFFFF;
            foreground[static_cast<size_t>(y) * w + x] = c != face && c != highlight;
        }
    }
    // The mask has to be complete by now, since this wipes the picture it was taken from.
    button.fill(Qc(m_clrFace));
    // The brush paints where the mask is foreground; elsewhere the button stays as it is.
    const struct {
        int dx;
        // The offset applies to both directions, and the order matters. A foreground pixel at (5,
        // 5) first puts highlight at (6, 6), then shadow at (5, 5); if (6, 6) is foreground too,
        // the shadow covers the highlight there. Pixels pushed past the edge are dropped.
        COLORREF color;
    } passes[] = {{1, m_clrHighlight}, {0, m_clrShadow}};
    for (const auto& pass : passes) {
        const QRgb brush = Qc(pass.color).rgb();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int tx = x + pass.dx, ty = y + pass.dx;
                if (foreground[static_cast<size_t>(y) * w + x] && tx < w && ty < h)
                    reinterpret_cast<QRgb*>(button.scanLine(ty))[tx] = brush;
            }
        }
    }
}

void CToolBarEx::DrawSeparator(QPainter& painter, const QRect& rect)
{
    if (orientation() == Qt::Horizontal) {
        // A separator wider than 8 pixels stays a plain gap.
        if (rect.width() > 8)
            return;
        // The pair of lines sits at the middle: in a rectangle 8 wide starting at 0, the shadow is
        // at 3 and the highlight at 4.
        const int x = rect.left() + rect.width() / 2 - 1;
        painter.fillRect(x, rect.top(), 1, rect.height(), Qc(m_clrShadow));
        painter.fillRect(x + 1, rect.top(), 1, rect.height(), Qc(m_clrHighlight));
    } else {
        if (rect.height() > 8)
            return;
        const int y = rect.top() + rect.height() / 2 - 1;
        // On a vertical bar the line is as long as a button is wide, whatever the separator's own
        // width.
        painter.fillRect(rect.left(), y, m_buttonSize.width(), 1, Qc(m_clrShadow));
        painter.fillRect(rect.left(), y + 1, m_buttonSize.width(), 1, Qc(m_clrHighlight));
    }
}

void CToolBarEx::DrawGripper(QPainter& painter, const QRect& windowRect)
{
    const QRect inner = windowRect.adjusted(4, 4, -4, -4);
    if (inner.isEmpty())
        return;
    // On a horizontal bar the two bars start at 4 and 7, each 3 pixels wide: a light edge, an
    // untouched middle and a dark edge.
    for (int bar = 0; bar < 2; ++bar) {
        QRect r = orientation() == Qt::Horizontal ? QRect(inner.left() + bar * 3, inner.top(), 3, inner.height())
                                                  : QRect(inner.left(), inner.top() + bar * 3, inner.width(), 3);
        Draw3dRect(painter, r, m_clrHighlight, m_clrShadow);
    }
}

void CToolBarEx::OnMouseMove(const QPoint& point)
{
    if (!m_bFlat)
        return;
    int hit = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const UINT style = GetButtonStyle(i);
        // These never become hot, so the mouse over them clears the hot button.
        if (style & (TBBS_SEPARATOR | TBBS_DISABLED | TBBS_HIDDEN))
            continue;
        if (GetItemRect(i).contains(point)) {
            hit = i;
            break;
        }
    }
    // Moves within the same button repaint nothing; they only restart the timer below.
    if (hit != m_nHotButton) {
        const int old = m_nHotButton;
        m_nHotButton = hit;
        RepaintButton(old);
        RepaintButton(hit);
    }
    m_hotTimer.start(kHotTimerMs, this);
}

void CToolBarEx::OnHotTimer()
{
    // The timer keeps ticking while the mouse is inside, so the first tick after it has left
    // clears the hot button.
    if (m_bMouseInside)
        return;
    const int old = m_nHotButton;
    m_nHotButton = -1;
    RepaintButton(old);
    m_hotTimer.stop();
}

void CToolBarEx::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_hotTimer.timerId()) {
        OnHotTimer();
        return;
    }
    QToolBar::timerEvent(event);
}

void CToolBarEx::OnUpdateCmdUI(const std::function<void(CToolCmdUI&)>& update, BOOL disableIfNoHandler)
{
    // The styles from before the callbacks, kept so that only changed buttons are repainted. When
    // the bar is not flat the list stays empty and the repaint loop below does nothing.
    std::vector<UINT> before;
    if (m_bFlat) {
        for (int i = 0; i < GetCount(); ++i)
            before.push_back(GetButtonStyle(i));
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[i].id == ID_SEPARATOR)
            continue;
        CToolCmdUI state;
        state.m_nID = m_buttons[i].id;
        state.m_nIndex = i;
        state.m_nStyle = GetButtonStyle(i);
        if (update)
            update(state);
        // Without an update function every button counts as unhandled, so this flag then disables
        // them all.
        if (!state.m_bHandled && disableIfNoHandler)
            state.m_nStyle |= TBBS_DISABLED;
        // An unchanged button is left alone, so its action is not set again needlessly.
        if (state.m_nStyle != GetButtonStyle(i))
            ApplyStyle(i, state.m_nStyle);  // repainted below with the other changed ones
    }
    m_styles.clear();
    for (int i = 0; i < static_cast<int>(before.size()); ++i) {
        m_styles.push_back(before[i]);
        if (GetButtonStyle(i) != before[i])
            RepaintButton(i);
    }
}

bool CToolBarEx::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_bMouseInside = true;
        break;
    case QEvent::Leave:
        m_bMouseInside = false;
        break;
    case QEvent::MouseMove:
        OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    default:
        break;
    }
    const bool handled = QToolBar::event(event);
    // The colours are cached, so they are read again once QToolBar has dealt with the change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        ReadColors();
        update();
    }
    return handled;
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->parentWidget() == this) {
        // Returning true drops the widget's paint event, which would otherwise draw over the bar's
        // own picture.
        if (event->type() == QEvent::Paint)
            return PaintsItself();
        // The position is relative to the button, while OnMouseMove compares with rectangles in
        // bar coordinates. The event still goes on to the button afterwards.
        if (event->type() == QEvent::MouseMove)
            OnMouseMove(widget->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
    }
    return QToolBar::eventFilter(watched, event);
}
