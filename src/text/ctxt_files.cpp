// CTxt's file operations: whole-file save and load, and counted-text records (4-byte
// little-endian N = length + 1, then the characters and a zero byte).
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/syscalls.h"
#include <nativesvc/ctxt.h>

namespace {

namespace platform = nsvc::platform;

/// Reads up to \p size bytes into \p block; \p got receives how many came before the end of the
/// file (fewer when it shrank since its size was read). \returns 0 or the read's Windows code.
int ReadUpTo(platform::FileHandle file, char* block, size_t size, size_t& got) {
    got = 0;
    for (size_t more = 1; got < size && more > 0; got += more)
        if (int rc = platform::Sys().read(file, block + got, size - got, more); rc != 0) return rc;
    return 0;
}

/// Makes \p text the message \p form about \p path with the C runtime's text of \p err.
/// \returns -1, the result of a failed file operation.
int Refused(CTxt& text, const char* form, const char* path, int err) {
    text.Format(form, path, std::strerror(err));
    return -1;
}

uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

int CTxt::SaveToFile(const char* path, int append) {
    if (path == nullptr || *path == '\0') {
        Assign("Missing filename");
        return -1;
    }
    // Truncating ("wb") or appending ("ab"), through the system's own calls.
    platform::FileHandle file = platform::kNoFile;
    errno = 0;
    int rc = platform::Sys().open(
        path, append == 1 ? platform::OpenFor::Append : platform::OpenFor::AppendFresh, file);
    if (rc != 0) return Refused(*this, "Cannot open '%s' (%s)", path, platform::CallErrno(rc));
    size_t size = m_length > 0 ? static_cast<size_t>(m_length) : 0;
    errno = 0;
    rc = platform::WriteFully(file, m_text, size);
    int err = rc != 0 ? platform::CallErrno(rc) : 0;
    errno = 0;
    int closed = platform::Sys().close(file);
    if (rc == 0 && closed != 0) err = platform::CallErrno(closed);
    // A short write (a full disk, say) is a failure, not a success.
    if (rc != 0 || closed != 0) return Refused(*this, "Cannot write '%s' (%s)", path, err);
    return m_length;
}

int CTxt::LoadFromFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        Assign("Missing filename");
        return -1;
    }
    platform::FileHandle file = platform::kNoFile;
    errno = 0;
    int rc = platform::Sys().open(path, platform::OpenFor::Read, file);
    if (rc != 0) return Refused(*this, "Cannot open '%s' (%s)", path, platform::CallErrno(rc));
    int64_t size = -1;
    if (platform::Sys().size(file, size) != 0 || size < 0 || size > INT32_MAX - 2) {
        platform::Sys().close(file);
        Format(size < 0 ? "Cannot read the size of '%s'" : "File too large '%s'", path);
        return -1;
    }
    char* block = static_cast<char*>(platform::TaskMemAlloc(static_cast<size_t>(size) + 2));
    if (block == nullptr) {
        platform::Sys().close(file);
        Format("Out of memory loading '%s'", path);
        return -1;
    }
    size_t got = 0;
    errno = 0;
    rc = ReadUpTo(file, block, static_cast<size_t>(size), got);
    int err = rc != 0 ? platform::CallErrno(rc) : 0;
    platform::Sys().close(file); // every byte is in: a failing close loses nothing
    if (rc != 0) {
        platform::TaskMemFree(block);
        return Refused(*this, "Cannot read '%s' (%s)", path, err);
    }
    block[got] = '\0';
    Free();
    m_text = block;
    m_length = static_cast<int32_t>(got);
    m_capacity = static_cast<int32_t>(size) + 2;
    return m_length;
}

int CTxt::ReadCounted(const void* record) {
    return ReadCounted(record, INT64_MAX);
}

int CTxt::ReadCounted(const void* record, int64_t available) {
    if (record == nullptr || available < 4) return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    uint32_t n = ReadLe32(bytes);
    if (n > static_cast<uint32_t>(INT32_MAX - 4) || static_cast<int64_t>(n) + 4 > available)
        return -1;
    if (n == 0) {
        // Not a record this library writes (N is at least 1): read it as the empty text.
        Assign("");
        return 4;
    }
    char* block = static_cast<char*>(platform::TaskMemAlloc(static_cast<size_t>(n) + 1));
    if (block == nullptr) return -1;
    std::memcpy(block, bytes + 4, n);
    block[n] = '\0';
    Free();
    m_text = block;
    m_capacity = static_cast<int32_t>(n) + 1;
    m_length = static_cast<int32_t>(n) - 1;
    m_text[m_length] = '\0';
    return static_cast<int>(n) + 4;
}

int CTxt::WriteCounted(std::FILE* file) const {
    uint32_t n = static_cast<uint32_t>(m_length > 0 ? m_length : 0) + 1;
    unsigned char count[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                              static_cast<unsigned char>(n >> 16),
                              static_cast<unsigned char>(n >> 24)};
    if (file == nullptr || std::fwrite(count, 1, 4, file) != 4) return -1;
    const char* chars = m_text != nullptr ? m_text : "";
    if (std::fwrite(chars, 1, n, file) != n) return -2;
    return static_cast<int>(n) + 4;
}
