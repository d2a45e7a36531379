// CTxt: storage management, assignment, appending and formatting. The text chores and the file
// operations are in ctxt_chores.cpp and ctxt_files.cpp.
#include <nativesvc/ctxt.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/memory.h"

using nsvc::platform::TaskMemAlloc;
using nsvc::platform::TaskMemFree;
using nsvc::platform::TaskMemRealloc;

namespace {
// The pattern the Windows heap writes into freed blocks: a pointer holding it was released.
constexpr uintptr_t kReleasedPattern = 0xFEEEFEEE;
constexpr int64_t kMaxLength = INT32_MAX - 2;

// Makes room for `length` characters in the block at `text` of `capacity` bytes, keeping the
// content (a new block starts as the empty text); grows by half again at least, so that a text
// built from many pieces is copied a bounded number of times. A free function on the two
// fields, so that the exported class carries no private helper.
bool GrowBlock(char*& text, int32_t& capacity, int length) {
    int64_t need = static_cast<int64_t>(length) + 2;
    if (text != nullptr && need <= capacity) return true;
    int64_t grown = static_cast<int64_t>(capacity) + capacity / 2;
    int64_t size = need > grown ? need : grown;
    if (size > INT32_MAX) size = INT32_MAX;
    void* block = text == nullptr ? TaskMemAlloc(static_cast<size_t>(size))
                                  : TaskMemRealloc(text, static_cast<size_t>(size));
    if (block == nullptr) return false;
    if (text == nullptr) static_cast<char*>(block)[0] = '\0';
    text = static_cast<char*>(block);
    capacity = static_cast<int32_t>(size);
    return true;
}
} // namespace

CTxt::CTxt(const char* text) {
    if (text != nullptr) Assign(text);
}

CTxt::CTxt(const CTxt& other) {
    if (other.m_text != nullptr) Assign(other.m_text, other.m_length);
}

CTxt::CTxt(CTxt&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)), m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

CTxt::~CTxt() {
    Free();
}

CTxt& CTxt::operator=(const CTxt& other) {
    if (this == &other) return *this;
    if (other.m_text == nullptr)
        Free();
    else
        Assign(other.m_text, other.m_length);
    return *this;
}

CTxt& CTxt::operator=(CTxt&& other) noexcept {
    if (this == &other) return *this;
    Free();
    m_text = std::exchange(other.m_text, nullptr);
    m_length = std::exchange(other.m_length, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    return *this;
}

CTxt& CTxt::operator=(const char* text) {
    Assign(text);
    return *this;
}

CTxt& CTxt::operator+=(const char* text) {
    Append(text);
    return *this;
}

void CTxt::Free() {
    if (m_text != nullptr && reinterpret_cast<uintptr_t>(m_text) != kReleasedPattern)
        TaskMemFree(m_text);
    m_text = nullptr;
    m_length = 0;
    m_capacity = 0;
}

int CTxt::Reserve(int length) {
    if (length < 0 || length > kMaxLength) return -1;
    return GrowBlock(m_text, m_capacity, length) ? 0 : -1;
}

void CTxt::Truncate(int length) {
    if (m_text == nullptr || length < 0 || length >= m_length) return;
    m_length = length;
    m_text[length] = '\0';
}

bool CTxt::SetLength(int length) {
    if (m_text == nullptr || length < 0 || length > m_capacity - 2) return false;
    m_length = length;
    m_text[length] = '\0';
    return true;
}

void CTxt::Assign(const char* text) {
    if (text == nullptr) {
        Free();
        return;
    }
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxLength)) return;
    Assign(text, static_cast<int>(n));
}

void CTxt::Assign(const char* text, int length) {
    if (text == nullptr || length < 0 || length > kMaxLength) return;
    if (m_text == nullptr || length + 2 > m_capacity) {
        // The source may lie inside the old block: copy before releasing it.
        char* block = static_cast<char*>(TaskMemAlloc(static_cast<size_t>(length) + 2));
        if (block == nullptr) return;
        std::memcpy(block, text, static_cast<size_t>(length));
        Free();
        m_text = block;
        m_capacity = length + 2;
    } else {
        std::memmove(m_text, text, static_cast<size_t>(length));
    }
    m_text[length] = '\0';
    m_length = length;
}

void CTxt::Append(const char* text) {
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxLength)) return;
    Append(text, static_cast<int>(n));
}

void CTxt::Append(const char* text, int length) {
    if (text == nullptr || length < 0) return;
    if (static_cast<int64_t>(m_length) + length > kMaxLength) return;
    // The source may lie inside our own block, which growing can move.
    bool inside = m_text != nullptr && text >= m_text && text < m_text + m_capacity;
    std::ptrdiff_t offset = inside ? text - m_text : 0;
    if (!GrowBlock(m_text, m_capacity, m_length + length)) return;
    if (inside) text = m_text + offset;
    std::memmove(m_text + m_length, text, static_cast<size_t>(length));
    m_length += length;
    m_text[m_length] = '\0';
}

int CTxt::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}

int CTxt::FormatV(const char* format, va_list args) {
    if (format == nullptr) return -1;
    // Format first, assign after: the old content may be among the arguments.
    char small[1024];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0 || n > kMaxLength) {
        va_end(again);
        return -1;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        Assign(small, n);
        return n;
    }
    char* block = static_cast<char*>(TaskMemAlloc(static_cast<size_t>(n) + 2));
    if (block == nullptr) {
        va_end(again);
        return -1;
    }
    std::vsnprintf(block, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    Free();
    m_text = block;
    m_capacity = n + 2;
    m_length = n;
    return n;
}

const char* CTxt::Text() {
    if (m_text == nullptr) {
        if (!GrowBlock(m_text, m_capacity, 0)) return "";
        m_length = 0;
    }
    return m_text;
}

const char* CTxt::Text() const {
    return m_text != nullptr ? m_text : "";
}
