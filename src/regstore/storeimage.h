// The store file's bytes in memory: one record's bytes (built anew, or copied from those the
// store kept for its place at the save before), and the header's bytes. Private to the library:
// nothing here is exported, so these may take and give standard-library types.
#pragma once
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <nativesvc/regdbval.h>

#include "regstore/pathtable.h"

/// The bytes a store kept of one record at the save before. The record's fields are public and
/// may be written directly, so they are not trusted on a flag: they carry the record's bytes
/// (size of them) and then its three texts unscrambled, and are used only while every field
/// still matches them.
struct StoreKeptBytes {
    std::string bytes;
    size_t size = 0;
    int key = 0; ///< the scramble key of the bytes; 0 while nothing is kept
};

/// A record's bytes in the store file.
struct StoreRecordBytes {
    /// The size of the record's bytes in the store file.
    static size_t Size(const CQMTRegDBVal& record);
    /// Appends the record's bytes to \p out (a std::string or a platform UnfilledBytes: every
    /// byte it grows by is written), its texts scrambled with \p key.
    template <class Bytes>
    static void Append(const CQMTRegDBVal& record, Bytes& out, int key);
    /// Appends the same bytes as Append, copied from \p kept when none of the fields they come
    /// from has changed since they were kept (a save then costs a copy, not the scrambling of
    /// every text); else builds them anew and keeps them in \p kept.
    template <class Bytes>
    static void AppendKept(const CQMTRegDBVal& record, StoreKeptBytes& kept, Bytes& out, int key);

    /// Checks the lengths of the record at offset \p at of the \p size bytes at \p bytes as
    /// ReadRecord reads them, without making it: \returns the offset where it ends, or 0 when
    /// it runs past \p size. Inline: a file's walk over its records is a chain of these, each
    /// record's place given by the lengths before it, so that only the loads of the lengths and
    /// the adds to the offset stand on the chain (the checks are branches beside it).
    static uint64_t End(const unsigned char* bytes, uint64_t at, uint64_t size) {
        // The offsets stay below size + 2^32 + 14: none of the sums wraps.
        uint64_t name = CountedEnd(bytes, at + 8, size); // after the root: the key path
        if (name == 0) return 0;
        uint64_t stamp = CountedEnd(bytes, name, size);
        if (stamp == 0 || stamp + 10 > size) return 0;
        // Both of the next loads wait only on stamp: the data's length, and the count of the
        // text that follows it when the data is a text.
        int32_t length = static_cast<int32_t>(Le32(bytes + stamp + 6));
        uint64_t data = stamp + 10;
        if (length > 0)
            return static_cast<uint64_t>(length) <= size - data
                       ? data + static_cast<uint64_t>(length)
                       : 0;
        return CountedEnd(bytes, data, size);
    }
    /// The root at the start of the record at \p bytes (8 bytes, little-endian).
    static uint64_t Root(const unsigned char* bytes);
    /// The StorePathHash of the key path of the record at \p bytes (checked by Index), by
    /// \p hasher (whose key is the file's) through \p scratch (kept by the caller, so that its
    /// block is reused).
    static uint32_t PathHash(const unsigned char* bytes, const ScrambledPathHash& hasher,
                             std::string& scratch);

  private:
    /// A 32-bit little-endian number at \p p, in one load where the machine is little-endian.
    static uint32_t Le32(const unsigned char* p) {
        if constexpr (std::endian::native != std::endian::little)
            return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24);
        uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    }
    /// The end of the counted text at offset \p at (its count N, then N bytes) as
    /// CTxt::ReadCounted takes it, or 0 when it runs past \p size bytes.
    static uint64_t CountedEnd(const unsigned char* bytes, uint64_t at, uint64_t size) {
        if (at + 4 > size) return 0;
        uint64_t n = Le32(bytes + at), end = at + 4 + n;
        if (n > static_cast<uint64_t>(INT32_MAX - 4) || end > size) return 0;
        return end;
    }
    /// true when \p kept holds the bytes Append would give now with \p key.
    static bool KeptIsCurrent(const CQMTRegDBVal& record, const StoreKeptBytes& kept, int key);
};

/// The 2400 bytes of a 600-word header image, little-endian.
void PutHeaderBytes(const uint32_t* header, char* out);
/// The 600 words of a header image from a file's first 2400 bytes.
void HeaderFromBytes(const unsigned char* bytes, uint32_t* header);
