// The numbered boxes, the error level, the message texts and the last-error record.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Station/trverr32/Trverr32.h"
#include "Station/trverr32/detail/Library.h"
#include "Station/trverr32/detail/MessageTable.h"
#include "Station/trverr32/detail/MessageText.h"
#include "platform/mfc/Afx.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Format.h"

namespace {

// Keeps one last error for the whole process and turns error numbers into message boxes. Recording
// stores code and text; the Show functions without Ex read the stored code, while the Ex forms
// take theirs from the caller. Both end in ShowNumbered, which logs, applies the display level,
// looks up the text and fills in the argument. Clearing only marks the code, so its number can
// still be read afterwards.
constexpr DWORD kClearedMark = 0x20000000u;
constexpr DWORD kNumberMask = 0x3FFFFFFFu;
constexpr DWORD kSystemError = 65000;
constexpr DWORD kQueryLevel = 0x20000001u;
constexpr int kTextBuffer = 500;

// Process-wide state: the last error (code and text) and the display filter.
std::atomic<DWORD> g_lastCode{0};
std::string g_lastText;
std::atomic<DWORD> g_errorLevel{0};

// Returns the button pressed, or IDCANCEL when the level suppresses the box or the code is the
// system error. A caller asking a yes/no question must therefore expect an answer that is neither.
int ShowNumbered(DWORD code, const char* argument, UINT buttons, UINT icon)
{
    trverr32::WriteLog(16, "Show Error: %lu\n", code);
    if (!trverr32::ErrorLevelShows(g_errorLevel, code))
        return IDCANCEL;
    // Drops the top two bits: 0x4000084D becomes 0x84D, which is 2125. The level check above still
    // needs the full code.
    const DWORD number = code & kNumberMask;
    if (number == kSystemError) {
        // "%ul" is "%u" followed by the letter l: the whole code, display bits included.
        AfxMessageBox(win32::Format("System-Error Nr.: %ul", code).c_str(), MB_OK);
        return IDCANCEL;
    }
    char text[kTextBuffer];
    TRVERROR_GetMessage(number & 0xFFFFu, text, kTextBuffer);
    // The caller's argument fills the placeholder as text; it is never used as a format.
    const std::string shown = trverr32::FillPlaceholder(text, argument);
    return MessageBox(GetActiveWindow(), shown.c_str(), "TRV Message", buttons | icon | MB_TASKMODAL | MB_TOPMOST);
}

// Removes the cleared mark, so a cleared 2125, stored as 0x2000084D, is still returned as 2125.
DWORD LastCode() { return g_lastCode & ~kClearedMark; }

}  // namespace

extern "C" {

int TRVERROR_ShowError()
{
    TRVERR32_ENTER();
    // A copy, because ShowNumbered works with a pointer to the text and the stored string may
    // change while the box is open.
    const std::string argument = g_lastText;
    return ShowNumbered(LastCode(), argument.c_str(), MB_OK, MB_ICONHAND);
}

int TRVERROR_ShowErrorEx(DWORD code, const char* argument)
{
    TRVERR32_ENTER();
    return ShowNumbered(code, argument, MB_OK, MB_ICONHAND);
}

int TRVERROR_ShowWarning()
{
    TRVERR32_ENTER();
    // Passes no argument, so the stored text does not appear here as it does in
    // TRVERROR_ShowError().
    return ShowNumbered(LastCode(), nullptr, MB_OK, MB_ICONEXCLAMATION);
}

int TRVERROR_ShowWarningEx(DWORD code, const char* argument)
{
    TRVERR32_ENTER();
    return ShowNumbered(code, argument, MB_OK, MB_ICONEXCLAMATION);
}

int TRVERROR_ShowQuestion()
{
    TRVERR32_ENTER();
    return ShowNumbered(LastCode(), nullptr, MB_YESNO, MB_ICONQUESTION);
}

int TRVERROR_ShowQuestionEx(DWORD code, const char* argument)
{
    TRVERR32_ENTER();
    return ShowNumbered(code, argument, MB_YESNO, MB_ICONQUESTION);
}

int TRVERROR_ShowMessage(DWORD code, const char* argument, UINT buttons)
{
    TRVERR32_ENTER();
    return ShowNumbered(code, argument, buttons, MB_ICONQUESTION);
}

DWORD TRVERROR_SetErrorLevel(DWORD level)
{
    TRVERR32_ENTER();
    // The query value reads the level without changing it and so can never be set as one. After a
    // change the new level is returned, not the previous one.
    if (level != kQueryLevel)
        g_errorLevel = level;
    return g_errorLevel;
}

int TRVERROR_GetMessage(UINT id, char* buffer, int length)
{
    TRVERR32_ENTER();
    // The result is 1 here too, so it does not tell whether anything was written.
    if (buffer == nullptr || length < 1)
        return 1;
    std::string text;
    if (const char* found = trverr32::FindMessageText(id))
        text = found;
    else
        text = win32::Format("ERROR-Message %d not defined, contact your system administrator", static_cast<int>(id));
    // Leaves room for the terminator: a length of 500 takes at most 499 bytes of text, and a
    // length of 1 gives an empty string.
    const size_t copied = std::min(text.size(), static_cast<size_t>(length) - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return 1;
}

void TRVERROR_SetLastDebugError(DWORD code, const char* text, const char* sourceFile, UINT line)
{
    TRVERR32_ENTER();
    trverr32::WriteLog(8, "Error: %lu (%s),    File: %s Line: %u\n", code, text, sourceFile, line);
    g_lastText = text != nullptr ? text : "";
    // Overwrites the whole code and with it any cleared mark, so TRVERROR_IsError() reports again.
    // Code 0 counts as no error.
    g_lastCode = code;
}

DWORD TRVERROR_GetLastError()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return LastCode();
}

void TRVERROR_ClearError()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // With nothing recorded this stores the bare mark, which still reads as number 0 and as no
    // error.
    g_lastCode |= kClearedMark;
    g_lastText.clear();
}

int TRVERROR_IsError()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Read once, so that both tests below judge the same value even if another thread records an
    // error in between.
    const DWORD code = g_lastCode;
    return code != 0 && (code & kClearedMark) == 0 ? 1 : 0;
}

void TRVERROR_LogMessage(BOOL noStore, int level, DWORD code, const char* text, const char* sourceFile, LONG line)
{
    TRVERR32_ENTER();
    if (text != nullptr)
        trverr32::WriteLog(level, "Error: %ld,Level: %d, Message: %s,File: %s,Line: %ld", code, level, text,
                           sourceFile, line);
    else
        trverr32::WriteLog(level, "Error: %ld,Level: %d, File: %s,Line: %ld", code, level, sourceFile, line);
    // Storing goes through TRVERROR_SetLastDebugError(), which writes a second log line at level 8
    // whatever level was passed in.
    if (noStore == 0)
        TRVERROR_SetLastDebugError(code, text, sourceFile, static_cast<UINT>(line));
}

void TRVERROR_LogMessageEx(DWORD) {}

void TRVERROR_DebugCheck(DWORD) {}

// The argument is ignored; TRVERROR_GetLanguage() answers 0 whatever was passed here.
int TRVERROR_SetLanguage(int) { return 1; }

int TRVERROR_GetLanguage() { return 0; }

}  // extern "C"
