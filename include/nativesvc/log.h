// The log writer: one log file per process under a dated folder, one tagged, time-stamped line
// per call, and the commands "*OPENLOG", "*FLUSH" and "*CLOSE".
#pragma once
#include <nativesvc/api.h>

/// Writes one line, or carries out a command when \p tag begins with '*'. Carriage returns and
/// line feeds in \p text are replaced by '+' in place. \returns 0 for a line; for "*OPENLOG"
/// 1 opened, -1 a file was already open, -2 the file could not be opened; 0 for the others.
NSVC_API int LogWrite(const char* tag, char* text, int level);
/// Formats a message printf-style (at most 9,999 characters) and hands it to LogWrite.
/// \returns LogWrite's result; 0 without writing for an empty message; negative when
/// formatting fails.
NSVC_API int LOGTRACE(const char* tag, int level, const char* format, ...) NSVC_PRINTF(3, 4);
/// Copies the path of the file that "*OPENLOG" opened last (cut to \p size - 1) into \p out.
/// \returns its length; 0 while no file has been opened.
NSVC_API int LogFileName(char* out, int size);
