/*
 * Builds the exception for failed calls; the destructor defined here anchors the class's vtable in
 * one place.
 */
#include "platform/ado/DbError.h"

namespace ado {

DbError::DbError(HRESULT error, int sqliteCode, const std::string& message, const std::string& statement)
    : std::runtime_error(message), error_(error), sqliteCode_(sqliteCode), statement_(statement)
{
}

DbError::~DbError() = default;

}  // namespace ado
