// CLEDControl: one LED digit of a machine panel, attached to a static item: the digit's
// character in green on black inside a sunken frame. CLEDDisplay: a row of up to ten digits over
// the dialog items it is given, showing a text one character a digit; only the digits whose
// character changed repaint. Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"

class STATIONUIBASE_LOCAL CLEDControl : public CControlWnd {
    Q_OBJECT
public:
    CLEDControl();
    ~CLEDControl() override;

    // Stores the digit value (the character's code minus that of '0') and repaints when it changed.
    void SetDigit(WORD value);
    WORD GetDigit() const { return m_nDigit; }

    STATION_CONTROL_FROM_WINDOW(CLEDControl)

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    // The digit's font for a client area of that size.
    const QFont& DigitFont(const QSize& client);
    // The frame of four rectangles over a transparent client area of that size.
    const QPixmap& FrameRings(const QSize& client);

    WORD m_nDigit = 0;
    QFont m_font;
    QSize m_fontSize;
    QPixmap m_rings;
    QSize m_ringsSize;
};

class STATIONUIBASE_LOCAL CLEDDisplay {
public:
    static constexpr int kMaxDigits = 10;

    CLEDDisplay();
    ~CLEDDisplay();
    CLEDDisplay(const CLEDDisplay&) = delete;
    CLEDDisplay& operator=(const CLEDDisplay&) = delete;

    // One digit per id (at most ten; none for a null array or a length below 1) over the
    // parent's items; the text becomes that many '0'. A missing item leaves a null digit.
    CLEDDisplay& Create(QWidget* parent, const UINT* ids, int length);
    // Takes the new text for the positions that both it and the display have; a null text
    // changes nothing.
    CLEDDisplay& SetText(const char* text);

    int GetLength() const { return m_nLength; }
    const char* GetText() const { return m_text; }
    CLEDControl* GetDigitControl(int position) const;

private:
    void Destroy();

    char m_text[kMaxDigits + 1] = {};
    UINT m_ids[kMaxDigits] = {};
    int m_nLength = 0;
    QWidget* m_pParent = nullptr;
    CLEDControl* m_digits[kMaxDigits] = {};
};
