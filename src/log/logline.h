// The parts of a log line: the time column, with the formatted second cached, and the whole
// line of tag column, time column, message and CR LF. Internal to the log writer.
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

/// Builds the line in \p out (kLineBuffer bytes): with a tag, the tag left-aligned in 16
/// characters (padded or cut) and '|'; then the time column and the message, cut so that the
/// line with its CR LF fits. Carriage returns and line feeds of \p text become '+', in the text
/// itself too (all of it, also beyond a cut). \returns the line's length.
int FormatLine(const char* tag, const char* timeColumn, int timeLength, char* text, char* out);

} // namespace nsvc::logline
