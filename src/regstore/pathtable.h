// The store's path table: each record's place in the list under a hash of its whole key path,
// in an open-addressed table, so that a lookup compares only the records whose hash matches.
// Private to the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// A hash of the whole key path (up to its first zero) with ASCII letters folded to upper
/// case: paths that CompareText finds equal (mode 1) have the same hash. 0 for null.
uint32_t StorePathHash(const char* keyPath);

/// StorePathHash of key paths as the store file holds them (scrambled with one key): each
/// character unscrambled and folded in one step, no unscrambled copy made first.
class ScrambledPathHash {
  public:
    explicit ScrambledPathHash(int key);
    int Key() const { return m_key; }
    /// StorePathHash of the text that the \p length characters at \p chars unscramble to;
    /// \p scratch holds it folded (kept by the caller, so that its block is reused).
    uint32_t Of(const unsigned char* chars, size_t length, std::string& scratch) const;

  private:
    static constexpr size_t kCycle = 190; ///< the shifts' cycle: 95 of them, two directions
    int m_key;
    std::vector<unsigned char> m_shifts; ///< the shift back of each place of the cycle
};

/// Places of the list by path hash (open addressing, linear probing). It counts the slots its
/// lookups visit, so that a layout of paths that defeats the hash shows in the counts.
class StorePathTable {
  public:
    /// Empties the table, with room for \p records places at most three quarters full.
    void Reset(size_t records);
    /// true until Reset: the places in it may no longer be the list's.
    bool Stale() const { return m_stale; }
    void MarkStale() { m_stale = true; }
    /// Adds place \p index under \p hash; a table too full for it is marked stale instead.
    void Add(uint32_t hash, int32_t index);
    /// Takes place \p index under \p hash out.
    void Drop(uint32_t hash, int32_t index);
    /// The lowest place under \p hash for which \p matches(place) holds, or -1.
    template <class Matches>
    int32_t Find(uint32_t hash, Matches&& matches) const {
        int32_t found = -1;
        ++m_lookups;
        for (size_t at = First(hash); m_slots[at].index != kEmptySlot; at = Next(at)) {
            ++m_probes;
            const Slot& slot = m_slots[at];
            if (slot.index < 0 || slot.hash != hash || (found >= 0 && slot.index > found)) continue;
            if (matches(slot.index)) found = slot.index;
        }
        return found;
    }
    /// Lookups and the slots they visited since the last Reset.
    uint64_t Lookups() const { return m_lookups; }
    uint64_t Probes() const { return m_probes; }

  private:
    static constexpr int32_t kEmptySlot = -1, kTakenOutSlot = -2;
    struct Slot {
        uint32_t hash;
        int32_t index;
    };
    size_t First(uint32_t hash) const;
    size_t Next(size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    std::vector<Slot> m_slots = std::vector<Slot>(1, Slot{0, kEmptySlot});
    size_t m_used = 0;
    bool m_stale = true;
    mutable uint64_t m_lookups = 0, m_probes = 0;
};
