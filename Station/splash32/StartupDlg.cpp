// The splash window.
#include "Station/splash32/StartupDlg.h"

#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cstring>
#include <string_view>

#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Display.h"
#include "platform/win32/Gdi.h"

namespace {

// Template 101: item, position and size in dialog units, alignment.
struct TemplateItem {
    int id;
    int x, y, cx, cy;
    Qt::Alignment align;
};

constexpr int kPicture = 1002;
constexpr int kProgram = 1003;
constexpr int kVersion = 1007;
constexpr int kRights = 1001;
constexpr int kSeparator = 1011;

const TemplateItem kTemplate[] = {
    {1002, 7, 8, 123, 111, Qt::AlignLeft},
    {1004, 7, 5, 215, 8, Qt::AlignRight},
    {1005, 134, 15, 88, 8, Qt::AlignLeft},
    {1006, 134, 25, 88, 8, Qt::AlignLeft},
    {1003, 94, 36, 128, 29, Qt::AlignLeft},
    {1007, 141, 70, 81, 13, Qt::AlignRight},
    {1008, 83, 86, 139, 8, Qt::AlignRight},
    {1009, 83, 96, 139, 8, Qt::AlignRight},
    {1010, 83, 107, 139, 8, Qt::AlignRight},
    {1001, 7, 131, 213, 10, Qt::AlignLeft},
    {1011, 6, 126, 214, 1, Qt::AlignLeft},
};

const QColor kGrey(0xC0, 0xC0, 0xC0);

// A fixed text field as UTF-8: up to its NUL, or its size - 1 without one.
QString FieldText(const char* field, size_t size)
{
    const void* nul = std::memchr(field, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size - 1;
    return QString::fromUtf8(field, static_cast<qsizetype>(length));
}

#define FIELD(params, name) FieldText((params).name, sizeof((params).name))

}  // namespace

namespace splash32 {

HWND& RememberedSplash()
{
    static HWND handle = nullptr;
    return handle;
}

}  // namespace splash32

CStartupDlg::CStartupDlg(const STARTUPPARAMS& params, int timeoutSeconds)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      m_params(params),
      m_timeout(timeoutSeconds),
      m_textColor(params.nTextColor == 1 ? Qt::white : Qt::black),
      m_closeTimer(this),
      m_showTimer(this)
{
    setObjectName(QStringLiteral("CStartupDlg"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    BuildTemplate();
    // Step 4: the picture file when the record names one, else the bitmap resource.
    if (m_params.szPictureFile[0] != '\0')
        m_picture = ReadPictureFile(m_params.szPictureFile);
    else
        m_picture = ui::LoadBitmap(m_params.hResourceModule, m_params.nBitmapID);
    m_closeTimer.setObjectName(QStringLiteral("1000"));
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &CStartupDlg::OnTimeout);
    m_showTimer.setObjectName(QStringLiteral("1001"));
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        show();
        repaint();
        repaint();
    });
}

CStartupDlg::~CStartupDlg()
{
    HWND& remembered = splash32::RememberedSplash();
    if (remembered && ui::QtWindow::WidgetOf(remembered) == this)
        remembered = nullptr;
}

