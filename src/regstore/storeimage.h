// The store file's bytes in memory: one record's bytes (built anew, or copied from those it
// kept at the save before), and the whole image of a list. Private to the library: nothing here
// is exported, so these may take and give standard-library types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <nativesvc/regdb.h>
#include <nativesvc/regdbval.h>

/// A record's bytes in the store file. A friend of CQMTRegDBVal (it keeps the bytes of the
/// save before in the record).
struct StoreRecordBytes {
    /// The size of the record's bytes in the store file.
    static size_t Size(const CQMTRegDBVal& record);
    /// Appends the record's bytes to \p out, its texts scrambled with \p key.
    static void Append(const CQMTRegDBVal& record, std::string& out, int key);
    /// Appends the same bytes as Append, copied from those the record kept the last time when
    /// none of the fields they come from has changed since (a save then costs a copy, not the
    /// scrambling of every text); else builds them anew and keeps them.
    static void AppendKept(const CQMTRegDBVal& record, std::string& out, int key);

  private:
    /// true when the record's kept bytes are those Append would give now with \p key.
    static bool KeptIsCurrent(const CQMTRegDBVal& record, int key);
};

/// The 2400 bytes of a 600-word header image, little-endian.
void PutHeaderBytes(const uint32_t* header, char* out);
