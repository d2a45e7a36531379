// CQMTRegDBVal: a record's value, its dump line, and its bytes in the store file (written
// through the store's file calls, read with every length checked against the bytes there, and
// kept between saves while the record does not change).
#include <nativesvc/regdbval.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "regstore/storehandle.h"
#include <nativesvc/fields.h>

namespace {

char* PutLe(char* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        *p++ = static_cast<char>((value >> (8 * i)) & 0xFF);
    return p;
}

size_t TextLength(const CTxt& text) {
    return text.Length() > 0 ? static_cast<size_t>(text.Length()) : 0;
}

/// true when the first \p length characters of \p text are those at \p kept.
bool SameChars(const char* kept, const CTxt& text, size_t length) {
    return length == 0 || std::memcmp(kept, text.RawText(), length) == 0;
}

/// The size of the record's bytes in the store file.
size_t RecordSize(const CQMTRegDBVal& record) {
    size_t data = record.m_dataLength > 0 ? static_cast<size_t>(record.m_dataLength)
                                          : 4 + TextLength(record.m_textData) + 1;
    return 8 + (4 + TextLength(record.m_keyPath) + 1) + (4 + TextLength(record.m_valueName) + 1) +
           6 + 4 + data;
}

uint64_t ReadLe(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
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

/// Reads a counted-text record into \p text and unscrambles it. \returns the bytes taken, or -1
/// when the record runs past \p available.
int64_t ReadScrambled(const unsigned char* bytes, int64_t available, CTxt& text, int key) {
    int taken = text.ReadCounted(bytes, available);
    if (taken < 0) return -1;
    text.Scramble(0, key);
    return taken;
}

const char* RootName(uint64_t root) {
    switch (static_cast<uint32_t>(root)) {
    case 0x80000000u:
        return "ROOT";
    case 0x80000001u:
        return "USER";
    case 0x80000002u:
        return "LOCAL";
    case 0x80000003u:
        return "USERS";
    case 0x80000005u:
        return "CONFIG";
    default:
        return "";
    }
}

} // namespace

CQMTRegDBVal::CQMTRegDBVal(uint64_t root, const char* keyPath)
    : m_root(root), m_keyPath(keyPath), m_handle(NewStoreHandle()),
      m_pathHash(FoldedHash(m_keyPath.Text())) {}

void CQMTRegDBVal::RenewHandle() {
    m_handle = NewStoreHandle();
}

uint32_t CQMTRegDBVal::FoldedHash(const char* text) {
    if (text == nullptr) return 0;
    // The length and the last characters, upper-cased: paths differ most at their ends, and a
    // hash that two different paths share costs only a comparison.
    size_t length = std::strlen(text);
    uint32_t hash = static_cast<uint32_t>(length) * 2654435761u;
    for (size_t i = length > 16 ? length - 16 : 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

CQMTRegDBVal::~CQMTRegDBVal() {
    std::free(m_byteData);
}

void CQMTRegDBVal::Describe(CTxt& text) const {
    CTxt date, path, data;
    m_stamp.ToText(date, 18);
    GetFieldTxt(m_keyPath.Text(), '\\', -1, -1, path);
    if (m_dataLength > 0)
        data.Format("%d Bytes", m_dataLength);
    else
        data = m_textData.Text();
    text.Format("Date=%s, Path=%s, Key=%s, Name=%s, Data=%s", date.Text(), path.Text(),
                RootName(m_root), m_valueName.Text(), data.Text());
}

void CQMTRegDBVal::SetBinary(const unsigned char* data, int32_t length) {
    if (length != m_dataLength) {
        std::free(m_byteData);
        m_byteData = length > 0 ? static_cast<unsigned char*>(std::malloc(length)) : nullptr;
    }
    if (length > 0 && m_byteData == nullptr) length = 0; // out of memory: an empty text value
    if (length > 0) std::memcpy(m_byteData, data, static_cast<size_t>(length));
    m_dataLength = length;
    m_textData.Assign("");
}

void CQMTRegDBVal::SetText(const char* text) {
    m_textData.Assign(text ? text : "");
    std::free(m_byteData);
    m_byteData = nullptr;
    m_dataLength = 0;
}

void CQMTRegDBVal::AppendRecord(std::string& out, int key) const {
    bool binary = m_dataLength > 0;
    size_t size = RecordSize(*this);
    size_t at = out.size();
    out.resize(at + size); // one growth per record, then the fields in place
    char* p = PutLe(out.data() + at, m_root, 8);
    p = PutScrambled(p, m_keyPath, key);
    p = PutScrambled(p, m_valueName, key);
    const BYTE stamp[6] = {m_stamp.m_year, m_stamp.m_month,  m_stamp.m_day,
                           m_stamp.m_hour, m_stamp.m_minute, m_stamp.m_second};
    std::memcpy(p, stamp, 6);
    p = PutLe(p + 6, static_cast<uint32_t>(m_dataLength), 4);
    if (binary)
        std::memcpy(p, m_byteData, static_cast<size_t>(m_dataLength));
    else
        PutScrambled(p, m_textData, key);
}

bool CQMTRegDBVal::KeptIsCurrent(int key) const {
    if (m_keptKey != key || m_keptKey == 0) return false;
    bool binary = m_dataLength > 0;
    size_t keyLength = TextLength(m_keyPath), nameLength = TextLength(m_valueName);
    size_t textLength = binary ? 0 : TextLength(m_textData);
    size_t size = RecordSize(*this);
    if (size != m_keptSize || m_kept.size() != size + keyLength + nameLength + textLength)
        return false;
    // With the total size equal, equal key-path and value-name counts put every later field
    // at the same place as in the kept bytes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_kept.data());
    if (ReadLe(p, 8) != m_root || ReadLe(p + 8, 4) != keyLength + 1) return false;
    p += 8 + 4 + keyLength + 1;
    if (ReadLe(p, 4) != nameLength + 1) return false;
    p += 4 + nameLength + 1;
    const BYTE stamp[6] = {m_stamp.m_year, m_stamp.m_month,  m_stamp.m_day,
                           m_stamp.m_hour, m_stamp.m_minute, m_stamp.m_second};
    if (std::memcmp(p, stamp, 6) != 0) return false;
    if (static_cast<int32_t>(ReadLe(p + 6, 4)) != m_dataLength) return false;
    if (binary && std::memcmp(p + 10, m_byteData, static_cast<size_t>(m_dataLength)) != 0)
        return false;
    const char* plain = m_kept.data() + size;
    return SameChars(plain, m_keyPath, keyLength) &&
           SameChars(plain + keyLength, m_valueName, nameLength) &&
           SameChars(plain + keyLength + nameLength, m_textData, textLength);
}

void CQMTRegDBVal::AppendKept(std::string& out, int key) const {
    if (!KeptIsCurrent(key)) {
        m_kept.clear();
        AppendRecord(m_kept, key);
        m_keptSize = m_kept.size();
        m_kept.append(m_keyPath.Text(), TextLength(m_keyPath));
        m_kept.append(m_valueName.Text(), TextLength(m_valueName));
        if (m_dataLength <= 0) m_kept.append(m_textData.Text(), TextLength(m_textData));
        m_keptKey = key;
    }
    out.append(m_kept.data(), m_keptSize);
}

int CQMTRegDBVal::WriteRecord(std::FILE* file, int key) const {
    std::string bytes;
    AppendRecord(bytes, key);
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return whole ? static_cast<int>(bytes.size()) : -ERROR_WRITE_FAULT;
}

uint64_t NewStoreHandle() {
    // Records of store objects of their own may be made on several threads at once. Each thread
    // takes serials in blocks, one atomic step a block: a reload renews every record's handle,
    // and an atomic step per record would cost a reload of 1000 records about a tenth more.
    constexpr uint64_t kBlock = 4096;
    static std::atomic<uint64_t> nextBlock{1};
    thread_local uint64_t serial = 0, blockEnd = 0;
    if (serial == blockEnd) {
        serial = nextBlock.fetch_add(kBlock, std::memory_order_relaxed);
        blockEnd = serial + kBlock;
    }
    return kStoreHandleTag | (serial++ & ~kStoreHandleTagMask);
}

CQMTRegDBVal* CQMTRegDBVal::ReadRecord(const unsigned char* bytes, int64_t available,
                                       int64_t& consumed, int key) {
    consumed = 0;
    if (available < 8) return nullptr;
    CQMTRegDBVal* record = new CQMTRegDBVal(ReadLe(bytes, 8), nullptr);
    int64_t at = 8;
    auto text = [&](CTxt& into) {
        int64_t taken = ReadScrambled(bytes + at, available - at, into, key);
        at = taken < 0 ? -1 : at + taken;
        return taken >= 0;
    };
    if (!text(record->m_keyPath) || !text(record->m_valueName) || at + 10 > available) {
        delete record;
        return nullptr;
    }
    record->m_pathHash = FoldedHash(record->m_keyPath.Text());
    DateTime& stamp = record->m_stamp;
    stamp.m_year = bytes[at], stamp.m_month = bytes[at + 1], stamp.m_day = bytes[at + 2];
    stamp.m_hour = bytes[at + 3], stamp.m_minute = bytes[at + 4], stamp.m_second = bytes[at + 5];
    int32_t length = static_cast<int32_t>(ReadLe(bytes + at + 6, 4));
    at += 10;
    bool good = false;
    if (length > 0 && length <= available - at) {
        record->SetBinary(bytes + at, length);
        good = record->m_dataLength == length;
        at += length;
    } else if (length <= 0) {
        record->m_dataLength = length; // kept as the file had it: 0 or below means text
        good = text(record->m_textData);
    }
    if (!good) {
        delete record;
        return nullptr;
    }
    consumed = at;
    return record;
}
