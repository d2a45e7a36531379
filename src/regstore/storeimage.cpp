// A record's bytes in the store file: built from its fields (texts scrambled), or copied from
// the bytes kept for it at the save before while every field still matches them.
#include "regstore/storeimage.h"

#include "platform/unfilledbytes.h"

#include <bit>
#include <climits>
#include <cstring>

#include <nativesvc/fields.h>
#include <nativesvc/regdb.h>

namespace {

char* PutLe(char* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = static_cast<char>((value >> (8 * i)) & 0xFF);
    return p;
}

uint64_t ReadLe(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

size_t TextLength(const CTxt& text) {
    return text.Length() > 0 ? static_cast<size_t>(text.Length()) : 0;
}

/// true when the first \p length characters of \p text are those at \p kept.
bool SameChars(const char* kept, const CTxt& text, size_t length) {
    return length == 0 || std::memcmp(kept, text.RawText(), length) == 0;
}

/// Puts a counted-text record of \p text scrambled with \p key at \p p: N = length + 1, the
/// characters, a zero byte. \returns the byte after it.
char* PutScrambled(char* p, const CTxt& text, int key) {
    size_t length = TextLength(text);
    p = PutLe(p, static_cast<uint32_t>(length) + 1, 4);
    std::memcpy(p, text.Text(), length);
    ScrambleChars(p, static_cast<int>(length), 1, key);
    p[length] = '\0';
    return p + length + 1;
}

void StampBytes(const DateTime& stamp, unsigned char* out) {
    const unsigned char bytes[6] = {stamp.m_year, stamp.m_month,  stamp.m_day,
                                    stamp.m_hour, stamp.m_minute, stamp.m_second};
    std::memcpy(out, bytes, 6);
}

} // namespace

uint64_t StoreRecordBytes::Root(const unsigned char* bytes) {
    if constexpr (std::endian::native != std::endian::little) return ReadLe(bytes, 8);
    uint64_t root;
    std::memcpy(&root, bytes, 8);
    return root;
}

uint32_t StoreRecordBytes::PathHash(const unsigned char* bytes, const ScrambledPathHash& hasher,
                                    std::string& scratch) {
    // The key path's characters: N - 1 of the N after the count (none when N is 0).
    uint64_t n = ReadLe(bytes + 8, 4);
    return hasher.Of(bytes + 12, n > 0 ? static_cast<size_t>(n - 1) : 0, scratch);
}

void PutHeaderBytes(const uint32_t* header, char* out) {
    for (int i = 0; i < storeformat::kHeaderWords; ++i) PutLe(out + 4 * i, header[i], 4);
}

void HeaderFromBytes(const unsigned char* bytes, uint32_t* header) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(header, bytes, storeformat::kHeaderBytes);
    } else {
        for (int i = 0; i < storeformat::kHeaderWords; ++i)
            header[i] = static_cast<uint32_t>(ReadLe(bytes + 4 * i, 4));
    }
}

size_t StoreRecordBytes::Size(const CQMTRegDBVal& record) {
    size_t data = record.m_dataLength > 0 ? static_cast<size_t>(record.m_dataLength)
                                          : 4 + TextLength(record.m_textData) + 1;
    return 8 + (4 + TextLength(record.m_keyPath) + 1) + (4 + TextLength(record.m_valueName) + 1) +
           6 + 4 + data;
}

template <class Bytes>
void StoreRecordBytes::Append(const CQMTRegDBVal& record, Bytes& out, int key) {
    size_t at = out.size();
    out.resize(at + Size(record)); // one growth per record, then the fields in place
    char* p = PutLe(out.data() + at, record.m_root, 8);
    p = PutScrambled(p, record.m_keyPath, key);
    p = PutScrambled(p, record.m_valueName, key);
    StampBytes(record.m_stamp, reinterpret_cast<unsigned char*>(p));
    p = PutLe(p + 6, static_cast<uint32_t>(record.m_dataLength), 4);
    if (record.m_dataLength > 0)
        std::memcpy(p, record.m_byteData, static_cast<size_t>(record.m_dataLength));
    else
        PutScrambled(p, record.m_textData, key);
}

bool StoreRecordBytes::KeptIsCurrent(const CQMTRegDBVal& r, const StoreKeptBytes& kept, int key) {
    if (kept.key != key || kept.key == 0) return false;
    bool binary = r.m_dataLength > 0;
    size_t keyLength = TextLength(r.m_keyPath), nameLength = TextLength(r.m_valueName);
    size_t textLength = binary ? 0 : TextLength(r.m_textData);
    size_t size = Size(r);
    if (size != kept.size || kept.bytes.size() != size + keyLength + nameLength + textLength)
        return false;
    // With the total size equal, equal key-path and value-name counts put every later field
    // at the same place as in the kept bytes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(kept.bytes.data());
    if (ReadLe(p, 8) != r.m_root || ReadLe(p + 8, 4) != keyLength + 1) return false;
    p += 8 + 4 + keyLength + 1;
    if (ReadLe(p, 4) != nameLength + 1) return false;
    p += 4 + nameLength + 1;
    unsigned char stamp[6];
    StampBytes(r.m_stamp, stamp);
    if (std::memcmp(p, stamp, 6) != 0) return false;
    if (static_cast<int32_t>(ReadLe(p + 6, 4)) != r.m_dataLength) return false;
    if (binary && std::memcmp(p + 10, r.m_byteData, static_cast<size_t>(r.m_dataLength)) != 0)
        return false;
    const char* plain = kept.bytes.data() + size;
    return SameChars(plain, r.m_keyPath, keyLength) &&
           SameChars(plain + keyLength, r.m_valueName, nameLength) &&
           SameChars(plain + keyLength + nameLength, r.m_textData, textLength);
}

template <class Bytes>
void StoreRecordBytes::AppendKept(const CQMTRegDBVal& r, StoreKeptBytes& kept, Bytes& out,
                                  int key) {
    if (!KeptIsCurrent(r, kept, key)) {
        kept.bytes.clear();
        Append(r, kept.bytes, key);
        kept.size = kept.bytes.size();
        kept.bytes.append(r.m_keyPath.Text(), TextLength(r.m_keyPath));
        kept.bytes.append(r.m_valueName.Text(), TextLength(r.m_valueName));
        if (r.m_dataLength <= 0) kept.bytes.append(r.m_textData.Text(), TextLength(r.m_textData));
        kept.key = key;
    }
    out.append(kept.bytes.data(), kept.size);
}

template void StoreRecordBytes::Append(const CQMTRegDBVal&, std::string&, int);
template void StoreRecordBytes::Append(const CQMTRegDBVal&, nsvc::platform::UnfilledBytes&, int);
template void StoreRecordBytes::AppendKept(const CQMTRegDBVal&, StoreKeptBytes&, std::string&, int);
template void StoreRecordBytes::AppendKept(const CQMTRegDBVal&, StoreKeptBytes&,
                                           nsvc::platform::UnfilledBytes&, int);
