// The five facade calls: each goes to the registry unchanged, or, with the store in use, runs
// on the list of records and the store file, logging under "RDB" when the verbosity is above 1.
// A call that reaches the store holds the store's lock throughout; a pass-through takes none.
// A change whose save fails is taken back, so that the list stays what the file holds.
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include <nativesvc/log.h>
#include "platform/files.h"
#include "platform/registry.h"
#include <nativesvc/fields.h>
#include "regstore/regstore.h"
#include "regstore/storehandle.h"
#include "regstore/writerstep.h"

namespace platform = nsvc::platform;

namespace {

HKEY HandleOf(const CQMTRegDBVal* record) {
    return record ? reinterpret_cast<HKEY>(static_cast<uintptr_t>(record->Handle())) : nullptr;
}

uint64_t RootValue(HKEY root) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root));
}

using Hold = std::unique_lock<std::recursive_mutex>;
/// A record's value, name and stamp, to put back when the save of a change fails.
class SavedValue {
  public:
    explicit SavedValue(const CQMTRegDBVal& record)
        : m_text(record.m_textData.Text()), m_name(record.m_valueName.Text()),
          m_length(record.m_dataLength), m_stamp(record.m_stamp) {
        if (m_length > 0)
            m_bytes.assign(record.m_byteData, record.m_byteData + record.m_dataLength);
    }
    void PutBack(CQMTRegDBVal& record) const {
        if (m_length > 0)
            record.SetBinary(m_bytes.data(), m_length);
        else
            record.SetText(m_text.Text());
        record.m_dataLength = m_length; // a text's length may be below 0 in a file
        record.m_valueName = m_name.Text();
        record.m_stamp = m_stamp;
    }

  private:
    CTxt m_text, m_name;
    std::vector<unsigned char> m_bytes;
    int32_t m_length;
    DateTime m_stamp;
};

/// The text of REG_SZ data: up to its first zero within \p length bytes, or all of them (the
/// caller promises \p length bytes, not a terminated text); null data is the empty text.
CTxt TextWithin(const BYTE* data, DWORD length) {
    CTxt text("");
    if (data == nullptr || length == 0) return text;
    const void* zero = std::memchr(data, 0, length);
    size_t size = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - data) : length;
    text.Assign(reinterpret_cast<const char*>(data), static_cast<int>(size));
    return text;
}

/// A facade call that could not take the writers' lock: no handle, and the lock's code.
LONG Refused(int code, PHKEY result) {
    if (result != nullptr) *result = nullptr;
    return static_cast<LONG>(code);
}

} // namespace

void RegStore::Lock() {
    m_lock.lock();
    if (m_groupDepth++ == 0) m_groupOwner = std::this_thread::get_id();
}

LONG RegStore::Unlock() {
    // A thread that holds no Lock must not give one back: the mutex is not its to release.
    if (m_groupOwner.load() != std::this_thread::get_id()) return ERROR_NOT_LOCKED;
    LONG rc = m_groupDepth == 1 ? EndGroup() : ERROR_SUCCESS;
    if (--m_groupDepth == 0) m_groupOwner = std::thread::id();
    m_lock.unlock();
    return rc;
}

LONG RegStore::EndGroup() {
    LONG rc = ERROR_SUCCESS;
    if (m_groupDirty && Save(0) < 0) {
        rc = static_cast<LONG>(m_saveError);
        // The file holds what it held before the group: so does the list. The save's reason
        // stays the message.
        CTxt reason(m_message.Text());
        ReadMarked(false);
        m_message = reason.Text();
        m_saveError = static_cast<int>(rc);
    }
    m_groupDirty = false;
    m_groupStep.reset();
    return rc;
}

bool RegStore::ReadForCall(bool keepWhenSame) {
    if (m_groupDepth > 0) {
        if (m_groupStep != nullptr) return false; // the group read it and holds the lock
        // Nested in the call's step when that holds the lock: it keeps the lock past the call.
        if (m_writerDepth > 0) m_groupStep = std::make_unique<StoreWriterStep>(*this);
    }
    platform::FileStatus now;
    if (!FileAsNoted(now)) {
        ReadMarked(keepWhenSame, &now);
    } else if (!keepWhenSame) {
        RenewHandles(); // as a reading of the same bytes does: every handle is new
    }
    return true;
}

