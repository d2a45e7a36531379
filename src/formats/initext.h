// The text rules of initialisation files, on a file's content held in memory: finding a key of
// a section and changing or removing it while keeping every other line. Our profile service
// stands on these, and on the encodings that a byte-order mark names.
#pragma once
#include <string>
#include <string_view>

#include <nativesvc/api.h>

namespace nsvc::formats::ini {

/// Finds \p key in the first section named \p section (letter case and surrounding blanks of
/// both names ignored). \returns true with the value, trimmed, when the key is present with an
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
/// the content's own (CR LF for a new file).
/// \returns false, leaving \p content unchanged, for names and values that the file could not
/// hold: a line break anywhere, an empty section or key, ']' in a section name, '=' in a key,
/// or a key beginning with '[' or ';'.
bool Update(std::string& content, const char* section, const char* key, const char* value);

/// How a file's text is stored, told by the byte-order mark that opens it, as the Windows
/// service tells it: a UTF-8 mark (EF BB BF), a UTF-16 one (FF FE little-endian, FE FF
/// big-endian), or none: bytes as they are.
enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be };

/// The encoding of \p content, by its first bytes.
Encoding EncodingOf(std::string_view content);

/// The text of \p content after its mark, in UTF-8 (\p encoding as EncodingOf tells it); with
/// Encoding::Bytes, the content itself. A code unit that is not part of a character (a lone
/// surrogate, an odd last byte) becomes U+FFFD.
std::string BodyAsUtf8(std::string_view content, Encoding encoding);

/// The file's content for the UTF-8 text \p body in \p encoding: its mark, then the text.
std::string WithEncoding(std::string_view body, Encoding encoding);

} // namespace nsvc::formats::ini
