// The registry on POSIX: our own, kept in a file (NATIVESVC_REGISTRY_FILE, else the default of
// DefaultRegistryFile), answering with the Windows registry's result codes. The time-zone values
// and the http open command that the library reads come from the system when the file has none.
// One lock makes each call one step for the process's other threads.
#include "platform/registry.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/atomicwrite.h"
#include "platform/environment.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/posix/localzone.h"
#include "formats/regfile.h"

namespace nsvc::platform {
namespace {

namespace regfile = formats::regfile;
using regfile::Fold;
using regfile::Hive;
using regfile::Key;
using regfile::Value;

#ifndef ERROR_NOACCESS
constexpr LONG ERROR_NOACCESS = 998;
#endif

struct OpenHandle {
    std::string path; ///< full path, first component the root's name
    REGSAM access = 0;
};

/// The process's view of the registry file and its open handles.
struct Registry {
    std::string file;    ///< the file the hive was read from
    std::string content; ///< its bytes when read (empty: missing)
    Hive stored;         ///< the keys and values kept in the file
    std::map<uintptr_t, OpenHandle> handles;
    uintptr_t nextHandle = 0x1000; ///< handles are never reused, so a closed one stays bad
};

Registry& State() {
    static Registry registry;
    return registry;
}

/// Guards State(): taken first by every call, before the file's lock between processes.
std::mutex g_lock;
using Hold = std::lock_guard<std::mutex>;

std::string FilePath() {
    const char* moved = GetEnvVar("NATIVESVC_REGISTRY_FILE");
    if (moved != nullptr && *moved != '\0') return moved;
    char path[4096];
    DefaultRegistryFile(path, sizeof path);
    return path;
}

/// Brings the hive up to the file's current content (another process may have changed it).
/// The file is small: reading it is cheap, and only a changed one is parsed again.
/// \returns 0, or the code of a file that exists but cannot be read: then the hive stays as it
/// was, so that a change never writes a hive made from a file it could not read.
LONG Refresh(Registry& reg) {
    std::string path = FilePath();
    std::string content;
    int rc = ReadWholeFile(path.c_str(), content);
    if (rc != 0 && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) return rc;
    if (path == reg.file && content == reg.content) return ERROR_SUCCESS;
    regfile::Parse(content, reg.stored);
    reg.file = path;
    reg.content = std::move(content);
    return ERROR_SUCCESS;
}

/// Forgets the hive and reads the file again: after a failed save, the file is what counts
/// (the content last read from it or written to it, when it cannot be read now).
void Reload(Registry& reg) {
    reg.file.clear();
    if (Refresh(reg) != ERROR_SUCCESS) regfile::Parse(reg.content, reg.stored);
}

void MakeFoldersFor(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        CreateFolder(path.substr(0, slash).c_str());
}

/// Writes the hive through the atomic write. Once the new file is in place the change counts,
/// also when the folder sync after the rename failed (that failure stays in LastFailure): the
/// Windows registry, too, makes a change visible before it is on the disk.
LONG Save(Registry& reg) {
    std::string text = regfile::Write(reg.stored);
    AtomicWriteResult written = WriteFileAtomically(reg.file.c_str(), text.data(), text.size());
    if (!written.replaced) return written.code;
    reg.content = std::move(text);
    return ERROR_SUCCESS;
}

/// Holds the writers' lock of the file for a change, so that changes of several processes never
/// overwrite each other; once it is held, the temporary files of saves cut short by a killed
/// process are swept (none of a live writer can exist then) and the hive is brought up to date.
class ChangeLock {
  public:
    explicit ChangeLock(Registry& reg) : m_path(PrepareFolders()), m_lock(m_path) {
        m_rc = m_lock.Code();
        if (m_rc != ERROR_SUCCESS) return;
        RemoveLeftTemps(m_path);
        m_rc = Refresh(reg);
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

    /// 0, or the code of the lock not had or of the file's failed reading: the change must not
    /// go on.
    LONG Code() const { return m_rc; }

  private:
    static std::string PrepareFolders() {
        std::string path = FilePath();
        MakeFoldersFor(path);
        return path;
    }

    std::string m_path;
    WriterLock m_lock;
    LONG m_rc = ERROR_SUCCESS;
};

const char* RootName(HKEY key) {
    static const struct {
        HKEY root;
        const char* name;
    } roots[] = {
        {HKEY_CLASSES_ROOT, "HKEY_LOCAL_MACHINE\\Software\\Classes"},
        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
        {HKEY_USERS, "HKEY_USERS"},
        {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    };
    for (const auto& row : roots)
        if (row.root == key) return row.name;
    return nullptr;
}

/// The full path and rights of a root key or open handle. \returns 0 or ERROR_INVALID_HANDLE.
LONG Resolve(const Registry& reg, HKEY key, std::string& path, REGSAM& access) {
    if (const char* root = RootName(key)) {
        path = root;
        access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto it = reg.handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == reg.handles.end()) return ERROR_INVALID_HANDLE;
    path = it->second.path;
    access = it->second.access;
    return ERROR_SUCCESS;
}

/// The longest key path one call takes, and the longest name of one level. The system refuses
/// a longer path (ERROR_MORE_DATA: it does not fit the call's conversion buffer) or one too long
/// to convert at all (ERROR_INVALID_PARAMETER), before it looks at any key; the depth a key can
/// reach one call at a time has no limit of its own.
constexpr size_t kMaxCallPath = 260, kMaxConvertible = 32766, kMaxLevelName = 256;

/// 0, or the code with which the system refuses \p subKey for its length alone.
LONG CheckLength(LPCSTR subKey) {
    size_t length = strnlen(subKey, kMaxConvertible + 1);
    if (length > kMaxConvertible) return ERROR_INVALID_PARAMETER;
    if (length > kMaxCallPath) return ERROR_MORE_DATA;
    for (const char* p = subKey; *p != '\0';) {
        size_t n = std::strcspn(p, "\\");
        if (n > kMaxLevelName) return ERROR_INVALID_PARAMETER;
        p += n + (p[n] != '\0' ? 1 : 0);
    }
    return ERROR_SUCCESS;
}

/// \p base followed by the components of \p subKey (empty ones skipped, as the system does).
LONG JoinPath(const std::string& base, LPCSTR subKey, std::string& out) {
    out = base;
    if (subKey == nullptr) return ERROR_SUCCESS;
    if (LONG rc = CheckLength(subKey); rc != ERROR_SUCCESS) return rc;
    if (subKey[0] == '\\') return ERROR_BAD_PATHNAME;
    for (const char* p = subKey; *p != '\0';) {
        const char* end = std::strchr(p, '\\');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n > 0) out.append("\\").append(p, n);
        p += n + (end ? 1 : 0);
    }
    return ERROR_SUCCESS;
}

/// The full paths of \p root and of \p subKey below it. \returns 0, 6 or 161.
LONG ResolvePath(const Registry& reg, HKEY root, LPCSTR subKey, std::string& base,
                 std::string& path) {
    REGSAM access = 0;
    LONG rc = Resolve(reg, root, base, access);
    return rc != ERROR_SUCCESS ? rc : JoinPath(base, subKey, path);
}

bool IsRootPath(const std::string& path) {
    return path.find('\\') == std::string::npos;
}

void AddSystemValue(Hive& hive, const char* path, const char* name, DWORD type, std::string data) {
    Key& key = hive[Fold(path)];
    key.path = path;
    key.values.push_back(Value{name, type, std::move(data)});
}

std::string DwordBytes(long value) {
    uint32_t word = static_cast<uint32_t>(value);
    return std::string(reinterpret_cast<const char*>(&word), 4);
}

/// The local zone as the C library's thread-safe conversion tells it. The zone globals
/// (tzname, timezone, daylight) are not read: every local conversion, on any thread, rewrites
/// them to the rules of the year it converts, without a lock the caller could take.
struct LocalZone {
    long standardBias = 0, activeBias = 0, daylightBias = 0; ///< minutes, UTC = local + bias
    std::string standardName, daylightName;
};

std::string ZoneName(const std::tm& local) {
    return local.tm_zone != nullptr ? local.tm_zone : "";
}

/// Now, and mid-January and mid-July of this year: the half with daylight-saving time gives the
/// daylight side (none: the standard side stands for both), the other the standard side.
/// \returns false when a local time cannot be read: no zone then, rather than a wrong one.
bool ReadLocalZone(LocalZone& zone) {
    RereadLocalZone(); // localtime_r need not see a changed TZ by itself
    int64_t now = Sys().now() / 1000;
    std::tm local{}, january{}, july{};
    if (Sys().localTime(now, local) != 0) return false;
    int64_t midJanuary = now + (14 - local.tm_yday) * INT64_C(86400);
    int64_t midJuly = midJanuary + 181 * INT64_C(86400);
    if (Sys().localTime(midJanuary, january) != 0 || Sys().localTime(midJuly, july) != 0)
        return false;
    const std::tm& standard = january.tm_isdst > 0 && july.tm_isdst <= 0 ? july : january;
    const std::tm& daylight = january.tm_isdst > 0 ? january : july.tm_isdst > 0 ? july : standard;
    zone.standardBias = -standard.tm_gmtoff / 60;
    zone.activeBias = -local.tm_gmtoff / 60;
    zone.daylightBias = -(daylight.tm_gmtoff - standard.tm_gmtoff) / 60;
    zone.standardName = ZoneName(standard);
    zone.daylightName = ZoneName(daylight);
    return true;
}

/// The keys the system itself provides: the time zone of the C library, read afresh at each
/// call as Windows keeps its own up to date, and the program that opens web addresses.
Hive SystemKeys() {
    static const char kZone[] =
        "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
        "TimeZoneInformation";
    Hive hive;
    AddSystemValue(hive, "HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command", "",
                   REG_SZ, std::string("xdg-open \"%1\"") + '\0');
    LocalZone zone;
    if (!ReadLocalZone(zone)) return hive;
    AddSystemValue(hive, kZone, "Bias", REG_DWORD, DwordBytes(zone.standardBias));
    AddSystemValue(hive, kZone, "ActiveTimeBias", REG_DWORD, DwordBytes(zone.activeBias));
    AddSystemValue(hive, kZone, "StandardBias", REG_DWORD, DwordBytes(0));
    AddSystemValue(hive, kZone, "DaylightBias", REG_DWORD, DwordBytes(zone.daylightBias));
    AddSystemValue(hive, kZone, "StandardName", REG_SZ, zone.standardName + '\0');
    AddSystemValue(hive, kZone, "DaylightName", REG_SZ, zone.daylightName + '\0');
    return hive;
}

bool InHive(const Hive& hive, const std::string& folded) {
    return hive.count(folded) != 0 || regfile::HasSubKeys(hive, folded);
}

bool KeyExists(const Registry& reg, const Hive& system, const std::string& path) {
    std::string folded = Fold(path);
    return IsRootPath(path) || InHive(reg.stored, folded) || InHive(system, folded);
}

const Value* LookUpValue(const Registry& reg, const Hive& system, const std::string& path,
                         LPCSTR name) {
    std::string folded = Fold(path);
    for (const Hive* hive : {&reg.stored, &system}) {
        auto key = hive->find(folded);
        if (key == hive->end()) continue;
        if (const Value* value = regfile::FindValue(key->second, name ? name : "")) return value;
    }
    return nullptr;
}

REGSAM Rights(REGSAM access) {
    constexpr REGSAM kGenericRead = 0x80000000, kGenericWrite = 0x40000000;
    constexpr REGSAM kGenericAll = 0x10000000, kMaximumAllowed = 0x02000000;
    if (access & (kGenericAll | kMaximumAllowed)) access |= KEY_ALL_ACCESS;
    if (access & kGenericRead) access |= KEY_READ;
    if (access & kGenericWrite) access |= KEY_WRITE;
    return access;
}

void Issue(Registry& reg, const std::string& path, REGSAM access, PHKEY result) {
    uintptr_t handle = reg.nextHandle;
    reg.nextHandle += 4;
    reg.handles[handle] = OpenHandle{path, Rights(access)};
    *result = reinterpret_cast<HKEY>(handle);
}

/// Adds the key \p path, and with it every missing level above it. The file keeps a record only
/// for keys with values and for keys with no keys below: a level above exists through the keys
/// below it, so that a chain of keys costs the file its deepest path once, not every level's
/// path. \returns true when the key was new.
bool CreatePath(Registry& reg, const Hive& system, const std::string& path) {
    if (KeyExists(reg, system, path)) return false;
    std::string folded = Fold(path);
    // The nearest level above that exists: its record, when it only stood for a key with no
    // keys below, is now implied by the new key (the levels in between are new as well).
    for (size_t slash = folded.rfind('\\'); slash != std::string::npos && slash > 0;
         slash = folded.rfind('\\', slash - 1)) {
        std::string above = folded.substr(0, slash);
        if (!KeyExists(reg, system, above)) continue;
        auto record = reg.stored.find(above);
        if (record != reg.stored.end() && record->second.values.empty()) reg.stored.erase(record);
        break;
    }
    reg.stored[folded].path = path;
    return true;
}

/// Removes the record of the key \p folded, which has no keys below it; its parent gets a record
/// of its own when no other key implied it.
void RemoveKey(Registry& reg, const Hive& system, const std::string& folded) {
    auto record = reg.stored.find(folded);
    if (record == reg.stored.end()) return;
    std::string path = std::move(record->second.path);
    reg.stored.erase(record);
    std::string parent = path.substr(0, path.rfind('\\'));
    if (!KeyExists(reg, system, parent)) reg.stored[Fold(parent)].path = parent;
}

} // namespace

LONG RegOpenKey(HKEY root, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    Hold hold(g_lock);
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    Registry& reg = State();
    std::string base, path;
    LONG rc = ResolvePath(reg, root, subKey, base, path);
    if (rc != ERROR_SUCCESS) return rc;
    Refresh(reg);
    Hive system = SystemKeys();
    if (!KeyExists(reg, system, base)) return ERROR_KEY_DELETED;
    if (!KeyExists(reg, system, path)) return ERROR_FILE_NOT_FOUND;
    Issue(reg, path, access, result);
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY root, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                  LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    Hold hold(g_lock);
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    Registry& reg = State();
    std::string base, path;
    LONG rc = ResolvePath(reg, root, subKey, base, path);
    if (rc != ERROR_SUCCESS) return rc;
    ChangeLock lock(reg);
    if (lock.Code() != ERROR_SUCCESS) return lock.Code();
    Hive system = SystemKeys();
    if (!KeyExists(reg, system, base)) return ERROR_KEY_DELETED;
    bool created = CreatePath(reg, system, path);
    if (created && (rc = Save(reg)) != ERROR_SUCCESS) {
        Reload(reg);
        return rc;
    }
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    Issue(reg, path, access, result);
    return ERROR_SUCCESS;
}

LONG RegQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD length) {
    Hold hold(g_lock);
    if (reserved != nullptr || (data != nullptr && length == nullptr))
        return ERROR_INVALID_PARAMETER;
    Registry& reg = State();
    std::string path;
    REGSAM access = 0;
    if (LONG rc = Resolve(reg, key, path, access); rc != ERROR_SUCCESS) return rc;
    if ((access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    Refresh(reg);
    Hive system = SystemKeys();
    if (!KeyExists(reg, system, path)) return ERROR_KEY_DELETED;
    const Value* value = LookUpValue(reg, system, path, name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (data != nullptr && *length < size) {
        *length = size;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::memcpy(data, value->data.data(), size);
    if (length != nullptr) *length = size;
    return ERROR_SUCCESS;
}

LONG RegSetValue(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD length) {
    Hold hold(g_lock);
    Registry& reg = State();
    std::string path;
    REGSAM access = 0;
    if (LONG rc = Resolve(reg, key, path, access); rc != ERROR_SUCCESS) return rc;
    if ((access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (data == nullptr && length > 0) return ERROR_NOACCESS;
    ChangeLock lock(reg);
    if (lock.Code() != ERROR_SUCCESS) return lock.Code();
    Hive system = SystemKeys();
    if (!KeyExists(reg, system, path)) return ERROR_KEY_DELETED;
    std::string bytes(reinterpret_cast<const char*>(data), data ? length : 0);
    // Text types always come back terminated, as the system's own registry gives them.
    bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (text && !bytes.empty() && bytes.back() != '\0') bytes.push_back('\0');
    Key& stored = reg.stored[Fold(path)];
    if (stored.path.empty()) stored.path = path;
    regfile::PutValue(stored, Value{name ? name : "", type, std::move(bytes)});
    LONG rc = Save(reg);
    if (rc != ERROR_SUCCESS) Reload(reg);
    return rc;
}

LONG RegDeleteKey(HKEY root, LPCSTR subKey) {
    Hold hold(g_lock);
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    Registry& reg = State();
    std::string base, path;
    LONG rc = ResolvePath(reg, root, subKey, base, path);
    if (rc != ERROR_SUCCESS) return rc;
    if (IsRootPath(path)) return ERROR_ACCESS_DENIED;
    ChangeLock lock(reg);
    if (lock.Code() != ERROR_SUCCESS) return lock.Code();
    Hive system = SystemKeys();
    std::string folded = Fold(path);
    // The system's own keys, and keys that still have sub keys, stay.
    if (InHive(system, folded)) return ERROR_ACCESS_DENIED;
    if (!KeyExists(reg, system, path)) return ERROR_FILE_NOT_FOUND;
    if (regfile::HasSubKeys(reg.stored, folded)) return ERROR_ACCESS_DENIED;
    RemoveKey(reg, system, folded);
    rc = Save(reg);
    if (rc != ERROR_SUCCESS) Reload(reg);
    return rc;
}

LONG RegCloseKey(HKEY key) {
    Hold hold(g_lock);
    if (RootName(key) != nullptr) return ERROR_SUCCESS;
    return State().handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS
                                                                   : ERROR_INVALID_HANDLE;
}

} // namespace nsvc::platform
