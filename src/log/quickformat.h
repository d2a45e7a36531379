// A fast path for LOGTRACE's formatting: the conversions that log messages use most (%s, %d,
// %i, %u, %c, %% and the l and ll sizes of the integers), printed as printf prints them.
// Anything else is left to vsnprintf.
#pragma once
#include <cstdarg>

#include <nativesvc/api.h>

namespace nsvc::logline {

/// Formats as vsnprintf does, when every conversion of \p format is one of %s, %c, %% and %d,
/// %i, %u with no size, l or ll, without flags, width or precision: at most \p size - 1
/// characters and a terminator in \p out (\p size at least 1), a null %s printed as "(null)",
/// and \p length set to the length of the whole formatted text, also when it was cut.
/// \returns false, with \p args untouched, for any other format: vsnprintf then takes it.
bool QuickFormat(char* out, int size, const char* format, va_list args, int& length);

} // namespace nsvc::logline
