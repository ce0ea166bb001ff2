/*
 * Builds the exception by moving both texts in and fixing the level at 3.
 */
#include "Basic/APP/CcmCore/ZOCException.h"

#include <utility>

ZOCException::ZOCException(int code, std::string message, std::string context)
    : code_(code), level_(3), message_(std::move(message)), context_(std::move(context))
{
}

ZOCException::~ZOCException() = default;
