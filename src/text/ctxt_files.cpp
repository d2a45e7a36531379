// CTxt's file operations: whole-file save and load, and counted-text records (4-byte
// little-endian N = length + 1, then the characters and a zero byte).
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"
#include <nativesvc/ctxt.h>

namespace {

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
    std::FILE* file = std::fopen(path, append == 1 ? "ab" : "wb");
    if (file == nullptr) {
        int err = errno;
        Format("Cannot open '%s' (%s)", path, std::strerror(err));
        return -1;
    }
    size_t written = m_length > 0 ? std::fwrite(m_text, 1, static_cast<size_t>(m_length), file) : 0;
    int err = errno;
    bool closed = std::fclose(file) == 0;
    if (written != static_cast<size_t>(m_length > 0 ? m_length : 0) || !closed) {
        // A short write (a full disk, say) is a failure, not a success.
        Format("Cannot write '%s' (%s)", path, std::strerror(closed ? err : errno));
        return -1;
    }
    return m_length;
}

int CTxt::LoadFromFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        Assign("Missing filename");
        return -1;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        int err = errno;
        Format("Cannot open '%s' (%s)", path, std::strerror(err));
        return -1;
    }
    int64_t size = nsvc::platform::OpenFileSize(file);
    if (size < 0 || size > INT32_MAX - 2) {
        std::fclose(file);
        Format(size < 0 ? "Cannot read the size of '%s'" : "File too large '%s'", path);
        return -1;
    }
    char* block = static_cast<char*>(nsvc::platform::TaskMemAlloc(static_cast<size_t>(size) + 2));
    if (block == nullptr) {
        std::fclose(file);
        Format("Out of memory loading '%s'", path);
        return -1;
    }
    // The file may have shrunk since its status was read: keep what was really read.
    size_t got = std::fread(block, 1, static_cast<size_t>(size), file);
    std::fclose(file);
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
    char* block = static_cast<char*>(nsvc::platform::TaskMemAlloc(static_cast<size_t>(n) + 1));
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
