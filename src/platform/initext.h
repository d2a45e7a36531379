// The text rules of initialisation files, on a file's content held in memory: finding a key of
// a section and changing or removing it while keeping every other line. Our profile service
// stands on these where the platform has none of its own.
#pragma once
#include <string>
#include <string_view>

#include <nativesvc/api.h>

namespace nsvc::platform::ini {

/// The length of the UTF-8 byte-order mark that opens \p content, or 0. The Windows service
/// passes over one mark there (and keeps it when it writes the file); a second one, or one
/// further in, is part of its line.
size_t ByteOrderMarkOf(std::string_view content);

/// Finds \p key in the first section named \p section (letter case and surrounding blanks of
/// both names ignored; one UTF-8 byte-order mark at the start of the content is passed over,
/// as the Windows service does). \returns true with the value, trimmed, when the key is present
/// with an
/// '='; false when the section, the key or its '=' is missing, or a name is empty.
bool Lookup(std::string_view content, std::string_view section, std::string_view key,
            std::string& value);

/// What a profile read gives: the value found (one pair of matching quotes around it dropped)
/// or \p defaultText (trailing blanks removed; null reads as empty), cut to \p size - 1
/// characters and terminated in \p out. \returns the number of characters stored.
int ReadValue(std::string_view content, const char* section, const char* key,
              const char* defaultText, char* out, int size);

/// Sets \p key of \p section to \p value in \p content: an existing value is replaced in its
/// line, a new key goes after the section's last key, a new section at the end of the file.
/// A null \p value removes the key's line; a null \p key removes the section. Line ends follow
/// the content's own (CR LF for a new file). A byte-order mark that opens the content stays in
/// front of it.
/// \returns false, leaving \p content unchanged, for names and values that the file could not
/// hold: a line break anywhere, an empty section or key, ']' in a section name, '=' in a key,
/// or a key beginning with '[' or ';'.
bool Update(std::string& content, const char* section, const char* key, const char* value);

} // namespace nsvc::platform::ini
