/*
 * Raises each of the module's failures as a ZOCException with a numeric code, a short message and,
 * for some, a context text. None of these functions returns.
 */
#include "Basic/APP/CcmCore/detail/Errors.h"

#include "Basic/APP/CcmCore/ZOCException.h"

namespace ccm::detail {

void ThrowNoSystemDirectory()
{
    throw ZOCException(1, "no system directory");
}

void ThrowOpeningError(const char* path)
{
    // A null path is replaced by an empty text, because adding a null pointer to a std::string is
    // undefined.
    throw ZOCException(10, "opening error", std::string("profile = ") + (path ? path : ""));
}

void ThrowOutOfRange()
{
    throw ZOCException(22, "out of range");
}

void ThrowOutOfMemory()
{
    throw ZOCException(30, "out of memory");
}

// Code 512 is shared with the profile and unsupported errors; the message distinguishes them.
void ThrowWhitePointError()
{
    throw ZOCException(512, "white point error");
}

void ThrowProfileError(unsigned int signature)
{
    // The signature is printed in decimal, so "Lab " appears as 1281450528.
    throw ZOCException(512, "profile error", "color space = " + std::to_string(signature));
}

void ThrowUnsupported(int kind)
{
    throw ZOCException(512, "unsupported", "color space = " + std::to_string(kind));
}

void ThrowChecksumError(int illuminant, int observer)
{
    throw ZOCException(514, "checksum error",
                       "CIETable[" + std::to_string(illuminant) + "][" + std::to_string(observer) + "]");
}

void ThrowSignalError(unsigned int code, const std::string& text)
{
    throw ZOCException(516, "signal error", "error " + std::to_string(code) + " = " + text);
}

}  // namespace ccm::detail
