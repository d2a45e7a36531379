// The store object: its start-up from the registry options, the library's one instance, and
// the list of records (finding by key path and by handle, clearing).
#include <nativesvc/regdb.h>

#include <climits>
#include <cstdlib>

#include "platform/environment.h"
#include "regstore/storehandle.h"
#include <nativesvc/fields.h>

using namespace storeformat;

namespace {

/// The decimal number at the start of \p text (leading blanks and a sign allowed); 0 without
/// digits.
int LeadingNumber(const CTxt& text) {
    long value = std::strtol(text.Text(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

/// Reads an option of the store's key "RDB" with \p defaultValue, as a number.
int ReadNumberOption(const char* name, int defaultValue) {
    CTxt defaultText, result;
    defaultText.Format("%d", defaultValue);
    ReadOption(name, result, defaultText.Text(), "RDB", 0);
    return LeadingNumber(result);
}

CTxt StoreFilePath() {
    const char* moved = nsvc::platform::GetEnvVar("NATIVESVC_STORE_FILE");
    if (moved != nullptr && *moved != '\0') return CTxt(moved);
    char path[1024];
    nsvc::platform::DefaultStoreFile(path, sizeof path);
    return CTxt(path);
}

/// The library's store object, built while the library is loaded; its start-up waits for its
/// first use, since reading the registry and making folders are not allowed while a library
/// is being loaded.
CQMTRegDB g_regDB;

} // namespace

CQMTRegDB& RegDB() {
    return g_regDB;
}

CQMTRegDB::CQMTRegDB() : m_lazyStart(true) {
    MakeFreshHeader(m_header);
}

const CQMTRegDB& CQMTRegDB::Started() const {
    if (m_lazyStart) std::call_once(m_started, [this] { const_cast<CQMTRegDB*>(this)->StartUp(); });
    return *this;
}

void CQMTRegDB::StartUp() {
    int family = GetOsFamily();
    int useDefault = family >= 600 && family <= 1000 ? 1 : 0;
    m_verbosity = ReadNumberOption("RDBV", 0);
    m_useFlag = ReadNumberOption("RDBUse", useDefault);
    // The key that obfuscates the file's texts: a file written with one key reads only with it.
    int key = ReadNumberOption("RDBKey", kDefaultScrambleKey);
    m_scrambleKey = key > 0 ? key : kDefaultScrambleKey;
    m_filePath = StoreFilePath();
    MakeDirPath(m_filePath.Text(), 1);
}

CQMTRegDB::CQMTRegDB(const char* filePath, int useFlag, int verbosity, int scrambleKey)
    : m_useFlag(useFlag), m_verbosity(verbosity), m_filePath(filePath),
      m_scrambleKey(scrambleKey > 0 ? scrambleKey : kDefaultScrambleKey) {
    MakeFreshHeader(m_header);
}

CQMTRegDB::~CQMTRegDB() {
    ClearRecords();
}

CQMTRegDBVal* CQMTRegDB::FindKey(HKEY root, const char* keyPath) const {
    int index = FindIndex(root, keyPath);
    return index < 0 ? nullptr : m_records.GetAt(index);
}

namespace {

constexpr int32_t kEmptySlot = -1, kTakenOutSlot = -2;

size_t SlotOf(uint32_t hash, size_t mask) {
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

int CQMTRegDB::FindIndex(HKEY root, const char* keyPath) const {
    if (keyPath == nullptr || m_records.GetSize() == 0) return -1;
    if (m_pathTableStale) RebuildPathTable();
    uint64_t rootValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root));
    uint32_t hash = CQMTRegDBVal::FoldedHash(keyPath);
    // The first in list order of the records whose hash matches (paths that CompareText finds
    // equal have the same hash).
    int found = -1;
    size_t mask = m_pathTable.size() - 1;
    for (size_t at = SlotOf(hash, mask); m_pathTable[at].index != kEmptySlot;
         at = (at + 1) & mask) {
        const PathSlot& slot = m_pathTable[at];
        if (slot.index < 0 || slot.hash != hash || (found >= 0 && slot.index > found)) continue;
        const CQMTRegDBVal* record = m_records.GetAt(slot.index);
        if (record->m_root == rootValue && CompareText(record->m_keyPath.Text(), keyPath, 1) == 0)
            found = slot.index;
    }
    return found;
}

void CQMTRegDB::RebuildPathTable() const {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(m_records.GetSize()) + 2) capacity *= 2;
    m_pathTable.assign(capacity, PathSlot{0, kEmptySlot});
    m_pathTableUsed = 0;
    m_pathTableStale = false;
    for (int i = 0; i < m_records.GetSize(); ++i) AddToPathTable(i);
}

void CQMTRegDB::AddToPathTable(int index) const {
    if (m_pathTableStale) return;
    if ((m_pathTableUsed + 1) * 4 > m_pathTable.size() * 3) { // too full: rebuilt when looked in
        m_pathTableStale = true;
        return;
    }
    uint32_t hash = m_records.GetAt(index)->PathHash();
    size_t mask = m_pathTable.size() - 1;
    size_t at = SlotOf(hash, mask);
    while (m_pathTable[at].index >= 0) at = (at + 1) & mask;
    if (m_pathTable[at].index == kEmptySlot) ++m_pathTableUsed;
    m_pathTable[at] = PathSlot{hash, index};
}

void CQMTRegDB::DropFromPathTable(int index, uint32_t hash) const {
    if (m_pathTableStale) return;
    size_t mask = m_pathTable.size() - 1;
    for (size_t at = SlotOf(hash, mask); m_pathTable[at].index != kEmptySlot; at = (at + 1) & mask)
        if (m_pathTable[at].index == index) {
            m_pathTable[at].index = kTakenOutSlot;
            return;
        }
}

void CQMTRegDB::RenewHandles() {
    // Room for the list to grow by a quarter before its handles must be renewed again.
    uint64_t count = static_cast<uint64_t>(m_records.GetSize());
    m_handleRoom = count + count / 4 + 64;
    m_handleBase = NewStoreHandleBlock(m_handleRoom);
}

void CQMTRegDB::Number(int from) {
    if (static_cast<uint64_t>(m_records.GetSize()) > m_handleRoom) RenewHandles();
    for (int i = from; i < m_records.GetSize(); ++i) Place(i);
}

void CQMTRegDB::Place(int index) {
    CQMTRegDBVal* record = m_records.GetAt(index);
    record->m_listBase = &m_handleBase;
    record->m_listIndex = index;
}

void CQMTRegDB::Reshaped(int from) {
    Number(from);
    RenewHandles();
    m_pathTableStale = true;
}

int CQMTRegDB::IndexOf(const CQMTRegDBVal* record) const {
    if (record->m_listBase == &m_handleBase && record->m_listIndex < m_records.GetSize() &&
        m_records.GetAt(record->m_listIndex) == record)
        return record->m_listIndex;
    for (int i = 0; i < m_records.GetSize(); ++i)
        if (m_records.GetAt(i) == record) return i;
    return -1;
}

CQMTRegDBVal* CQMTRegDB::FindHandle(HKEY handle) const {
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    if (!HasStoreHandleTag(value)) return nullptr;
    // A handle of the list's block names the record at its place, if that record still takes
    // its handle from the list.
    uint64_t place = (value & ~kStoreHandleTagMask) - (m_handleBase & ~kStoreHandleTagMask);
    if (place < static_cast<uint64_t>(m_records.GetSize())) {
        CQMTRegDBVal* record = m_records.GetAt(static_cast<int>(place));
        if (record->m_listBase == &m_handleBase && record->Handle() == value) return record;
    }
    // Else only a record given a handle of its own (RenewHandle) can have it.
    for (int i = 0; i < m_records.GetSize(); ++i) {
        const CQMTRegDBVal* record = m_records.GetAt(i);
        if (record->m_listBase != &m_handleBase && record->Handle() == value)
            return m_records.GetAt(i);
    }
    return nullptr;
}

void CQMTRegDB::ClearRecords() {
    for (int i = 0; i < m_records.GetSize(); ++i) delete m_records.GetAt(i);
    m_records.RemoveAll();
    m_inSync = false;
    m_change = Change();
    m_offsets.clear();
    m_pathTableStale = true;
}

void CQMTRegDB::Changed() {
    m_inSync = false;
}
