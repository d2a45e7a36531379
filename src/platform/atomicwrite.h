// The one atomic write of the library's writers (the settings writer, the POSIX registry file,
// the store): the new bytes go to a temporary file beside the target, are forced onto the disk,
// the temporary file is renamed over the target and the folder's entry is synced. The file is
// always either the old one whole or the new one whole.
#pragma once
#include <cstddef>
#include <string>

#include "platform/syscalls.h"
#include <nativesvc/api.h>

namespace nsvc::platform {

/// One piece of the bytes to write: the file's content is the pieces one after the other, so a
/// caller can hand over a gathered image (unchanged ranges of the old file and new records)
/// without copying it into one block first.
struct WritePiece {
    const void* data;
    size_t size;
};

/// How an atomic write ended.
struct AtomicWriteResult {
    /// 0, or the Windows code of the failed call.
    int code = 0;
    /// true when the new content is in the target's place: also after a failure that came
    /// after the rename (the sync of the folder), when the new file is the one readers see but
    /// might not survive a power loss.
    bool replaced = false;
    /// The failed call: "open", "write", "sync", "close", "rename", "open folder",
    /// "sync folder", "close folder" ("" on success).
    const char* call = "";

    bool Ok() const { return code == 0; }
    /// The new content is in place, but the folder sync after the rename failed.
    bool ReplacedNotDurable() const { return code != 0 && replaced; }
};

/// Gives the file \p path the content \p pieces[0..count) in one step. A symbolic link is
/// followed (the link itself stays), an existing file's permissions are kept and a read-only
/// file is still replaced. Before the rename, a failure leaves the old file untouched and
/// removes the temporary file; after it (the folder sync), the new file stays. Every failure is
/// also recorded (LastFailure) with the call and the path it concerned.
///
///     WritePiece pieces[] = {{header, 2400}, {records.data(), records.size()}};
///     AtomicWriteResult r = WriteFileAtomically(path, pieces, 2);
///     if (!r.replaced) ... the old file is as it was; r.code says why
AtomicWriteResult WriteFileAtomically(const char* path, const WritePiece* pieces, size_t count);

/// The same for one block of \p size bytes.
AtomicWriteResult WriteFileAtomically(const char* path, const void* data, size_t size);

/// The name a write of \p target uses for its temporary file: beside the target, made of the
/// target's name, the process id and a serial number ("RDB.dat.~1234-7.tmp").
std::string TempFileName(const char* target, unsigned serial);

/// true when \p name (a file name without folder) is the name of a temporary file of a write
/// of the file named \p targetName, by any process; \p pid receives that process's id.
bool IsTempFileOf(const std::string& name, const std::string& targetName, unsigned long& pid);

} // namespace nsvc::platform

namespace nsvc::platform::replace {

// The target OS's part of an atomic write (posix/files.cpp, win32/files.cpp).

/// The file a write of \p path replaces: a symbolic link is followed on POSIX.
std::string TargetOf(const char* path);
/// Gives the new file \p temp the permissions of \p target (or the default ones when there is
/// no target yet). \returns 0 or a recorded Windows code.
int MatchPermissions(FileHandle temp, const std::string& target);
/// Makes \p target replaceable by a rename (Windows: clears its read-only attribute).
/// \returns true when it took a read-only mark off, which KeepReadOnly then puts back.
bool AllowReplace(const std::string& target);
/// Marks \p target read-only again after AllowReplace took the mark off: the new file after
/// the rename (the file keeps its mark, as a POSIX file keeps its mode), or the old one when the
/// rename failed.
void KeepReadOnly(const std::string& target);
/// This process's id.
unsigned long ProcessId();

} // namespace nsvc::platform::replace
