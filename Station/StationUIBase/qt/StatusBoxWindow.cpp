// The Qt window of the status box.
#include "Station/StationUIBase/qt/StatusBoxWindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"
#include "platform/ui/qt/QtWindow.h"

namespace {

class StatusBoxHandler : public hwview::HwViewHandler {
public:
    StatusBoxHandler() : previous_(hwview::InstallHwViewHandler(this)) {}

    void Open(DWORD handle) override
    {
        if (previous_ != nullptr)
            previous_->Open(handle);
    }
    void Show(DWORD handle, DWORD messageId, const char* text) override
    {
        if (previous_ != nullptr)
            previous_->Show(handle, messageId, text);
    }
    void Hide(DWORD handle) override
    {
        if (previous_ != nullptr)
            previous_->Hide(handle);
    }
    void Close(DWORD handle) override
    {
        if (previous_ != nullptr)
            previous_->Close(handle);
    }

    void ShowStatusBox(DWORD messageNumber) override
    {
        // Zeroed first, so the label gets an empty string if the lookup writes nothing.
        char text[1024] = {};
        TRVERROR_GetMessage(messageNumber, text, sizeof text);
        // The QPointer reads null before the first message and again once a closed frame has been
        // deleted, and only then is a new frame built. A message that arrives while the box is up
        // just replaces the text. The plain label_ pointer is set together with the frame that
        // owns the label, so it is used only after this block.
        if (!box_) {
            box_ = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            box_->setAttribute(Qt::WA_DeleteOnClose);
            box_->setFrameStyle(QFrame::Box | QFrame::Plain);
            auto* layout = new QVBoxLayout(box_);
            label_ = new QLabel(box_);
            label_->setWordWrap(true);
            label_->setMinimumWidth(280);
            layout->addWidget(label_);
        }
        label_->setText(QString::fromUtf8(text));
        // The size must follow the new text before the box is centred, or the position would be
        // worked out from the old size.
        box_->adjustSize();
        box_->show();
        ui::QtWindow::Of(box_)->Center();
        // Paints at once instead of waiting for the event loop, so the text appears even if the
        // caller keeps the GUI thread busy afterwards.
        box_->repaint();
    }
    void HideStatusBox() override
    {
        if (box_)
            box_->close();
    }

    QWidget* Box() const { return box_.data(); }

private:
    hwview::HwViewHandler* previous_;
    QPointer<QFrame> box_;
    QLabel* label_ = nullptr;
};

StatusBoxHandler* g_handler = nullptr;

}  // namespace

void InstallStatusBoxWindow()
{
    // The handler is not deleted here, because its constructor has registered its address.
    if (g_handler == nullptr)
        g_handler = new StatusBoxHandler;
}

QWidget* StatusBoxWindow() { return g_handler != nullptr ? g_handler->Box() : nullptr; }
