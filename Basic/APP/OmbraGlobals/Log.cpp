// DllLogMsg: the framework's one log entry, over the registered logger's slot 3.
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AtlBase.h"

namespace {

// Hands one line to the logger, if one is registered. The text comes as a BSTR maker, so that
// nothing is converted for a line that is dropped.
template <class MakeText>
void Log(int level, const char* file, int line, MakeText makeText) noexcept
{
    try {
        CComPtr<ILogger> logger;
        DllGetLogger(&logger);
        if (!logger)
            return;
        // 8-bit text is UTF-8 (the ANSI code page); malformed bytes become U+FFFD.
        CComBSTR path;
        path.Attach(com::BstrFromUtf8(file ? file : ""));
        CComBSTR text;
        text.Attach(makeText());
        logger->LogMsg(level, path, line, text);
    } catch (COmbraException* exception) {
        // No table (or none any more): the line is lost, as it is without a logger.
        exception->Delete();
    } catch (...) {
    }
}

}  // namespace

void DllLogMsg(int level, const char* file, int line, const char* text) noexcept
{
    Log(level, file, line, [text] { return com::BstrFromUtf8(text ? text : ""); });
}

void DllLogMsg(int level, const char* file, int line, const WCHAR* text) noexcept
{
    Log(level, file, line, [text] { return SysAllocString(text ? text : u""); });
}
