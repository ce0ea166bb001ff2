#include "Station/StationUIBase/qt/PersFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>
#include <cstdint>

#include "Station/StationUIBase/qt/detail/ControlText.h"

namespace {

constexpr const char* kSection = "MainWindow";

LONG Whole(const CINIData& entry) { return station_ui::detail::WholeNumber(entry.GetDouble()); }

// A rectangle that no screen shows any of is moved onto the primary screen, keeping its size
// as far as the screen allows.
QRect OntoAScreen(const QRect& rect)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(rect))
            return rect;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    const QRect area = primary->availableGeometry();
    QRect moved(area.topLeft(), rect.size().boundedTo(area.size()));
    return moved;
}

}  // namespace

CPersFrame::CPersFrame(QWidget* parent)
    : QMainWindow(parent),
      m_pMdiArea(new QMdiArea(this)),
      m_pLeft(std::make_unique<CINIData>(kSection, "WindowLeft", "0")),
      m_pTop(std::make_unique<CINIData>(kSection, "WindowTop", "0")),
      m_pRight(std::make_unique<CINIData>(kSection, "WindowRight", "630")),
      m_pBottom(std::make_unique<CINIData>(kSection, "WindowBottom", "470")),
      m_pFScreen(std::make_unique<CINIData>(kSection, "WindowFScreen", "1"))
{
    setCentralWidget(m_pMdiArea);
}

// The entries go with the frame and write their values back to the profile.
CPersFrame::~CPersFrame() = default;

void CPersFrame::setVisible(bool visible)
{
    if (visible && m_bFirstSize)
        RestorePlacement();
    QMainWindow::setVisible(visible);
}

void CPersFrame::RestorePlacement()
{
    m_bFirstSize = FALSE;
    // Stored values beyond 32 bits, infinities and NaN read as 0.
    const int64_t left = Whole(*m_pLeft), top = Whole(*m_pTop);
    const int64_t width = int64_t(Whole(*m_pRight)) - left, height = int64_t(Whole(*m_pBottom)) - top;
    const bool maximised = m_pFScreen->GetDouble() != 0;
    if (width <= 0 || height <= 0) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Qt computes right and bottom in int: far coordinates are brought into a range where they
    // cannot overflow (such a rectangle lies off every screen and is moved onto one anyway).
    constexpr int64_t kFar = int64_t(1) << 24;
    const QRect stored(static_cast<int>(std::clamp(left, -kFar, kFar)), static_cast<int>(std::clamp(top, -kFar, kFar)),
                       static_cast<int>(std::min(width, kFar)), static_cast<int>(std::min(height, kFar)));
    setGeometry(OntoAScreen(stored));
    if (maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void CPersFrame::SavePlacement()
{
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    m_pLeft->SetLong(normal.left());
    m_pTop->SetLong(normal.top());
    m_pRight->SetLong(normal.left() + normal.width());
    m_pBottom->SetLong(normal.top() + normal.height());
    m_pFScreen->SetInt(isMaximized() ? 1 : 0);
}

void CPersFrame::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == 3)
        showMaximized();
    else
        show();
    activateWindow();
}

void CPersFrame::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    QMainWindow::closeEvent(event);
}

CShadedFrame::CShadedFrame(QWidget* parent) : CPersFrame(parent)
{
    m_activatedConnection = connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { FollowActiveDocument(); });
    OnUpdateFrameTitle(TRUE);
}

// The MDI area outlives this part of the frame: its last activation signals (sent while the
// frame's windows close) must not reach a caption that is gone.
CShadedFrame::~CShadedFrame()
{
    disconnect(m_activatedConnection);
    disconnect(m_titleConnection);
}

void CShadedFrame::SetTitle(const QString& title)
{
    m_strTitle = title;
    OnUpdateFrameTitle(TRUE);
}

void CShadedFrame::OnUpdateFrameTitle(BOOL)
{
    setWindowTitle(m_strTitle + QLatin1Char(' ') + GetDocTitle());
}

QString CShadedFrame::GetDocTitle()
{
    QMdiSubWindow* active = GetMdiArea()->activeSubWindow();
    if (!active || active->windowTitle().isEmpty())
        return QStringLiteral("Untitled");
    return active->windowTitle();
}

void CShadedFrame::FollowActiveDocument()
{
    disconnect(m_titleConnection);
    if (QMdiSubWindow* active = GetMdiArea()->activeSubWindow())
        m_titleConnection = connect(active, &QWidget::windowTitleChanged, this, [this] { OnUpdateFrameTitle(TRUE); });
    OnUpdateFrameTitle(TRUE);
}

void CShadedFrame::ResetCaption()
{
    m_captionFont[0].reset();
    m_captionFont[1].reset();
    m_rectCaption = QRect();
}

void CShadedFrame::SetCaptionFonts(const QFont& active, const QFont& inactive)
{
    m_captionFont[0] = active;
    m_captionFont[1] = inactive;
}

void CShadedFrame::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        ResetCaption();
        break;
    default:
        break;
    }
    CPersFrame::changeEvent(event);
}
