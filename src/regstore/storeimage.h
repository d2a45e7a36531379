// The store file's bytes in memory: one record's bytes (built anew, or copied from those the
// store kept for its place at the save before), and the header's bytes. Private to the library:
// nothing here is exported, so these may take and give standard-library types.
#pragma once
#include <cstddef>
#include <cstdint>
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
    /// Appends the record's bytes to \p out, its texts scrambled with \p key.
    static void Append(const CQMTRegDBVal& record, std::string& out, int key);
    /// Appends the same bytes as Append, copied from \p kept when none of the fields they come
    /// from has changed since they were kept (a save then costs a copy, not the scrambling of
    /// every text); else builds them anew and keeps them in \p kept.
    static void AppendKept(const CQMTRegDBVal& record, StoreKeptBytes& kept, std::string& out,
                           int key);

    /// Checks the lengths of one record at \p bytes (\p available of them) as ReadRecord reads
    /// them, without making it: \returns the bytes it takes, or 0 when it runs past
    /// \p available.
    static int64_t Index(const unsigned char* bytes, int64_t available);
    /// The root at the start of the record at \p bytes (8 bytes, little-endian).
    static uint64_t Root(const unsigned char* bytes);
    /// The StorePathHash of the key path of the record at \p bytes (checked by Index), by
    /// \p hasher (whose key is the file's) through \p scratch (kept by the caller, so that its
    /// block is reused).
    static uint32_t PathHash(const unsigned char* bytes, const ScrambledPathHash& hasher,
                             std::string& scratch);

  private:
    /// true when \p kept holds the bytes Append would give now with \p key.
    static bool KeptIsCurrent(const CQMTRegDBVal& record, const StoreKeptBytes& kept, int key);
};

/// The 2400 bytes of a 600-word header image, little-endian.
void PutHeaderBytes(const uint32_t* header, char* out);
/// The 600 words of a header image from a file's first 2400 bytes.
void HeaderFromBytes(const unsigned char* bytes, uint32_t* header);
