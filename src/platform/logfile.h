// Services of the log writer: a file reached through one descriptor, so that every line goes
// straight to the operating system, its flush onto the disk, and a cheap reading of the clock.
#pragma once
#include <cstdint>

#include <nativesvc/api.h>

namespace nsvc::platform {

/// Opens (creating it) a file for appending, binary; \p truncate starts it afresh.
/// \returns a handle (a descriptor on POSIX), or -1 when it cannot be opened.
intptr_t OpenAppendFile(const char* path, bool truncate);
/// Writes \p size bytes in one call (repeated only while the system takes part of them).
/// \returns how many bytes the system took: \p size when every byte was written, fewer when a
/// write failed (a full disk), so that the caller knows whether a line was cut.
int WriteAll(intptr_t file, const char* data, int size);
/// true when the file \p path ends in the middle of a line: it is not empty and its last byte
/// is not a line feed (a writer was killed, or the disk filled up, in the middle of a line), or
/// that byte cannot be read. false when it is empty (or \p path is null).
bool EndsMidLine(const char* path);
/// Forces the file's written data onto the disk (fdatasync, _commit). \returns 0 or an error
/// code.
int SyncAppendFile(intptr_t file);
/// How many times SyncAppendFile has run in this process: lets a program see its flush policy.
int64_t AppendFileSyncs();
/// Closes a descriptor from OpenAppendFile.
void CloseAppendFile(intptr_t file);

/// Milliseconds since 1970-01-01 00:00:00 UTC, read without conversion to local time (the
/// call table's "now").
int64_t UnixMilliseconds();

} // namespace nsvc::platform
