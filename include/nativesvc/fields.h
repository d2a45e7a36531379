// Delimited fields, case-insensitive comparison and search, and small file-system and
// environment chores. All free functions, re-entrant, keeping no state.
#pragma once
#include <cstddef>

#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// Number of fields of \p record cut at \p separator: the separators plus one, except that a
/// separator at the very end closes the last field; with the blank as separator a run of
/// blanks counts once; leading blanks are skipped and, for other separators, trailing blanks
/// are ignored. 0 for an empty, all-blank or null record; INT_MAX for a record of more fields.
///
///     FieldCount("a,b,", ',') == 2;  FieldCount("  a b  ", ' ') == 2
NSVC_API int FieldCount(const char* record, char separator);

/// Copies fields \p from to \p to (numbered from 1; negative numbers count from the end, -1 the
/// last; \p to 0 means \p from; 99 and -99 mean the last and first field when the record has
/// fewer than 99 fields) into \p out, at most \p outSize - 1 characters, terminated. A
/// separator that ends the copied text is dropped. The output is always first made empty.
/// Records with any number of fields are handled, and every int is a field number: a magnitude
/// beyond the record's fields (INT_MIN's too) is no field, a \p to beyond them is clamped to
/// the last or first field. A null output or an outSize below 1 stores
/// nothing. \returns the length stored; -1 for a reversed range; -2 when the first field does
/// not exist.
///
///     GetField("a,b,c", ',', 2, 99, buf, sizeof buf) == 3;   // "b,c"
///     GetField("Software\\Vendor\\Tool", '\\', -1, -1, buf, sizeof buf); // "Tool"
NSVC_API int GetField(const char* record, char separator, int from, int to, char* out, int outSize);
/// As GetField into a 10,000-byte buffer (at most 9,999 characters), assigned to \p out
/// whatever the outcome.
NSVC_API int GetFieldTxt(const char* record, char separator, int from, int to, CTxt& out);
/// Field \p field read as a decimal integer (strtol, base 10); 0 when missing or empty.
NSVC_API int GetFieldInt(const char* record, char separator, int field);
/// Where fields \p from to \p to of \p record lie, by GetField's rules, without copying and
/// without a size limit: \p start and \p length (a separator that ends the range left out), for
/// a caller that must know a range's whole length before it copies it.
/// \returns 0, or GetField's -1 (a reversed range) or -2 (no first field) with the empty span.
NSVC_API int FieldSpan(const char* record, char separator, int from, int to, const char*& start,
                       size_t& length);

/// Compares ignoring the case of ASCII letters. Mode 1: whole-text equality; mode 2: does
/// \p b begin with \p a; mode 0 (and any other): does either begin with the other.
/// \returns 0 equal under the mode, 1 a character differs, 2 the lengths differ (modes 1, 2),
/// 3 a null text.
NSVC_API int CompareText(const char* a, const char* b, int mode);
/// Index of the first case-insensitive occurrence of \p sought in \p text, or -1. An empty
/// sought text is found at 0; a null text or sought text gives -1, and so does an occurrence
/// that starts beyond index INT_MAX (no int holds it).
NSVC_API int FindText(const char* text, const char* sought);
/// Index of the first \p c in \p text, or -1 (also for the terminator, a null text and a first
/// occurrence beyond index INT_MAX).
NSVC_API int FindChar(char c, const char* text);

/// 701 when the environment variable "OS" begins with "WINDOWS_NT" (case ignored), else 9501.
NSVC_API int GetOsFamily();
/// Creates every folder along \p path ('/' or '\' separated); with \p isFile 1 the last
/// component is a file name and is not created. \returns 0 when the last folder was made or
/// exists, -1 otherwise. Paths longer than 1,000 characters give -1 and create nothing.
NSVC_API int MakeDirPath(const char* path, int isFile);
/// Deletes a file. \returns 0 deleted; 1 no such file; -1 the read-only attribute could not be
/// cleared (with \p clearReadOnly 1); otherwise minus the Windows error code.
NSVC_API int RemoveFile(const char* path, int clearReadOnly);
/// Size of the file in bytes (32-bit), or -1 when its status cannot be read (or it does not
/// fit in 32 bits).
NSVC_API int FileSize(const char* path);
/// Backslashes become '/', then every '/' at the end is removed. Null is ignored.
NSVC_API void NormalizeFolder(char* path);
/// Same for a text.
NSVC_API void NormalizeFolder(CTxt& path);
