// The store object: its start-up from the registry options, the library's one instance, and
// the list of records (finding by key path and by handle, clearing).
#include <nativesvc/regdb.h>

#include <climits>
#include <cstdlib>

#include "platform/env.h"
#include "platform/locations.h"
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
    if (m_lazyStart)
        std::call_once(m_started, [this] { const_cast<CQMTRegDB*>(this)->StartUp(); });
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

int CQMTRegDB::FindIndex(HKEY root, const char* keyPath) const {
    if (keyPath == nullptr) return -1;
    uint64_t rootValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root));
    uint32_t hash = CQMTRegDBVal::FoldedHash(keyPath);
    // In list order; the hash only spares the comparison of paths that cannot be equal.
    for (int i = 0; i < m_records.GetSize(); ++i) {
        const CQMTRegDBVal* record = m_records.GetAt(i);
        if (record->PathHash() == hash && record->m_root == rootValue &&
            CompareText(record->m_keyPath.Text(), keyPath, 1) == 0)
            return i;
    }
    return -1;
}

CQMTRegDBVal* CQMTRegDB::FindHandle(HKEY handle) const {
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    if (!HasStoreHandleTag(value)) return nullptr;
    for (int i = 0; i < m_records.GetSize(); ++i)
        if (m_records.GetAt(i)->Handle() == value) return m_records.GetAt(i);
    return nullptr;
}

void CQMTRegDB::ClearRecords() {
    for (int i = 0; i < m_records.GetSize(); ++i)
        delete m_records.GetAt(i);
    m_records.RemoveAll();
    m_inSync = false;
    m_change = Change();
    m_offsets.clear();
}

void CQMTRegDB::Changed() {
    m_inSync = false;
}
