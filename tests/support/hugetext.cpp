// HugeText on Linux: a memfd block of 1 MiB mapped side by side over a reserved range, and a
// private last block that holds the tail and the terminator. Elsewhere it is not available, nor
// under ThreadSanitizer, which writes shadow memory for every byte a call reads (gigabytes here).
#include "support/hugetext.h"

#include <cstring>

#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define NSVC_HUGETEXT 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace nsvc::test {

#if defined(NSVC_HUGETEXT)

namespace {
constexpr size_t kBlock = size_t{1} << 20;
} // namespace

HugeText::HugeText(uint64_t length, char fill, const std::string& tail) {
    if (tail.size() >= kBlock || length < tail.size()) return;
    size_t blocks = static_cast<size_t>((length + 1 + kBlock - 1) / kBlock);
    size_t total = blocks * kBlock;
    void* range =
        mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return;
    char* base = static_cast<char*>(range);
    int fd = memfd_create("hugetext", 0);
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(kBlock)) == 0;
    if (ok) {
        void* first = mmap(base, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
        ok = first != MAP_FAILED;
        if (ok) std::memset(base, fill, kBlock);
    }
    for (size_t i = 1; ok && i + 1 < blocks; ++i)
        ok = mmap(base + i * kBlock, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                  0) != MAP_FAILED;
    if (fd >= 0) close(fd);
    char* last = base + (blocks - 1) * kBlock;
    if (ok && blocks > 1)
        ok = mmap(last, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                  0) != MAP_FAILED;
    if (!ok) {
        munmap(base, total);
        return;
    }
    size_t inLast = static_cast<size_t>(length - (blocks - 1) * uint64_t{kBlock});
    if (inLast < tail.size()) {
        munmap(base, total);
        return;
    }
    std::memset(last, fill, inLast);
    std::memcpy(last + inLast - tail.size(), tail.data(), tail.size());
    last[inLast] = '\0';
    m_data = base;
    m_length = length;
    m_mapped = total;
}

HugeText::~HugeText() {
    if (m_data != nullptr) munmap(m_data, m_mapped);
}

#else

HugeText::HugeText(uint64_t, char, const std::string&) {}
HugeText::~HugeText() {}

#endif

} // namespace nsvc::test
