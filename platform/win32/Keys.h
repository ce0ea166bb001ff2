// The keyboard state that GetAsyncKeyState reports, read from a replaceable key source.
//
// The system runs headless: the default source reports every key up and never pressed. A
// test (or a front end that has a keyboard) installs its own KeySource; install it before
// starting threads that query keys and restore the previous one after they ended. Sources
// must be safe for concurrent calls. GetAsyncKeyState may be called from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// Virtual key codes (documented values).
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

namespace win32 {

class KeySource {
public:
    virtual ~KeySource() = default;
    // GetAsyncKeyState's answer for a key: bit 15 (0x8000) set while the key is down, bit 0 set
    // when it was pressed since the previous query of that key.
    virtual SHORT AsyncKeyState(int virtualKey) = 0;
    // Whether the key's toggle state is on (GetKeyState's bit 0, KeyState.h); off by default.
    virtual bool IsToggled(int /*virtualKey*/) { return false; }
};

// Installs `source` (null: the headless default) and returns the previous one.
KeySource* InstallKeySource(KeySource* source);
// The installed source; null for the headless default.
KeySource* InstalledKeySource();

class ScopedKeySource {
public:
    explicit ScopedKeySource(KeySource& source) : previous_(InstallKeySource(&source)) {}
    ~ScopedKeySource() { InstallKeySource(previous_); }
    ScopedKeySource(const ScopedKeySource&) = delete;
    ScopedKeySource& operator=(const ScopedKeySource&) = delete;

private:
    KeySource* previous_;
};

}  // namespace win32

// The state of a key from the installed source; 0 for a code outside 1..254.
SHORT GetAsyncKeyState(int virtualKey);
