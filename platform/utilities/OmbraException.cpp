#include "Includes/OmbraException.h"

#include <cstring>
#include <string_view>

#include "platform/win32/CodePage.h"

IMPLEMENT_DYNAMIC(COmbraException, CException)

namespace {

// Copies at most 24 characters of the file name and ends the field with NULs.
void SetSourceFileName(_TDComError& record, const char* file)
{
    std::memset(record.szSourceFileName, 0, sizeof(record.szSourceFileName));
    if (file)
        std::strncpy(record.szSourceFileName, file, sizeof(record.szSourceFileName) - 1);
}

}  // namespace

COmbraException::COmbraException(int error, const char* file, int line) : COmbraException(error, 0, file, line) {}

COmbraException::COmbraException(int error, int cause, const char* file, int line) : m_error{}, m_bCritical(false)
{
    m_error.inErrNumber = error;
    m_error.inFileExceptionCause = cause;
    m_error.inSourceLineNumber = line;
    SetSourceFileName(m_error, file);
}

COmbraException::COmbraException(_TDComError& record) : m_error(record), m_bCritical(false)
{
    record.bstrLangIndependant = nullptr;
    // A record from elsewhere may fill its name field to the end: never read past it.
    m_error.szSourceFileName[sizeof(m_error.szSourceFileName) - 1] = '\0';
}

COmbraException::~COmbraException()
{
    SysFreeString(m_error.bstrLangIndependant);
}

void COmbraException::SetLangIndepString(const char* text)
{
    SysFreeString(m_error.bstrLangIndependant);
    m_error.bstrLangIndependant = text ? com::BstrFromUtf8(text) : nullptr;
}

void COmbraException::AddInformation(int value)
{
    for (int32_t& slot : m_error.ainAdditionalInfo)
        if (slot == 0) {
            slot = value;
            return;
        }
}
