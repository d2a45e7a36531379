// UnfilledBytes: a byte string whose growth leaves the new bytes unset, for buffers that a
// reading or a build overwrites whole right after they grow (a file's image of a megabyte would
// otherwise be zero-filled first, at a tenth of the cost of reading it).
#pragma once
#include <cstddef>
#include <string>

namespace nsvc::platform {

/// The character traits of std::string but for the fill of a run: resize() and the other
/// growths leave the new bytes as the block held them. Single characters (the terminator
/// among them), copies, moves and compares are std::char_traits<char>'s.
struct UnfilledTraits : std::char_traits<char> {
    using std::char_traits<char>::assign;
    static char* assign(char* to, std::size_t, char) { return to; }
};

/// A byte string whose resize() leaves the bytes it adds unset: each byte must be written
/// before it is read. Never made or grown with a fill character (the bytes would stay unset).
using UnfilledBytes = std::basic_string<char, UnfilledTraits>;

} // namespace nsvc::platform
