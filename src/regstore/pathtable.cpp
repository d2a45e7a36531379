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

ScrambledPathHash::ScrambledPathHash(int key) : m_key(key), m_plain(95 * 256) {
    // A printable character (32 to 126) was moved within the 95 of them; the others were
    // left as they are. Shift e gives back c - 32 + e within the 95, then folded.
    for (int e = 0; e < 95; ++e)
        for (int c = 0; c < 256; ++c) {
            int plain = c >= 32 && c <= 126 ? (c - 32 + e) % 95 + 32 : c;
            if (plain >= 'a' && plain <= 'z') plain -= 32;
            m_plain[static_cast<size_t>(e * 256 + c)] = static_cast<unsigned char>(plain);
        }
}

uint32_t ScrambledPathHash::Of(const unsigned char* chars, size_t length,
                               std::string& scratch) const {
    // Character i was moved by (key + i) % 95, up at even places and down at odd ones
    // (ScrambleChars): it comes back moved down at even places and up at odd ones.
    scratch.resize(length);
    int moved = static_cast<int>((m_key < 1 ? 1 : m_key) % 95);
    size_t end = 0;
    for (; end < length; ++end) {
        int e = (end & 1) != 0 ? moved : (95 - moved) % 95;
        unsigned char plain = m_plain[static_cast<size_t>(e * 256 + chars[end])];
        if (plain == 0) break; // the text ends at its first zero, as the lookups read it
        scratch[end] = static_cast<char>(plain);
        if (++moved == 95) moved = 0;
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
