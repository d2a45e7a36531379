// The text styles written straight into a caller's character buffer, for the C interface,
// which has no CTxt to hand: the same writers DateTime::ToText uses.
#pragma once
#include <nativesvc/datetime.h>

namespace nsvc::datetime {

/// The most characters any style writes for any six bytes.
inline constexpr int kLongestStyleText = 26;

/// Writes \p value in \p style (0..30) into \p out, which has room for kLongestStyleText + 1
/// bytes, terminated. \returns the length, or -1 (nothing written) for a larger style.
int WriteStyleText(const DateTime& value, unsigned style, char* out);

} // namespace nsvc::datetime
