// The parts of a log line: the time column of each line's own local time, and the whole
// line of tag column, time column, message and CR LF, also around a message that LOGTRACE
// printed straight into the line buffer. Internal to the log writer.
#pragma once
#include <cstdint>

namespace nsvc::logline {

/// Size of the line buffer: a line, columns and CR LF included, is at most 19,999 bytes.
constexpr int kLineBuffer = 20000;
/// Room for the time column "HH:MM:SS.mmmX|" and its terminator.
constexpr int kTimeColumnBuffer = 16;

/// Prints the time column for the clock reading \p unixMs (local time) and the level mark of
/// \p level into \p out. \returns its length (14).
int FormatTimeColumn(int64_t unixMs, int level, char* out);

/// Length of the columns before the message: 17 with a tag, 14 more with the time.
constexpr int ColumnsLength(const char* tag, bool showTime) {
    return (tag != nullptr ? 17 : 0) + (showTime ? kTimeColumnBuffer - 2 : 0);
}
/// The longest columns: a message printed this far into a line buffer leaves room for any.
constexpr int kColumnsMax = 17 + kTimeColumnBuffer - 2;

/// Prints the columns of FormatLine, without the message, into \p out. \returns their length,
/// ColumnsLength(tag, showTime).
int FormatColumns(const char* tag, bool showTime, int64_t unixMs, int level, char* out);

/// Builds the line in \p out (kLineBuffer bytes): with a tag, the tag left-aligned in 16
/// characters (padded or cut) and '|'; then, with \p showTime, the time column of \p unixMs
/// and \p level as FormatTimeColumn prints it; then the message, cut so that the line with its
/// CR LF fits. Carriage returns and line feeds of \p text become '+', in the text itself too
/// (all of it, also beyond a cut). \returns the line's length.
int FormatLine(const char* tag, bool showTime, int64_t unixMs, int level, char* text, char* out);

/// Ends a message that already stands in its line after the columns, as FormatLine does for
/// one that fits: each carriage return and line feed becomes '+', then CR LF and a terminator
/// follow. \returns the length of the message with its CR LF.
int EndLineInPlace(char* text);

} // namespace nsvc::logline
