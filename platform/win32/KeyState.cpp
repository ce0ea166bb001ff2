// The toggle state of keys.
#include "platform/win32/KeyState.h"

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 1 || virtualKey > 254)
        return 0;
    // The pointer is read once, so the null check and the call use one source.
    win32::KeySource* source = win32::InstalledKeySource();
    return source != nullptr && source->IsToggled(virtualKey) ? SHORT{0x0001} : SHORT{0};
}
