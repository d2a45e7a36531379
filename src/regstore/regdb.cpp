// The store's state: its start-up from the registry options, the library's one instance, and
// the list of records (finding by key path and by handle, clearing).
#include "regstore/regstore.h"

#include <climits>
#include <cstring>
#include <cstdlib>

#include "platform/environment.h"
#include "regstore/pathmatch.h"
#include "regstore/storehandle.h"
#include "regstore/writerstep.h"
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

RegStore::RegStore() : m_lazyStart(true) {}

const RegStore& RegStore::Started() const {
    if (m_lazyStart) std::call_once(m_started, [this] { const_cast<RegStore*>(this)->StartUp(); });
    return *this;
}

void RegStore::StartUp() {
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

RegStore::RegStore(const char* filePath, int useFlag, int verbosity, int scrambleKey)
    : m_useFlag(useFlag), m_verbosity(verbosity), m_filePath(filePath),
      m_scrambleKey(scrambleKey > 0 ? scrambleKey : kDefaultScrambleKey) {}

uint32_t* RegStore::HeaderImage() const {
    // Drawn at the first need: most objects read a file's header before they save.
    if (m_headerPending) {
        CQMTRegDB::MakeFreshHeader(m_header);
        m_headerPending = false;
    }
    return m_header;
}

const uint32_t* RegStore::Header() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return HeaderImage();
}

RegStore::~RegStore() {
    m_groupStep.reset(); // a group still open gives the writers' lock back
    ClearRecords();
}

CQMTRegDBVal* RegStore::FindKey(HKEY root, const char* keyPath) const {
    // A lookup may make the path table and records: one thread's at a time.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int index = FindIndex(root, keyPath);
    return index < 0 ? nullptr : GetRecord(index);
}

CQMTRegDBVal* RegStore::GetRecord(int index) const {
    if (index < 0 || index >= m_records.GetSize()) return nullptr;
    // Threads that read the list touch records not yet made at once: one makes it.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    CQMTRegDBVal* record = m_records.GetAt(index);
    if (record != nullptr) return record;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_image.data());
    int64_t at = m_offsets[static_cast<size_t>(index)], consumed = 0;
    record = CQMTRegDBVal::ReadRecord(bytes + at, RecordEnd(index) - at, consumed, m_scrambleKey);
    // The bytes were checked when the file was read: only memory running out fails here, and
    // the place then holds a record with its root and no texts (which no lookup finds).
    if (record == nullptr) record = new CQMTRegDBVal(StoreRecordBytes::Root(bytes + at), "");
    m_records.SetAtGrow(index, record);
    Place(index);
    return record;
}

void RegStore::MakeAll() {
    for (int i = 0; i < m_records.GetSize(); ++i) GetRecord(i);
}

CQMTRegDBVal* RegStore::TakeOut(int index) {
    CQMTRegDBVal* record = GetRecord(index);
    m_records.RemoveAt(index);
    if (m_hashed) m_hashes.erase(m_hashes.begin() + index);
    return record;
}

void RegStore::PutBack(int index, CQMTRegDBVal* record) {
    // The later ones move up one place.
    m_records.Add(record);
    for (int i = m_records.GetSize() - 1; i > index; --i)
        m_records.SetAtGrow(i, m_records.GetAt(i - 1));
    m_records.SetAtGrow(index, record);
    if (m_hashed) m_hashes.insert(m_hashes.begin() + index, record->m_pathHash);
}

int RegStore::FindIndex(HKEY root, const char* keyPath) const {
    if (keyPath == nullptr || m_records.GetSize() == 0) return -1;
    uint64_t rootValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root));
    // The first lookup after a reading scans the file's bytes (a cold open asks for one key);
    // lookups that follow get the path table, whose hashes cost a pass over every path.
    if (!m_hashed && !m_scanned) {
        m_scanned = true;
        bool noted = m_sought.valid && m_sought.root == rootValue && m_sought.path == keyPath;
        m_sought.valid = false;
        return noted ? m_sought.index : ScanForPath(rootValue, keyPath);
    }
    if (m_pathTable.Stale()) RebuildPathTable();
    // The first in list order of the records whose hash matches (paths that CompareText finds
    // equal have the same hash).
    return m_pathTable.Find(StorePathHash(keyPath), [&](int32_t index) {
        const CQMTRegDBVal* record = GetRecord(index);
        return record->m_root == rootValue &&
               CompareText(record->m_keyPath.Text(), keyPath, 1) == 0;
    });
}

