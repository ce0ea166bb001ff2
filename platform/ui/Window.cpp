// The handle table of ui::Window and the active-window provider.
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/ui/MessageBox.h"
#include "platform/win32/HandleTable.h"

namespace ui {
namespace {

struct Entry {
    Window* window;
};

win32::HandleTable<Entry>& Table()
{
    // Never deleted, so a window destroyed during static destruction can still withdraw its handle
    // from a living table.
    static auto* table = new win32::HandleTable<Entry>;
    return *table;
}

// Message windows of platform/win32 use the 32-bit ids of their own table; UI handles carry
// this bit above them, so no UI handle equals a message window's.
constexpr uintptr_t kUiHandleBit = uintptr_t{1} << 32;

HWND ToHandle(uint32_t id) { return reinterpret_cast<HWND>(kUiHandleBit | id); }

bool ToId(HWND handle, uint32_t& id)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    // The upper half must be exactly the marker bit: id 5 travels as 0x100000005 and comes back as
    // 5, while null or a plain 32-bit handle is refused.
    if ((value & ~uintptr_t{0xFFFFFFFFu}) != kUiHandleBit)
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

std::mutex& ProviderLock()
{
    static std::mutex lock;
    return lock;
}

ActiveWindowProvider& Provider()
{
    static ActiveWindowProvider provider;
    return provider;
}

}  // namespace

Window::~Window() { WithdrawHandle(); }

HWND Window::Handle()
{
    if (!handle_) {
        // The entry holds a bare pointer and owns nothing, so the window must withdraw its handle
        // before it goes. Add giving 0 leaves handle_ null, and the next call tries again.
        const uint32_t id = Table().Add(std::make_shared<Entry>(Entry{this}));
        if (id != 0)
            handle_ = ToHandle(id);
    }
    return handle_;
}

void Window::WithdrawHandle()
{
    uint32_t id = 0;
    if (handle_ && ToId(handle_, id))
        Table().Remove(id);
    // Clearing the handle makes a second withdrawal do nothing, as when an adapter withdraws early
    // and the destructor follows.
    handle_ = nullptr;
}

HWND HandleOf(Window* window) { return window ? window->Handle() : nullptr; }

Window* WindowOf(HWND handle)
{
    uint32_t id = 0;
    if (!ToId(handle, id))
        return nullptr;
    const std::shared_ptr<Entry> entry = Table().Find(id);
    return entry ? entry->window : nullptr;
}

ActiveWindowProvider SetActiveWindowProvider(ActiveWindowProvider provider)
{
    std::lock_guard<std::mutex> guard(ProviderLock());
    return std::exchange(Provider(), std::move(provider));
}

}  // namespace ui

HWND GetActiveWindow()
{
    ui::ActiveWindowProvider provider;
    {
        // Copied out so that the provider runs without the lock and may itself install another.
        std::lock_guard<std::mutex> guard(ui::ProviderLock());
        provider = ui::Provider();
    }
    return provider ? provider() : nullptr;
}
