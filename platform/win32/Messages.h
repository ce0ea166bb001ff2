// Thread message queues and headless windows, with Windows semantics.
//
// Every thread known to the layer (Thread.h) has one message queue. Posted messages (to the
// thread or to one of its windows) wait in it in order; sent messages from other threads wait
// in a separate list and are processed, before any posted message, whenever the owning thread
// calls GetMessage or PeekMessage or waits in a SendMessage of its own. A window is
// a thread-owned handle with a window procedure (CreateMessageWindow); there is no drawing and
// no input. When a thread ends, its queue and windows go with it: messages still posted to it
// are dropped, and a SendMessage waiting on it returns 0.
//
// Queue functions (GetMessage, PeekMessage, WaitMessage, MsgWaitForMultipleObjects,
// GetQueueStatus, PostQuitMessage, DispatchMessage) act on the calling thread's own queue.
// PostThreadMessage, PostMessage, SendMessage, IsWindow and GetWindowThreadProcessId may be
// called from any thread; DestroyWindow only from the window's thread.
#pragma once

#include "platform/win32/Sync.h"
#include "platform/win32/WinTypes.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // GetTickCount when the message was posted
    POINT pt;   // always 0,0 (there is no cursor)
};
using LPMSG = MSG*;
using PMSG = MSG*;

using WNDPROC = LRESULT(CALLBACK*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Message numbers (documented values) -----------------------------------------------------

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SYSCOLORCHANGE 0x0015u
#define WM_SHOWWINDOW 0x0018u
#define WM_CTLCOLOR 0x0019u
#define WM_SETCURSOR 0x0020u
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_DROPFILES 0x0233u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// Registered window messages take numbers in this range.
#define MIN_REGISTERED_MESSAGE 0xC000u
#define MAX_REGISTERED_MESSAGE 0xFFFFu

// PeekMessage options.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Queue status bits (GetQueueStatus, the wake masks of MsgWaitForMultipleObjects). Only posted
// and sent messages ever occur here; the other bits are accepted and never set.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// MsgWaitForMultipleObjectsEx flags.
#define MWMO_WAITALL 0x0001u
#define MWMO_ALERTABLE 0x0002u
#define MWMO_INPUTAVAILABLE 0x0004u

// SendMessage / PostMessage to every window of the process.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFFF)))

// Window fields of GetWindowLongPtr / SetWindowLongPtr.
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)

// ---- Posting and sending ---------------------------------------------------------------------

// Posts to the queue of a thread (hwnd of the message null). FALSE with
// ERROR_INVALID_THREAD_ID when no such thread runs, ERROR_NOT_ENOUGH_QUOTA when its queue
// already holds 10,000 posted messages (as Windows bounds it).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to a window's thread; a null hwnd posts to the calling thread, HWND_BROADCAST to every
// window of the process. FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not
// exist (any more), or as PostThreadMessage.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure with the message and returns its result. On the window's own
// thread the call is direct; from another thread the caller blocks until the owner thread
// has processed it (while blocked, it processes messages sent to itself, so two threads that
// send to each other do not deadlock). 0 with ERROR_INVALID_WINDOW_HANDLE for a window that
// does not exist, and 0 when the window or its thread goes away before the message is
// processed. HWND_BROADCAST sends to every window of the process in turn and returns 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE while the calling thread runs a window procedure for a message another thread sent.
BOOL InSendMessage();

// ---- Retrieving ------------------------------------------------------------------------------
// Filters: hwnd null takes every message of the thread (its windows' and its thread messages),
// (HWND)-1 only thread messages, a window only that window's messages; a message range of
// 0, 0 takes all numbers, otherwise first..last inclusive. WM_QUIT from PostQuitMessage is
// taken once no posted message matching the filter is left, whatever the hwnd filter.

