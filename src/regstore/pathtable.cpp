// The store's path table and its hash: the whole key path, eight characters a step, ASCII
// letters folded as CompareText folds them, mixed so that paths alike but for a few characters
// anywhere spread over the table.
#include "regstore/pathtable.h"

#include <cstring>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

/// \p word with the ASCII lower-case letters among its eight bytes made upper case.
uint64_t FoldWord(uint64_t word) {
    uint64_t low7 = word & 0x7F * kOnes;
    uint64_t fromA = low7 + (0x80 - 'a') * kOnes;     // top bit: at least 'a'
    uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes; // top bit: above 'z'
    uint64_t lower = fromA & ~pastZ & ~word & 0x80 * kOnes;
    return word ^ (lower >> 2); // 0x80 >> 2 is the case bit 0x20
}

uint64_t Mix(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 32);
}

/// The hash of \p length characters at \p text, each word folded by \p fold.
template <class Fold>
uint32_t HashWords(const char* text, size_t length, Fold fold) {
    uint64_t hash = length * kMultiplier;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, 8);
        hash = Mix(hash, fold(word));
    }
    uint64_t tail = 0;
    std::memcpy(&tail, text + at, length - at);
    hash = Mix(hash, fold(tail));
    // The finish of a 64-bit mixer, so that every input bit reaches the 32 bits kept.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return static_cast<uint32_t>(hash);
}

uint64_t AsFolded(uint64_t word) {
    return word;
}

} // namespace

uint32_t StorePathHash(const char* keyPath) {
    if (keyPath == nullptr) return 0;
    return HashWords(keyPath, std::strlen(keyPath), FoldWord);
}

ScrambledPathHash::ScrambledPathHash(int key) : m_key(key), m_shifts(kCycle) {
    // Character i was moved by (key + i) % 95 within the 95 printable ones, up at even places
    // and down at odd ones (ScrambleChars): it comes back moved by the rest of the 95 at even
    // places and by as much at odd ones. The shifts repeat every 190 characters.
    int moved = static_cast<int>((key < 1 ? 1 : key) % 95);
    for (size_t i = 0; i < kCycle; ++i, moved = (moved + 1) % 95)
        m_shifts[i] = static_cast<unsigned char>((i & 1) != 0 ? moved : (95 - moved) % 95);
}

uint32_t ScrambledPathHash::Of(const unsigned char* chars, size_t length,
                               std::string& scratch) const {
    // The text ends at its first zero, as the lookups read it (a zero is never moved).
    const void* zero = std::memchr(chars, 0, length);
    size_t end =
        zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - chars) : length;
    scratch.resize(end);
    unsigned char* out = reinterpret_cast<unsigned char*>(scratch.data());
    const unsigned char* shifts = m_shifts.data();
    for (size_t at = 0; at < end; at += kCycle) {
        size_t run = end - at < kCycle ? end - at : kCycle;
        const unsigned char* in = chars + at;
        // Without branches on the characters, so that the compiler can do several at once.
        for (size_t i = 0; i < run; ++i) {
            unsigned c = in[i];
            unsigned t = c - 32 + shifts[i];
            t -= (t >= 95) * 95;
            unsigned plain = t + 32;
            plain -= (plain - 'a' <= 'z' - 'a') * 32; // folded
            out[at + i] = static_cast<unsigned char>(c - 32 <= 94 ? plain : c);
        }
    }
    return HashWords(scratch.data(), end, AsFolded);
}

void StorePathTable::Reset(size_t records) {
    size_t capacity = 16;
    while (capacity < 2 * records + 2) capacity *= 2;
    m_slots.assign(capacity, Slot{0, kEmptySlot});
    m_used = 0;
    m_stale = false;
    m_lookups = m_probes = 0;
}

size_t StorePathTable::First(uint32_t hash) const {
    return static_cast<size_t>((hash * kMultiplier) >> 32) & (m_slots.size() - 1);
}

void StorePathTable::Add(uint32_t hash, int32_t index) {
    if (m_stale) return;
    if ((m_used + 1) * 4 > m_slots.size() * 3) { // too full: rebuilt at the next lookup
        m_stale = true;
        return;
    }
    size_t at = First(hash);
    while (m_slots[at].index >= 0) at = Next(at);
    if (m_slots[at].index == kEmptySlot) ++m_used;
    m_slots[at] = Slot{hash, index};
}

void StorePathTable::Drop(uint32_t hash, int32_t index) {
    if (m_stale) return;
    for (size_t at = First(hash); m_slots[at].index != kEmptySlot; at = Next(at))
        if (m_slots[at].index == index) {
            m_slots[at].index = kTakenOutSlot;
            return;
        }
}
