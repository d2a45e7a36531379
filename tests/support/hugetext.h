// Zero-terminated texts longer than any int can count (2 GiB and more) that cost about a
// megabyte of memory: one small block mapped again and again, side by side. For the tests of the
// length checks at the library's edges, which must see a real text of that length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace nsvc::test {

/// \p length bytes of \p fill ending with \p tail, then a zero byte, writable (every repeat of
/// the fill shares its memory, so a write shows in every repeat; the tail is its own). Where
/// the platform cannot map memory that way (or under ThreadSanitizer), Ok() is false and Data()
/// null.
class HugeText {
  public:
    HugeText(uint64_t length, char fill, const std::string& tail = "");
    ~HugeText();
    HugeText(const HugeText&) = delete;
    HugeText& operator=(const HugeText&) = delete;

    bool Ok() const { return m_data != nullptr; }
    char* Data() const { return m_data; }
    uint64_t Length() const { return m_length; }

  private:
    char* m_data = nullptr;
    uint64_t m_length = 0;
    [[maybe_unused]] size_t m_mapped = 0; // only where the platform maps memory
};

} // namespace nsvc::test
