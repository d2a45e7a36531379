// The initialisation-file (profile) service: read and write one key of a section of a file.
// Windows answers through its own service; elsewhere our reader and writer follow the same rules.
#pragma once
#include <nativesvc/api.h>

namespace nsvc::platform {

/// Reads \p key of \p section from \p file into \p out (at most \p size - 1 characters,
/// terminated). Section and key names ignore letter case and surrounding blanks; the value is
/// trimmed, and one pair of matching quotes around it is dropped. A key present with an empty
/// value reads as the empty text; an absent key gives \p defaultText (trailing blanks removed).
/// \returns the number of characters stored.
int ReadProfileValue(const char* section, const char* key, const char* defaultText, char* out,
                     int size, const char* file);

/// Writes \p key of \p section into \p file, creating file, section and key as needed and
/// replacing an existing value in place; every other line is kept. A null \p value removes the
/// key, a null \p key the whole section. \returns non-zero on success, 0 on failure.
int WriteProfileValue(const char* section, const char* key, const char* value, const char* file);

} // namespace nsvc::platform
