// The profile service of every platform: our reader and writer over the initialisation-file
// text rules. Each call reads the whole file; a change is made under the file's writers' lock,
// on the file as it is then, and written to a temporary file that is renamed over the target,
// so the file is always either the old or the new one. OS-independent code only.
#include "platform/profile.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "formats/initext.h"
#include <nativesvc/wintypes.h>

namespace nsvc::platform {
namespace {

/// The file's bytes; a missing file reads as empty. false when it exists but cannot be read.
bool ReadWhole(const char* path, std::string& content) {
    int rc = ReadWholeFile(path, content);
    return rc == 0 || rc == ERROR_FILE_NOT_FOUND;
}

/// A name or value of a call in the text of a file that opens with a byte-order mark (in
/// UTF-8, as such a file is changed); null stays null.
class FileText {
  public:
    FileText(const char* text, bool utf8)
        : m_given(text), m_converted(text != nullptr && utf8 ? profiletext::ToUtf8(text) : "") {}
    const char* Get() const {
        return m_given == nullptr || m_converted.empty() ? m_given : m_converted.c_str();
    }

  private:
    const char* m_given;
    std::string m_converted;
};

} // namespace

ProfileSnapshot::ProfileSnapshot(const char* file) {
    if (file == nullptr || !ReadWhole(file, m_text)) m_text.clear();
    // A file that opens with a byte-order mark holds Unicode: it is read in the callers' text.
    formats::ini::Encoding encoding = formats::ini::EncodingOf(m_text);
    if (encoding != formats::ini::Encoding::Bytes)
        m_text = profiletext::FromUtf8(formats::ini::BodyAsUtf8(m_text, encoding));
}

int ProfileSnapshot::Read(const char* section, const char* key, const char* defaultText, char* out,
                          int size) const {
    return formats::ini::ReadValue(m_text, section, key, defaultText, out, size);
}

int ReadProfileValue(const char* section, const char* key, const char* defaultText, char* out,
                     int size, const char* file) {
    return ProfileSnapshot(file).Read(section, key, defaultText, out, size);
}

ProfileLock::ProfileLock(const char* file) {
    if (file == nullptr || *file == '\0') return; // no file, no lock: nothing may be written
    m_target = replace::TargetOf(file);
    m_lock.emplace(m_target);
}

int WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
    if (file == nullptr || *file == '\0') return 0;
    ProfileLock lock(file);
    return WriteProfileValue(lock, section, key, value);
}

int WriteProfileValue(const ProfileLock& held, const char* section, const char* key,
                      const char* value) {
    if (!held.Held()) return 0;
    const char* file = held.Target().c_str();
    // Every writer of the file holds the lock while its temporary file exists: one found now
    // was left by a writer that was killed.
    RemoveLeftTemps(held.Target());
    std::string content;
    if (!ReadWhole(file, content)) return 0;
    // A file that opens with a byte-order mark is changed in UTF-8 and keeps its encoding.
    formats::ini::Encoding encoding = formats::ini::EncodingOf(content);
    bool unicode = encoding != formats::ini::Encoding::Bytes;
    FileText s(section, unicode), k(key, unicode), v(value, unicode);
    std::string body = formats::ini::BodyAsUtf8(content, encoding), before = body;
    // Names the format cannot hold fail no file call: recorded here, so that the write's
    // failure is not taken for an earlier call's.
    if (!formats::ini::Update(body, s.Get(), k.Get(), v.Get()))
        return RecordFailure("write", file, ERROR_INVALID_PARAMETER), 0;
    if (body == before && PathExists(file)) return 1;
    std::string changed = formats::ini::WithEncoding(body, encoding);
    if (changed.empty() && !PathExists(file)) return 1;
    // Once the new file is in place the value is written, also when the folder sync after the
    // rename failed (recorded in LastFailure): it is the file every reader sees.
    return WriteFileAtomically(file, changed.data(), changed.size()).replaced ? 1 : 0;
}

} // namespace nsvc::platform
