// Text helpers of trverr32: the box text of a message with its argument, the guard that makes
// a caller's log format safe for the formatter, and cutting a text to a byte limit. Pure
// functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace trverr32 {

// The message text with its one placeholder (any conversion: %s, %d, %u, ...) replaced by the
// argument text (null = empty) and each "%%" turned into "%". The argument is never read as a
// format; a second placeholder or a lone '%' stays as it is.
std::string FillPlaceholder(const char* text, const char* argument);

// The format with every directive the formatter would refuse (an unknown conversion, %n, a
// '%' at the end) escaped, so that it prints literally instead of ending the text there.
std::string EscapeUnknownConversions(const char* format);

// Cuts the text to at most `limit` bytes, never inside a UTF-8 sequence.
void CutText(std::string& text, size_t limit);

}  // namespace trverr32
