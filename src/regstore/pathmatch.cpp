// The compare of a sought key path with the scrambled key paths of a store file: a length
// filter first, then eight characters a step, each matched against its place's two forms.
#include "regstore/pathmatch.h"

#include <cstring>

#include <nativesvc/ctxt.h>

namespace {

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

/// The top bit of each byte of \p word that is not zero (and no other bit).
uint64_t NonZeroBytes(uint64_t word) {
    return (((word & kLow7) + kLow7) | word) & kHigh;
}

uint64_t WordAt(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

uint32_t CountAt(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string Scrambled(const char* text, size_t length, int key, bool upper) {
    std::string out(text, length);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    ScrambleChars(out.data(), static_cast<int>(length), 1, key);
    return out;
}

} // namespace

ScrambledPathMatch::ScrambledPathMatch(const char* keyPath, int key) {
    size_t length = std::strlen(keyPath);
    m_upper = Scrambled(keyPath, length, key, true);
    m_lower = Scrambled(keyPath, length, key, false);
}

bool ScrambledPathMatch::SameFolded(const unsigned char* chars, size_t length) const {
    const char* upper = m_upper.data();
    const char* lower = m_lower.data();
    auto differs = [&](size_t at) {
        uint64_t word = WordAt(chars + at);
        return (NonZeroBytes(word ^ WordAt(upper + at)) &
                NonZeroBytes(word ^ WordAt(lower + at))) != 0;
    };
    if (length < 8) {
        for (size_t i = 0; i < length; ++i)
            if (chars[i] != static_cast<unsigned char>(upper[i]) &&
                chars[i] != static_cast<unsigned char>(lower[i]))
                return false;
        return true;
    }
    // The last word first: paths of one program mostly share their beginnings.
    if (differs(length - 8)) return false;
    for (size_t at = 0; at + 8 < length; at += 8)
        if (differs(at)) return false;
    return true;
}

bool ScrambledPathMatch::Matches(const unsigned char* counted, size_t available) const {
    size_t sought = m_upper.size();
    // The text is the first N - 1 of the N bytes after the count, read to its first zero (a
    // zero is never moved by scrambling, and the sought path holds none).
    uint32_t n = CountAt(counted);
    size_t chars = n > 0 ? n - 1 : 0;
    if (chars < sought || 4 + chars > available) return false;
    if (chars > sought && counted[4 + sought] != 0) return false;
    return SameFolded(counted + 4, sought);
}