int RegStore::ScanForPath(uint64_t root, const char* keyPath) const {
    ScrambledPathMatch sought(keyPath, m_scrambleKey);
    const unsigned char* image = reinterpret_cast<const unsigned char*>(m_image.data());
    for (int i = 0; i < m_records.GetSize(); ++i) {
        const CQMTRegDBVal* record = m_records.GetAt(i);
        if (record != nullptr) {
            if (record->m_root == root && CompareText(record->m_keyPath.Text(), keyPath, 1) == 0)
                return i;
            continue;
        }
        // The path first: its length alone sets most records aside.
        size_t at = static_cast<size_t>(m_offsets[static_cast<size_t>(i)]);
        if (sought.Matches(image + at + 8, m_image.size() - at - 8) &&
            StoreRecordBytes::Root(image + at) == root)
            return i;
    }
    return -1;
}

const ScrambledPathHash& RegStore::Hasher() const {
    if (m_scrambledHash == nullptr || m_scrambledHash->Key() != m_scrambleKey)
        m_scrambledHash = std::make_unique<ScrambledPathHash>(m_scrambleKey);
    return *m_scrambledHash;
}

void RegStore::HashAll() const {
    if (m_hashed) return;
    const ScrambledPathHash& hasher = Hasher();
    const unsigned char* image = reinterpret_cast<const unsigned char*>(m_image.data());
    m_hashes.resize(static_cast<size_t>(m_records.GetSize()));
    for (int i = 0; i < m_records.GetSize(); ++i) {
        const CQMTRegDBVal* record = m_records.GetAt(i);
        m_hashes[static_cast<size_t>(i)] =
            record != nullptr
                ? record->m_pathHash
                : StoreRecordBytes::PathHash(image + m_offsets[static_cast<size_t>(i)], hasher,
                                             m_pathScratch);
    }
    m_hashed = true;
}

void RegStore::RebuildPathTable() const {
    HashAll();
    m_pathTable.Reset(static_cast<size_t>(m_records.GetSize()));
    for (int i = 0; i < m_records.GetSize(); ++i) AddToPathTable(i);
}

void RegStore::AddToPathTable(int index) const {
    if (!m_hashed) return; // the table is made with the hashes, at the next lookup
    m_pathTable.Add(m_hashes[static_cast<size_t>(index)], index);
}

void RegStore::RenewHandles() {
    // Room for the list to grow by a quarter before its handles must be renewed again.
    uint64_t count = static_cast<uint64_t>(m_records.GetSize());
    m_handleRoom = count + count / 4 + 64;
    m_handleBase = NewStoreHandleBlock(m_handleRoom);
}

void RegStore::Number(int from) {
    m_sought.valid = false; // the places it noted may move
    if (static_cast<uint64_t>(m_records.GetSize()) > m_handleRoom) RenewHandles();
    for (int i = from; i < m_records.GetSize(); ++i) Place(i);
}

void RegStore::Place(int index) const {
    CQMTRegDBVal* record = m_records.GetAt(index);
    if (record == nullptr) return; // placed when it is made
    record->m_listBase = &m_handleBase;
    record->m_listIndex = index;
}

void RegStore::Reshaped(int from) {
    m_sought.valid = false;
    Number(from);
    RenewHandles();
    m_pathTable.MarkStale();
}

int RegStore::IndexOf(const CQMTRegDBVal* record) const {
    if (record->m_listBase == &m_handleBase && record->m_listIndex < m_records.GetSize() &&
        m_records.GetAt(record->m_listIndex) == record)
        return record->m_listIndex;
    for (int i = 0; i < m_records.GetSize(); ++i)
        if (m_records.GetAt(i) == record) return i;
    return -1;
}

CQMTRegDBVal* RegStore::FindHandle(HKEY handle) const {
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    if (!HasStoreHandleTag(value)) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_lock); // records may be made meanwhile
    // A handle of the list's block names the record at its place, if that record still takes
    // its handle from the list.
    uint64_t place = (value & ~kStoreHandleTagMask) - (m_handleBase & ~kStoreHandleTagMask);
    if (place < static_cast<uint64_t>(m_records.GetSize())) {
        CQMTRegDBVal* record = GetRecord(static_cast<int>(place));
        if (record->m_listBase == &m_handleBase && record->Handle() == value) return record;
    }
    // Else only a record given a handle of its own (RenewHandle) can have it.
    for (int i = 0; i < m_records.GetSize(); ++i) {
        CQMTRegDBVal* record = m_records.GetAt(i); // one not yet made has the list's handle
        if (record != nullptr && record->m_listBase != &m_handleBase && record->Handle() == value)
            return record;
    }
    return nullptr;
}

void RegStore::ClearRecords() {
    for (int i = 0; i < m_records.GetSize(); ++i) delete m_records.GetAt(i);
    m_records.RemoveAll();
    m_hashes.clear();
    m_hashed = true; // of no record
    m_sought.valid = false;
    m_inSync = false;
    m_change = Change();
    m_offsets.clear();
    m_pathTable.MarkStale();
}
