// The judging of an answer's header block apart from any transfer: header lines one by one as
// libcurl hands them over (POSIX), the whole block as WinINet gives it (Windows), and the body
// length a block announces. Pure functions, so that tests and fuzz targets reach all of them on
// every build.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// The header block of the latest answer, built as its lines arrive.
struct AnswerHead {
    std::string raw;       ///< the status line and header lines, CR LF each, then CR LF
    DWORD status = 0;      ///< the status line's code; 0 when it has none
    bool complete = false; ///< the empty line that ends the block has come
};

/// true when \p a and \p b are the same header name or word, letter case aside.
bool SameLetters(std::string_view a, std::string_view b);

/// Takes one header line as received, line end included (CR LF or LF). A line that begins
/// "HTTP/" starts a new answer's block (after an interim or redirect answer). The block is
/// counted as \p head.raw holds it: each line with CR LF, the ending empty line too.
/// Lines after a complete block that start no new answer (trailers of a chunked body) are
/// ignored. \returns 0, or ERROR_HTTP_INVALID_SERVER_RESPONSE when the block would pass
/// \p maxBytes.
DWORD TakeHeaderLine(AnswerHead& head, std::string_view line, uint64_t maxBytes);

/// The body length a raw header block announces: the value of its first "Content-Length"
/// header (name in any letter case, blanks around the value allowed), or -1 when the block
/// names a chunked body, has no such header, or its value is no decimal number. A number
/// beyond the 64-bit range gives INT64_MAX (larger than any body allowed).
int64_t AnnouncedBodyLength(std::string_view rawHeaders);

/// Judges the raw header block WinINet gives for an answer (HTTP_QUERY_RAW_HEADERS_CRLF).
/// WinINet makes up "HTTP/1.0 200 OK" alone for bytes without a status line (HTTP/0.9), which
/// no server sends: a real answer begins "HTTP/1." and has at least one header line. WinINet
/// cuts header lines to 4095 characters without a word, so a line that long counts as an
/// over-long line whose rest is unknown.
/// \returns 0 for a real answer of at most \p maxBytes bytes, else
/// ERROR_HTTP_INVALID_SERVER_RESPONSE.
DWORD CheckAnswerBlock(std::string_view block, uint64_t maxBytes);

} // namespace nsvc::platform