void RegStore::ReadForLookup(HKEY root, const char* keyPath) {
    m_sought.active = keyPath != nullptr;
    m_sought.root = RootValue(root);
    m_sought.path = keyPath != nullptr ? keyPath : "";
    ReadForCall(false);
    m_sought.active = false;
}

void RegStore::CopyMessage(CTxt& out) const {
    Hold hold(m_lock); // a facade call on another thread may be formatting it
    out = m_message.Text();
}

CQMTRegDBVal* RegStore::Refreshed(CQMTRegDBVal* record, HKEY key) {
    uint64_t root = record->m_root;
    CTxt path(record->m_keyPath.Text());
    // A file as the list last saw it leaves the list and its handles alone; inside a group
    // that read it, the file cannot have changed.
    if (!ReadForCall(true)) return record;
    if (CQMTRegDBVal* same = FindHandle(key)) return same;
    CQMTRegDBVal* found =
        FindKey(reinterpret_cast<HKEY>(static_cast<uintptr_t>(root)), path.Text());
    if (found != nullptr) { // the caller's handle goes on naming its key
        found->m_listBase = nullptr;
        found->m_handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    }
    return found;
}

LONG RegStore::KeyGoneCode() const {
    // A store that cannot be written answers as its saves do; else the key was deleted.
    if (m_damagedInPlace) return ERROR_FILE_CORRUPT;
    if (platform::IsFolder(m_filePath.Text())) return ERROR_ACCESS_DENIED;
    return ERROR_KEY_DELETED;
}

CQMTRegDBVal* RegStore::LockRecord(HKEY key) {
    if (UseFlag() == 0) return nullptr;
    m_lock.lock();
    CQMTRegDBVal* record = FindHandle(key);
    if (record == nullptr) m_lock.unlock(); // not a store handle: the registry's call, unlocked
    return record;
}

void RegStore::LogRecord(const char* label, const CQMTRegDBVal& record) const {
    CTxt line;
    record.Describe(line);
    LOGTRACE("RDB", 2, "%s: %s", label, line.Text());
}

LONG RegStore::OpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    if (UseFlag() == 0 || FindText(subKey, "Microsoft") >= 0)
        return platform::RegOpenKey(root, subKey, options, access, result);
    Hold hold(m_lock);
    StoreWriterStep step(*this);
    // Only a lock that another writer keeps stops a reading (see Load).
    if (step.Code() == ERROR_LOCK_VIOLATION) return Refused(step.Code(), result);
    ReadForLookup(root, subKey);
    CQMTRegDBVal* record = FindKey(root, subKey);
    if (result != nullptr) *result = HandleOf(record);
    if (record == nullptr) {
        if (Logging()) LOGTRACE("RDB", 2, "Open failed %s", subKey);
        return ERROR_PATH_NOT_FOUND;
    }
    if (Logging()) LOGTRACE("RDB", 2, "Open %s", subKey);
    return ERROR_SUCCESS;
}

LONG RegStore::CreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                         REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                         LPDWORD disposition) {
    if (UseFlag() == 0)
        return platform::RegCreateKey(root, subKey, reserved, keyClass, options, access, security,
                                      result, disposition);
    Hold hold(m_lock);
    // The load, the check and the change are one step for every writer of the file.
    StoreWriterStep step(*this);
    if (step.Code() != 0) return Refused(step.Code(), result);
    ReadForLookup(root, subKey);
    CQMTRegDBVal* record = FindKey(root, subKey);
    bool found = record != nullptr;
    if (!found) {
        NoteChange(kAppended, m_records.GetSize());
        record = new CQMTRegDBVal(RootValue(root), subKey);
        m_records.Add(record);
        if (m_hashed) m_hashes.push_back(record->m_pathHash);
        Number(m_records.GetSize() - 1);
        AddToPathTable(m_records.GetSize() - 1);
    }
    if (result != nullptr) *result = HandleOf(record);
    if (disposition != nullptr)
        *disposition = found ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    if (found) {
        if (Logging()) LOGTRACE("RDB", 2, "Create Found %s", subKey);
        return ERROR_SUCCESS;
    }
    if (Logging()) LOGTRACE("RDB", 2, "Created %s", subKey);
    LONG rc = SaveChange();
    if (rc != ERROR_SUCCESS) { // the file has no such key: neither has the list
        delete TakeOut(m_records.GetSize() - 1);
        Reshaped(m_records.GetSize()); // its handle is given to no other record
        if (result != nullptr) *result = nullptr;
    }
    return rc;
}

