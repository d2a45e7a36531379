// CQMTRegDBVal: one record of the registry store, a key (root and key path) with the one value
// last set under it, and its form in the store file.
#pragma once
#include <cstdint>
#include <cstdio>

#include <nativesvc/datetime.h>
#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// One value record. A new record holds its root and key path, three empty texts, no byte
/// data, data length 0 and an empty stamp. It owns its byte data and texts.
///
/// In the store file a record is: the root (8 bytes), the key path and the value name as
/// scrambled counted-text records, the stamp (6 bytes), the data length (4 bytes, signed), then
/// data-length bytes of raw binary data when it is above 0, else the scrambled text data as a
/// counted-text record. All numbers are little-endian.
class NSVC_API CQMTRegDBVal {
  public:
    /// A new record under \p root (the 64-bit handle value) with \p keyPath.
    CQMTRegDBVal(uint64_t root, const char* keyPath);
    ~CQMTRegDBVal();
    CQMTRegDBVal(const CQMTRegDBVal&) = delete;
    CQMTRegDBVal& operator=(const CQMTRegDBVal&) = delete;

    /// Puts the record's dump line into \p text:
    /// "Date=%s, Path=%s, Key=%s, Name=%s, Data=%s" with the stamp in text style 18, the last
    /// component of the key path, the root's name ("ROOT", "USER", "LOCAL", "USERS", "CONFIG",
    /// or empty), the value name, and "%d Bytes" for binary data or the text data.
    void Describe(CTxt& text) const;

    /// Appends the record to an open file (one write), texts scrambled with \p key.
    /// \returns the bytes written, or -ERROR_WRITE_FAULT when the write failed.
    int WriteRecord(std::FILE* file, int key) const;
    /// Builds a record from the bytes of one record at \p bytes, reading at most \p available
    /// of them, texts unscrambled with \p key; \p consumed receives the bytes it took.
    /// \returns the new record, or null when the record runs past \p available bytes.
    static CQMTRegDBVal* ReadRecord(const unsigned char* bytes, int64_t available,
                                    int64_t& consumed, int key);

    /// Makes the value binary: \p length bytes copied from \p data (the buffer is reused when
    /// the length does not change); a length of 0 makes it the empty text. The text is emptied.
    void SetBinary(const unsigned char* data, int32_t length);
    /// Makes the value the text \p text (null: empty); byte data is freed, data length 0.
    void SetText(const char* text);

    /// The store handle that stands for this record until the list is next reloaded.
    uint64_t Handle() const;
    /// Gives the record a new handle: the old one then names no record.
    void RenewHandle();
    uint64_t m_root;                     ///< the root key's handle value, e.g. 0xFFFFFFFF80000002
    CTxt m_keyPath;                      ///< as passed at creation, case kept
    CTxt m_textData;                     ///< the value when it is text
    CTxt m_valueName;                    ///< the name passed to the last SetValue; empty until then
    unsigned char* m_byteData = nullptr; ///< the value when it is binary, owned
    int32_t m_dataLength = 0;            ///< above 0: binary, that many bytes; else text
    DateTime m_stamp;                    ///< local time of the last SetValue; empty until then

  private:
    friend class RegStore; // numbers the records of its list and finds them by path

    uint64_t m_handle; ///< unique in the process; never given to another record
    // A record in a store's list takes its handle from the list's block of serials (the
    // list's base, which a reload replaces, plus its place), so that a reload gives every
    // record a new handle without touching any record. Null: the record's own m_handle.
    const uint64_t* m_listBase = nullptr;
    int m_listIndex = 0;
    uint32_t m_pathHash; ///< StorePathHash of the key path, which is not changed afterwards
};
