// Every call the library makes of the operating system (files, folders, the clock, the local
// zone, processes, the environment, the writers' lock and the message box), reached through one
// table that tests can override: to make the k-th call fail as a full disk would, or to fix
// "now". Every entry is one operation of the system and answers with a Windows code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <nativesvc/api.h>

namespace nsvc::platform {

/// An open file or folder: a descriptor on POSIX, a handle on Windows; kNoFile when none.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

/// How the open entry opens a file.
enum class OpenFor {
    Read,        ///< an existing file, for reading
    CreateNew,   ///< a file that must not exist yet, for writing (default permissions)
    Append,      ///< for appending, created when missing
    AppendFresh, ///< for appending, created when missing and emptied when present
};

/// What the status of a path tells (stat, GetFileAttributesExA).
struct FileStatus {
    bool folder = false;
    int64_t size = -1;
    int64_t writeTime = 0;  ///< in the platform's own units (ns on POSIX, 100 ns on Windows)
    uint32_t mode = 0;      ///< POSIX: the st_mode bits; Windows: the FILE_ATTRIBUTE_* bits
    int64_t changeTime = 0; ///< POSIX: the status change time in ns; Windows: 0
    uint64_t fileId = 0;    ///< POSIX: the inode number; Windows: 0
    uint64_t volumeId = 0;  ///< POSIX: the device of the file system; Windows: 0
};

/// What a process start hands to the system. Each target reads the fields it knows.
struct ProcessStart {
    const char* program = nullptr;    ///< POSIX: the found program; Windows: the application
                                      ///< name, or null to take it from the command line
    char* const* arguments = nullptr; ///< POSIX: the argument vector, null-terminated
    char* commandLine = nullptr;      ///< Windows: the command line (the call may write in it)
    uint32_t startFlags = 0;          ///< Windows: STARTF_* of the start-up information
    uint16_t showWindow = 0;          ///< Windows: SW_* with STARTF_USESHOWWINDOW
    uint32_t creationFlags = 0;       ///< Windows: creation flags; POSIX: DETACHED_PROCESS
                                      ///< starts a session of its own
};

/// The table. Each entry gives 0, or the Windows code of its failure (then it has recorded the
/// failure with FailCall, save where the entry says it records nothing). On POSIX a failed real
/// entry leaves errno as the system set it. The real entries make one system call each, save a
/// listing (opendir and its readdirs) and a process start (the spawn and its attributes).
struct SystemCalls {
    /// Opens \p path; \p file receives the handle.
    int (*open)(const char* path, OpenFor how, FileHandle& file);
    /// Reads up to \p size bytes; \p got receives how many came (0 at the end of the file).
    int (*read)(FileHandle file, void* buffer, size_t size, size_t& got);
    /// Writes up to \p size bytes in one call; \p written receives how many the system took.
    int (*write)(FileHandle file, const void* data, size_t size, size_t& written);
    /// \p bytes receives the size of the open file.
    int (*size)(FileHandle file, int64_t& bytes);
    /// Forces the file's written data (a folder's entries) onto the disk.
    int (*sync)(FileHandle file);
    /// Closes a file or folder (the handle is given up also when it fails).
    int (*close)(FileHandle file);
    /// Puts \p source in the place of \p target in one step, replacing it.
    int (*rename)(const char* source, const char* target);
    /// Deletes the file \p path.
    int (*remove)(const char* path);
    /// Opens the folder \p path so that its entries can be synced. Null where a rename is
    /// durable by itself (Windows: the rename writes through).
    int (*openFolder)(const char* path, FileHandle& folder);
    /// Milliseconds since 1970-01-01 00:00:00 UTC.
    int64_t (*now)();
    /// \p status receives the status of \p path (links followed). Records nothing: asking
    /// whether something is there is no failure by itself.
    int (*status)(const char* path, FileStatus& status);
    /// Sets the mode (POSIX: permission bits; Windows: attributes) of \p path.
    int (*setMode)(const char* path, uint32_t mode);
    /// Sets the permission bits of an open file. Null where a new file takes the folder's
    /// permissions by itself (Windows).
    int (*setOpenMode)(FileHandle file, uint32_t mode);
    /// Creates one folder; ERROR_ALREADY_EXISTS when something is there already.
    int (*createFolder)(const char* path);
    /// The names of the entries of \p folder, without "." and "..", into \p names.
    int (*listFolder)(const char* folder, std::vector<std::string>& names);
    /// Whether \p path exists (and, with \p execute, may be run by us). Records nothing.
    int (*access)(const char* path, bool execute);
    /// \p resolved receives \p path with every link resolved. Records nothing. Null where
    /// paths are taken as they are (Windows).
    int (*fullPath)(const char* path, std::string& resolved);
    /// Starts a program; \p process and \p thread receive its process id (POSIX) or its
    /// handles (Windows).
    int (*startProcess)(const ProcessStart& start, intptr_t& process, intptr_t& thread);
    /// Opens (creating when missing) the lock file \p path for locking.
    int (*openLock)(const char* path, FileHandle& file);
    /// Tries once to take the exclusive lock on an open lock file (flock, LockFileEx), which
    /// the system gives back when the holder's process ends. ERROR_LOCK_VIOLATION, not
    /// recorded, when another holder has it.
    int (*tryLock)(FileHandle file, const char* path);
    /// Gives the lock up and closes the lock file.
    void (*closeLock)(FileHandle file);
    /// \p count receives the writers' count kept in the first 8 bytes of an open lock file
    /// (little-endian; 0 while fewer are there), read at that place whatever the handle's
    /// position. \returns ERROR_FILE_CORRUPT, with \p count 0, when the file holds more than
    /// a count: not a lock file that writers of ours made (a link to another file, say).
    int (*readLockCount)(FileHandle file, uint64_t& count);
    /// Puts \p count in the first 8 bytes of an open lock file (see readLockCount).
    int (*writeLockCount)(FileHandle file, uint64_t count);
    /// Moves the position of an open file \p back bytes before its end.
    int (*seekEnd)(FileHandle file, int64_t back);
    /// The value of the environment variable \p name, or null when it is not set. Records
    /// nothing: a variable that is not set is no failure.
    const char* (*getEnv)(const char* name);
    /// Sets the environment variable \p name to \p value, or removes it when \p value is null.
    int (*setEnv)(const char* name, const char* value);
    /// \p path receives the full path of the running executable.
    int (*executablePath)(std::string& path);
    /// \p local receives the moment \p unixSeconds broken down in the local zone.
    int (*localTime)(int64_t unixSeconds, std::tm& local);
    /// \p minutes receives how far the local zone's clock is ahead of its standard time now:
    /// POSIX from the local time of now, the zone (TZ, the zone file) read afresh; Windows
    /// from the registry's time-zone key, or the system's time-zone call where the key lacks
    /// the values.
    int (*daylightShift)(int& minutes);
    /// Waits without a time limit until the started program \p process ends; \p exitCode
    /// receives its exit code (POSIX: 128 + the signal's number for one ended by a signal).
    int (*waitProcess)(intptr_t process, int& exitCode);
    /// Shows a modal message box without owner window and waits until it is closed; \p button
    /// receives the button that closed it. POSIX: one line "caption: text" on standard error,
    /// which never waits, and IDOK.
    int (*messageBox)(const char* text, const char* caption, unsigned type, int& button);
};

/// The table every OS call of the library goes through (save the internet transfer's). Tests may
/// change entries (calling the real ones from RealSystemCalls) and must restore them.
SystemCalls& SystemCallsInUse();
/// The real calls of the target OS.
const SystemCalls& RealSystemCalls();

/// Shorthands for the entries in use.
inline SystemCalls& Sys() {
    return SystemCallsInUse();
}

/// The lock file's first bytes as the real readLockCount entries judge them: \p count receives
/// the little-endian count when exactly 8 of them were read (\p n), else 0. \returns
/// ERROR_FILE_CORRUPT when more than 8 were there (not a lock file of ours), else 0.
int LockCountOf(const unsigned char* bytes, size_t n, uint64_t& count);
/// \p count as the 8 little-endian bytes a lock file keeps.
void LockCountBytes(uint64_t count, unsigned char (&bytes)[8]);

/// Writes all \p size bytes, calling the write entry again for the rest after a short write
/// (a write that takes nothing fails with ERROR_DISK_FULL). \returns 0 or a Windows code.
int WriteFully(FileHandle file, const void* data, size_t size);

} // namespace nsvc::platform
