// The initialisation-file (profile) service: read one key of a file (or several from one read)
// and write one. One reader and one writer serve every platform: a change is made under the
// writers' lock on the file as it is on the disk then, and replaces the file in one step.
#pragma once
#include <optional>
#include <string>

#include "platform/filelock.h"
#include <nativesvc/api.h>

namespace nsvc::platform {

/// Reads \p key of \p section from \p file into \p out (at most \p size - 1 characters,
/// terminated). Section and key names ignore letter case and surrounding blanks; the value is
/// trimmed, and one pair of matching quotes around it is dropped. A key present with an empty
/// value reads as the empty text; an absent key gives \p defaultText (trailing blanks removed).
/// \returns the number of characters stored.
int ReadProfileValue(const char* section, const char* key, const char* defaultText, char* out,
                     int size, const char* file);

/// One state of a profile file, read once, for a caller that reads several keys of it together
/// (one read of the file instead of one per key): each Read gives what ReadProfileValue would
/// have given from that state.
class ProfileSnapshot {
  public:
    /// Reads \p file whole (a missing or unreadable file, or a null \p file, as empty).
    explicit ProfileSnapshot(const char* file);
    /// ReadProfileValue's result for \p key of \p section in the state read.
    int Read(const char* section, const char* key, const char* defaultText, char* out,
             int size) const;

  private:
    std::string m_text; ///< in the callers' text (a file with a byte-order mark converted)
};

/// The writers' lock of one profile file, for a caller that reads a value and writes it back
/// depending on what it read: held from construction to destruction, it keeps every other
/// writer, in this process or another, from changing the file in between.
///
///     ProfileLock lock(path);
///     if (!lock.Held()) return;               // nothing may be written
///     ... ReadProfileValue(..., path) ...     // the file as it is now
///     WriteProfileValue(lock, section, key, value);
class ProfileLock {
  public:
    /// Takes the lock of \p file; a null or empty \p file is never held.
    explicit ProfileLock(const char* file);
    /// true while the lock is held.
    bool Held() const { return m_lock.has_value() && m_lock->Code() == 0; }
    /// The file the lock is for (a symbolic link followed).
    const std::string& Target() const { return m_target; }

  private:
    std::string m_target;
    std::optional<WriterLock> m_lock;
};

/// Writes \p key of \p section into \p file, creating file, section and key as needed and
/// replacing an existing value in its line; every other line is kept. A null \p value removes
/// the key, a null \p key the whole section. Takes the file's writers' lock for the change.
/// \returns non-zero on success, 0 on failure (the file is then as it was).
int WriteProfileValue(const char* section, const char* key, const char* value, const char* file);

/// The same under a lock the caller holds, on the lock's file.
int WriteProfileValue(const ProfileLock& held, const char* section, const char* key,
                      const char* value);

/// The text of a file that opens with a UTF-8 byte-order mark, as the callers' narrow text and
/// back: the system code page's on Windows (as the Windows service converts it), unchanged
/// elsewhere, where narrow text is UTF-8. The target OS's part (posix/ and win32/profile.cpp).
namespace profiletext {

/// UTF-8 \p text in the callers' narrow text (a character it cannot hold becomes '?').
std::string FromUtf8(const std::string& text);
/// The callers' narrow \p text in UTF-8.
std::string ToUtf8(const std::string& text);

} // namespace profiletext

/// The operating system's own initialisation-file service, where there is one (Windows): the
/// reference that tests hold ours to. Not used by the library.
namespace systemprofile {

/// true where the system has the service.
bool Available();
/// The system's read, with the arguments of ReadProfileValue (0 where it has none).
int Read(const char* section, const char* key, const char* defaultText, char* out, int size,
         const char* file);
/// The system's write, with the arguments of WriteProfileValue (0 where it has none).
int Write(const char* section, const char* key, const char* value, const char* file);

} // namespace systemprofile

} // namespace nsvc::platform
