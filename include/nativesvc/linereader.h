// The process-wide line reader: hands out the lines of a caller's text, one per call, into a
// fixed-size buffer. The text is read in place and must stay unchanged until the reader closes.
#pragma once
#include <nativesvc/api.h>

/// Opens the reader on \p length bytes at \p buffer (not copied, not owned), at position 0.
/// A second open replaces the state.
/// \returns 0; -1 for a null buffer, -2 for a length below 1 (the state then stays as it was).
///
///     LineReaderOpen(page, n);
///     char line[1000];
///     while (LineReaderGet(line, sizeof line) >= 0) { ... }
///     LineReaderClose();
NSVC_API int LineReaderOpen(const char* buffer, int length);

/// Stores the next line into \p out, terminated, keeping at most \p outSize - 1 bytes of it (the
/// rest of an over-long line is skipped). A line ends at a line feed, a NUL byte, the end-of-file
/// character 0x1A or the end of the text; carriage returns are dropped.
/// \returns the bytes stored (0 for an empty line), or -1 when there is no line: the reader is
/// closed, the text is used up, or the line begins with the end-of-file character. A null
/// \p out or an \p outSize below 1 gives -1 and reads nothing.
NSVC_API int LineReaderGet(char* out, int outSize);

/// Closes the reader: every read gives -1 until the next open. Never touches the caller's text.
NSVC_API void LineReaderClose();
