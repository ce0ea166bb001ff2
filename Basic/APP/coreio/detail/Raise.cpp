/*
 * Reports failures as a heap-allocated COmbraException: one function builds and throws it, and the
 * other rethrows the exception in flight to learn its type, then passes the matching code to the
 * first.
 */
#include "Basic/APP/coreio/detail/Raise.h"

#include <new>

namespace coreio::detail {

void Raise(const char* file, int line, int error, int cause, const char* text)
{
    COmbraException* exception = new COmbraException(error, cause, file, line);
    if (text)
        exception->SetLangIndepString(text);
    throw exception;
}

void TranslateCaught(const char* file, int line, const ErrorCodes& codes)
{
    try {
        throw;
    } catch (COmbraException*) {
        throw;
    } catch (CFileException* e) {
        // The cause is copied out first, because Delete frees the exception that holds it.
        int cause = e->m_cause;
        e->Delete();
        Raise(file, line, codes.fileCode, cause);
    } catch (CMemoryException* e) {
        e->Delete();
        Raise(file, line, codes.memoryCode);
    } catch (CException* e) {
        e->Delete();
        Raise(file, line, codes.otherCode);
    } catch (const std::bad_alloc&) {
        Raise(file, line, codes.memoryCode);
    } catch (...) {
        Raise(file, line, codes.otherCode);
    }
}

}  // namespace coreio::detail
