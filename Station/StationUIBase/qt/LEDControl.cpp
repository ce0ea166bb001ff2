#include "Station/StationUIBase/qt/LEDControl.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cstring>

#include "platform/ui/qt/Colors.h"
#include "platform/win32/Display.h"

CLEDControl::CLEDControl() = default;
CLEDControl::~CLEDControl() = default;

void CLEDControl::SetDigit(WORD value)
{
    if (value == m_nDigit)
        return;
    m_nDigit = value;
    if (QWidget* w = GetWidget())
        w->update();
}

const QFont& CLEDControl::DigitFont(const QSize& client)
{
    // Built once per client size: the font look-up costs more than the rest of a paint.
    if (m_fontSize == client)
        return m_font;
    const int frame = GetSystemMetrics(SM_CYFRAME);
    // The face is asked for by name and wins over the fixed pitch, as the platform's font mapper
    // lets it: a fixed-pitch substitute would make the two leading blanks as wide as the digit
    // and push the digit under the right edge of the frame.
    QFont font(QStringLiteral("ARIAL"));
    font.setPixelSize(std::max(1, client.height() - frame));
    const int wantedWidth = client.width() - 4 * frame;
    const int naturalWidth = QFontMetrics(font).averageCharWidth();
    if (wantedWidth > 0 && naturalWidth > 0)
        font.setStretch(std::clamp(wantedWidth * 100 / naturalWidth, 1, 4000));
    m_font = font;
    m_fontSize = client;
    return m_font;
}

const QPixmap& CLEDControl::FrameRings(const QSize& client)
{
    // Drawn once per client size: stroking the wide pens costs more than the rest of a paint.
    if (m_ringsSize == client)
        return m_rings;
    QPixmap overlay(client);
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect edge(0, 0, client.width() - 2, client.height() - 2);
    const struct {
        COLORREF color;
        int width;
    } rings[] = {{0x000000, 5}, {0xFFFFFF, 1}, {0xC0C0C0, 2}, {0x808080, 1}};
    painter.setBrush(Qt::NoBrush);
    for (const auto& ring : rings) {
        painter.setPen(QPen(ui::ColorFromColorRef(ring.color), ring.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(edge);
    }
    painter.end();
    m_rings = overlay;
    m_ringsSize = client;
    return m_rings;
}

bool CLEDControl::WidgetEvent(QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    QWidget* w = GetWidget();
    const QRect client = w->rect();
    QPainter painter(w);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(client, Qt::black);

    painter.setFont(DigitFont(client.size()));
    painter.setPen(ui::ColorFromColorRef(0x00FF00));
    const char character = static_cast<char>(m_nDigit + '0');
    painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("  ") + QChar::fromLatin1(character));

    painter.drawPixmap(0, 0, FrameRings(client.size()));
    return true;
}

CLEDDisplay::CLEDDisplay() = default;

CLEDDisplay::~CLEDDisplay() { Destroy(); }

void CLEDDisplay::Destroy()
{
    for (CLEDControl*& digit : m_digits) {
        delete digit;
        digit = nullptr;
    }
    m_nLength = 0;
    std::memset(m_text, 0, sizeof m_text);
}

CLEDDisplay& CLEDDisplay::Create(QWidget* parent, const UINT* ids, int length)
{
    Destroy();
    m_pParent = parent;
    // More than ten ids make ten digits; none or a null array make none.
    m_nLength = ids ? std::clamp(length, 0, kMaxDigits) : 0;
    for (int i = 0; i < m_nLength; ++i) {
        m_ids[i] = ids[i];
        m_text[i] = '0';
        auto* digit = new CLEDControl;
        if (digit->SubclassDlgItem(ids[i], parent))
            m_digits[i] = digit;
        else
            delete digit;
    }
    m_text[m_nLength] = '\0';
    return *this;
}

CLEDDisplay& CLEDDisplay::SetText(const char* text)
{
    if (!text)
        return *this;
    // Only the positions that both the text and the display have; never read past either.
    const size_t given = strnlen(text, static_cast<size_t>(m_nLength));
    for (size_t i = 0; i < given; ++i) {
        if (text[i] == m_text[i])
            continue;
        m_text[i] = text[i];
        if (m_digits[i])
            m_digits[i]->SetDigit(static_cast<WORD>(static_cast<unsigned char>(text[i]) - '0'));
    }
    return *this;
}

CLEDControl* CLEDDisplay::GetDigitControl(int position) const
{
    return position >= 0 && position < m_nLength ? m_digits[position] : nullptr;
}
