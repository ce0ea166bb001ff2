// The box hook and its headless default.
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/mfc/ModuleState.h"

namespace ui {
namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

// Empty until a handler is installed, and that emptiness selects the headless box. Use it only
// with HandlerLock held.
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

// Writes the box and the answer given to stderr, flushed at once so the line stays in order with
// other output.
int HeadlessMessageBox(HWND, const char* text, const char* caption, UINT style)
{
    const int result = DefaultMessageBoxResult(style);
    std::fprintf(stderr, "[%s] %s -> %d\n", caption, text, result);
    std::fflush(stderr);
    return result;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}

int DefaultMessageBoxResult(UINT style)
{
    // The row is the MB_ type and the column the default button's position. A 0 marks a position
    // without a button, which works because no box result is 0.
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT type = style & MB_TYPEMASK;
    if (type >= sizeof kButtons / sizeof kButtons[0])
        return IDOK;  // an unknown button set shows OK, as Windows does
    // Turns the default-button bits into a column. MB_YESNO with MB_DEFBUTTON2 is 0x104: row 4,
    // column 1, so IDNO. MB_DEFBUTTON4 gives 3, outside the columns, and takes the first button.
    const UINT index = (style & MB_DEFMASK) >> 8;
    // A default button beyond the set falls back to the first one.
    if (index < 3 && kButtons[type][index] != 0)
        return kButtons[type][index];
    return kButtons[type][0];
}

}  // namespace ui

int MessageBox(HWND owner, const char* text, const char* caption, UINT style)
{
    ui::MessageBoxHandler handler;
    {
        // The handler is copied and called unlocked, since a real box can stay open for long and
        // its handler may show another.
        std::lock_guard<std::mutex> guard(ui::HandlerLock());
        handler = ui::Handler();
    }
    // Replaced before the branch, so neither the headless printf nor an installed handler gets a
    // null string.
    text = text ? text : "";
    caption = caption ? caption : "";
    if (!handler)
        return ui::HeadlessMessageBox(owner, text, caption, style);
    return handler(owner, text, caption, style);
}

int AfxMessageBox(const char* text, UINT style)
{
    // Passed on through MessageBox, so the installed handler sees these boxes too, with a null
    // owner.
    const char* title = AfxGetAppName();
    return MessageBox(nullptr, text, title != nullptr ? title : "", style);
}