QPixmap CStartupDlg::ReadPictureFile(const char* path)
{
    if (!path || !*path)
        return QPixmap();
    // The path is the record's own text; QImageReader keeps its allocation limit, so a file that
    // claims a huge size is refused instead of read.
    QImageReader reader(QString::fromUtf8(path));
    if (!reader.canRead())
        return QPixmap();
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QLabel* CStartupDlg::Item(int id) const { return static_cast<QLabel*>(ui::GetDlgItem(const_cast<CStartupDlg*>(this), id)); }

void CStartupDlg::BuildTemplate()
{
    resize(ui::MapDialogRect(this, QRect(0, 0, 227, 145)).size());
    for (const TemplateItem& t : kTemplate) {
        auto* label = new QLabel(this);
        ui::SetDlgCtrlID(label, t.id);
        label->setGeometry(ui::MapDialogRect(this, QRect(t.x, t.y, t.cx, t.cy)));
        label->setAlignment(t.align | Qt::AlignVCenter);
        label->setWordWrap(false);
        if (t.id == kSeparator) {
            // The black frame of the separator line.
            QPalette black = label->palette();
            black.setColor(QPalette::Window, Qt::black);
            label->setPalette(black);
            label->setAutoFillBackground(true);
            label->setMinimumHeight(1);
        } else {
            label->setAttribute(Qt::WA_TranslucentBackground);
        }
    }
    Item(kPicture)->setScaledContents(true);
}

void CStartupDlg::SetFonts()
{
    // Step 1: the text lines' font in the record's weight, the rights line's at 90 % height.
    QFont a = Item(1004)->font();
    a.setFamily(QStringLiteral("MS Sans Serif"));
    a.setWeight(m_params.bLightFont ? QFont::Thin : QFont::Bold);
    QFont b = a;
    if (a.pixelSize() > 0)
        b.setPixelSize(a.pixelSize() * 9 / 10);
    else
        b.setPointSizeF(a.pointSizeF() * 0.9);
    for (int id : {1004, 1005, 1006, 1008, 1009, 1010})
        Item(id)->setFont(a);
    Item(kRights)->setFont(b);
    // Painting step 3: the program and version texts in Arial, right-aligned.
    QFont program(QStringLiteral("Arial"));
    program.setPixelSize(std::max(1, (Item(kProgram)->height() - 8) * 7 / 10));
    Item(kProgram)->setFont(program);
    Item(kProgram)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont version(QStringLiteral("Arial"));
    version.setPixelSize(std::max(1, Item(kVersion)->height()));
    Item(kVersion)->setFont(version);
    for (const TemplateItem& t : kTemplate) {
        QPalette colours = Item(t.id)->palette();
        colours.setColor(QPalette::WindowText, m_textColor);
        Item(t.id)->setPalette(colours);
    }
}

void CStartupDlg::SetTexts()
{
    // Step 2: the nine texts; an empty text hides its item.
    const struct {
        int id;
        QString text;
    } texts[] = {
        {1003, FIELD(m_params, szProgram)},  {1007, FIELD(m_params, szVersion)}, {1004, FIELD(m_params, szLine1004)},
        {1005, FIELD(m_params, szLine1005)}, {1006, FIELD(m_params, szLine1006)}, {1008, FIELD(m_params, szNotice)},
        {1009, FIELD(m_params, szLine1009)}, {1010, FIELD(m_params, szLine1010)}, {1001, FIELD(m_params, szRights)},
    };
    for (const auto& t : texts) {
        Item(t.id)->setText(t.text);
        Item(t.id)->setVisible(!t.text.isEmpty());
    }
    // A program text wider than its item gets a smaller font instead of losing its start.
    QLabel* program = Item(kProgram);
    QFont font = program->font();
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(program->text()) > program->width())
        font.setPixelSize(font.pixelSize() - 1);
    program->setFont(font);
}

void CStartupDlg::FitToPicture()
{
    // Step 5: the window takes the picture's size; the texts keep 3 dialog frames to the right
    // edge, the rights line and the separator sit on the bottom edge.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    resize(m_picture.size());
    const int w = width();
    const int h = height();
    Item(kPicture)->setGeometry(0, 0, w, h);
    for (int id : {1004, 1005, 1006, 1003, 1007, 1008, 1009, 1010}) {
        QRect r = Item(id)->geometry();
        r.moveRight(w - 3 * frame - 1);
        Item(id)->setGeometry(r);
    }
    QRect program = Item(kProgram)->geometry();
    program.setLeft(3 * frame);
    Item(kProgram)->setGeometry(program);
    QRect rights = Item(kRights)->geometry();
    rights = QRect(3 * frame, h - frame - rights.height(), w - 6 * frame, rights.height());
    Item(kRights)->setGeometry(rights);
    Item(kRights)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Item(kSeparator)->setGeometry(3 * frame, rights.top() - frame - 1, w - 6 * frame, 1);
}

void CStartupDlg::OnInitDialog()
{
    SetFonts();
    SetTexts();
    // Step 3 and the control colours: light grey behind everything.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kGrey);
    setPalette(colours);
    setAutoFillBackground(true);
    if (!m_picture.isNull())
        Item(kPicture)->setPixmap(m_picture);
    if (m_params.bFitToPicture == 1 && !m_picture.isNull())
        FitToPicture();
    // Step 6: centred on the screen, the timers, shown on top.
    if (QScreen* screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    if (m_timeout != 0)
        m_closeTimer.start(m_timeout * 1000);
    m_showTimer.start(50);
    show();
    raise();
    repaint();
}

void CStartupDlg::OnTimeout()
{
    m_closeTimer.stop();
    // Only the splash that is itself remembered is forgotten: a timed splash is never the
    // remembered one, and clearing the handle of another window would leave that one on top.
    HWND& remembered = splash32::RememberedSplash();
    if (remembered && ui::QtWindow::WidgetOf(remembered) == this)
        remembered = nullptr;
    close();
}

void CStartupDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Painting step 1: a 4-pixel bevel, grey at the right and bottom, white at the left and top.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
        painter.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
        painter.setPen(Qt::white);
        painter.drawLine(i, i, w - 2 - i, i);
        painter.drawLine(i, i, i, h - 2 - i);
    }
}