LONG RegStore::QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                          LPDWORD length) {
    CQMTRegDBVal* record = LockRecord(key);
    if (record == nullptr) return platform::RegQueryValue(key, name, reserved, type, data, length);
    Hold hold(m_lock, std::adopt_lock);
    if (Logging()) LogRecord("Read", *record);
    bool binary = record->m_dataLength > 0;
    DWORD needed = binary ? static_cast<DWORD>(record->m_dataLength)
                          : static_cast<DWORD>(record->m_textData.Length()) + 1;
    if (type != nullptr) *type = binary ? REG_BINARY : REG_SZ;
    if (data == nullptr) {
        if (length != nullptr) *length = needed;
        return ERROR_SUCCESS;
    }
    if (length == nullptr) return ERROR_INVALID_PARAMETER;
    if (*length < needed) {
        *length = needed; // as the registry does: nothing written, the size needed told
        return ERROR_MORE_DATA;
    }
    std::memcpy(
        data,
        binary ? record->m_byteData : reinterpret_cast<const BYTE*>(record->m_textData.Text()),
        needed);
    *length = needed;
    return ERROR_SUCCESS;
}

LONG RegStore::SetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                        DWORD length) {
    CQMTRegDBVal* record = LockRecord(key);
    if (record == nullptr) return platform::RegSetValue(key, name, reserved, type, data, length);
    Hold hold(m_lock, std::adopt_lock);
    if (type == REG_BINARY && ((data == nullptr && length > 0) || length > INT32_MAX))
        return ERROR_INVALID_PARAMETER;
    if (type == REG_SZ && length > INT32_MAX) return ERROR_INVALID_PARAMETER;
    StoreWriterStep step(*this);
    if (step.Code() != 0) return step.Code();
    // The change goes to the file as it is now, which another process may have saved since.
    record = Refreshed(record, key);
    if (record == nullptr) return KeyGoneCode();
    if (Logging()) LogRecord("Set1", *record);
    NoteChange(kReplaced, IndexOf(record));
    SavedValue before(*record);
    if (type == REG_SZ) record->SetText(TextWithin(data, length).Text());
    if (type == REG_BINARY) record->SetBinary(data, static_cast<int32_t>(length));
    record->m_stamp.SetNow();
    record->m_valueName = name ? name : "";
    if (Logging()) LogRecord("Set2", *record);
    LONG rc = SaveChange();
    if (rc != ERROR_SUCCESS) before.PutBack(*record); // as the file holds it
    return rc;
}

LONG RegStore::DeleteKey(HKEY root, LPCSTR subKey) {
    if (UseFlag() == 0) return platform::RegDeleteKey(root, subKey);
    Hold hold(m_lock);
    StoreWriterStep step(*this);
    if (step.Code() != 0) return step.Code();
    ReadForLookup(root, subKey);
    int index = FindIndex(root, subKey);
    if (index < 0) return ERROR_SUCCESS;
    NoteChange(kRemoved, index);
    // Only the save of this change alone moves m_offsets with the list: else every record is
    // made before the later ones move up.
    if (m_change.kind == kNoChange || m_groupStep != nullptr) MakeAll();
    CQMTRegDBVal* record = TakeOut(index);
    Reshaped(index);
    if (Logging()) LOGTRACE("RDB", 2, "Deleted %s", subKey);
    LONG rc = SaveChange();
    if (rc != ERROR_SUCCESS) {
        PutBack(index, record); // the file still holds it
        Reshaped(index);
    } else {
        delete record;
    }
    return rc;
}

LONG RegStore::CloseKey(HKEY key) {
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    // The predefined roots are sign-extended 32-bit values with the top bit set.
    if (value >= 0xFFFFFFFF80000000ull || HasStoreHandleTag(value)) return ERROR_SUCCESS;
    return platform::RegCloseKey(key);
}
