// CQMTRegDBVal: a record's value, its dump line, and its bytes in the store file (written
// through the store's file calls, read with every length checked against the bytes there).
#include <nativesvc/regdbval.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "regstore/pathtable.h"
#include "regstore/storehandle.h"
#include "regstore/storeimage.h"
#include <nativesvc/fields.h>

namespace {

uint64_t ReadLe(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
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

/// The first of \p count serials that no handle of this process has had or will have.
uint64_t NextSerials(uint64_t count) {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(count, std::memory_order_relaxed);
}

} // namespace

CQMTRegDBVal::CQMTRegDBVal(uint64_t root, const char* keyPath)
    : m_root(root), m_keyPath(keyPath), m_handle(NewStoreHandle()),
      m_pathHash(StorePathHash(m_keyPath.Text())) {}

uint64_t CQMTRegDBVal::Handle() const {
    if (m_listBase == nullptr) return m_handle;
    return kStoreHandleTag |
           ((*m_listBase + static_cast<uint64_t>(m_listIndex)) & ~kStoreHandleTagMask);
}

void CQMTRegDBVal::RenewHandle() {
    m_listBase = nullptr; // a handle of its own from now on, given to no other record
    m_handle = NewStoreHandle();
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

int CQMTRegDBVal::WriteRecord(std::FILE* file, int key) const {
    std::string bytes;
    StoreRecordBytes::Append(*this, bytes, key);
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return whole ? static_cast<int>(bytes.size()) : -ERROR_WRITE_FAULT;
}

uint64_t NewStoreHandle() {
    // Records of store objects of their own may be made on several threads at once. Each thread
    // takes serials in blocks, one atomic step a block: a reload renews every record's handle,
    // and an atomic step per record would cost a reload of 1000 records about a tenth more.
    constexpr uint64_t kBlock = 4096;
    thread_local uint64_t serial = 0, blockEnd = 0;
    if (serial == blockEnd) {
        serial = NextSerials(kBlock);
        blockEnd = serial + kBlock;
    }
    return kStoreHandleTag | (serial++ & ~kStoreHandleTagMask);
}

uint64_t NewStoreHandleBlock(uint64_t count) {
    return NextSerials(count);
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
    record->m_pathHash = StorePathHash(record->m_keyPath.Text());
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