// Waits for a message and removes it. Returns 0 for WM_QUIT, -1 with
// ERROR_INVALID_WINDOW_HANDLE for a filter window that is not a window of the calling thread
// (its messages could never arrive here), else non-zero.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Processes pending sent messages, then reports whether a matching posted message (or the
// quit) is there, removing it with PM_REMOVE. Never waits. FALSE when nothing matches (or,
// with ERROR_INVALID_WINDOW_HANDLE, for a filter window as GetMessage refuses it).
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Calls the procedure of the message's window (a window of the calling thread) and returns
// its result; 0 for a thread message or a window that is gone or belongs to another thread.
LRESULT DispatchMessage(const MSG* msg);
// There is no keyboard: nothing to translate. Always FALSE.
BOOL TranslateMessage(const MSG* msg);
// Asks the calling thread's loop to end: its GetMessage returns 0 with WM_QUIT, wParam the code.
void PostQuitMessage(int exitCode);
// Blocks until the queue receives new input (posted or sent) since it was last examined; the
// caller's PeekMessage then processes it.
BOOL WaitMessage();
// High word: kinds of message (QS_*) that arrived since the queue was last examined; low word:
// kinds now in the queue; both masked with `flags`. Examining clears the high word.
DWORD GetQueueStatus(UINT flags);

// Waits for the objects (as WaitForMultipleObjects) or for input of `wakeMask` in the calling
// thread's queue, whichever comes first. Returns WAIT_OBJECT_0 + index for an object,
// WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT, or WAIT_FAILED. As on Windows, only input that
// arrived since the thread last examined its queue (GetMessage, PeekMessage, GetQueueStatus)
// counts, so a loop must drain the queue before waiting again; with MWMO_INPUTAVAILABLE any
// input in the queue counts. MWMO_WAITALL (or waitAll TRUE): all objects and input at once,
// reported as WAIT_OBJECT_0. Sent messages are not
// processed here; the caller's PeekMessage processes them. `count` may be 0.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

// ---- Windows ---------------------------------------------------------------------------------

namespace win32 {

// Creates a window owned by the calling thread: messages to it run `procedure` on this thread.
// `userData` is the window's GWLP_USERDATA. Returns null with ERROR_INVALID_PARAMETER for a
// null procedure.
HWND CreateMessageWindow(WNDPROC procedure, LONG_PTR userData = 0);

}  // namespace win32

// Destroys a window of the calling thread: sends it WM_DESTROY and WM_NCDESTROY, drops the
// messages still posted to it, and invalidates the handle. FALSE with
// ERROR_INVALID_WINDOW_HANDLE, or ERROR_ACCESS_DENIED from another thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The id of the window's thread (and the process id through `processId`); 0 for no window.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
// GWLP_USERDATA or GWLP_WNDPROC of a window; 0 with ERROR_INVALID_WINDOW_HANDLE or
// ERROR_INVALID_PARAMETER (other index). SetWindowLongPtr returns the previous value.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Registered messages ---------------------------------------------------------------------

// The message number of a name, in MIN_REGISTERED_MESSAGE..MAX_REGISTERED_MESSAGE: the same
// number for the same name (compared case-insensitively) in every thread and every process of
// one data root, kept in the registry under HKEY_LOCAL_MACHINE\Software\Tarvo\WindowMessages
// (first come, first served). 0 on failure: ERROR_INVALID_PARAMETER for a null or empty name
// or one longer than 255 bytes, ERROR_NOT_ENOUGH_MEMORY when all numbers are taken, or the
// registry's error (ERROR_INVALID_DATA for a stored entry that is not a valid number).
UINT RegisterWindowMessage(LPCSTR name);

// The 8-bit ("A") names of the same calls.
inline UINT RegisterWindowMessageA(LPCSTR name) { return RegisterWindowMessage(name); }
inline BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostThreadMessage(threadId, message, wParam, lParam);
}
inline BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, message, wParam, lParam);
}
inline LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(hwnd, message, wParam, lParam);
}
inline BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    return GetMessage(msg, hwnd, filterMin, filterMax);
}
inline BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return PeekMessage(msg, hwnd, filterMin, filterMax, removeFlags);
}
inline LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessage(msg); }
