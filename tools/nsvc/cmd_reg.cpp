// nsvc reg: the five registry calls through the facade (so they reach the store when it is in
// use), a dump of a store file's records, and the tour's stop at the registry store.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "command.h"
#include <nativesvc/log.h>
#include "platform/files.h"
#include "platform/cmdline.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/registry.h"
#include <nativesvc/regdb.h>

namespace nsvc::tool {
namespace {

int RunReg(int argc, char** argv);

const Command kReg{
    "reg", "registry calls through the facade, and a dump of a store file",
    "nsvc reg open|create|delete ROOT PATH | get ROOT PATH [NAME] |\n"
    "       set ROOT PATH NAME TEXT | set ROOT PATH NAME --hex BYTES | dump [FILE] [--key K]\n"
    "  ROOT: HKLM, HKCU, HKCR, HKU or HKCC (or the full HKEY_... name). BYTES: hexadecimal,\n"
    "  e.g. 01ff20. dump FILE defaults to the library's store file.",
    RunReg};

bool ParseRoot(const char* text, HKEY& root) {
    static const struct {
        const char* shortName;
        const char* longName;
        HKEY root;
    } roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {"HKU", "HKEY_USERS", HKEY_USERS},
                 {"HKCC", "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
    for (const auto& r : roots) {
        if (std::strcmp(text, r.shortName) == 0 || std::strcmp(text, r.longName) == 0) {
            root = r.root;
            return true;
        }
    }
    return false;
}

/// The words for a registry call's error code (the Windows codes, on every platform).
const char* RegErrorWords(LONG rc) {
    switch (rc) {
        case 2:
            return "no such key or value";
        case 5:
            return "access denied";
        case 6:
            return "not an open key";
        case 87:
            return "a bad argument";
        case 234:
            return "the value is longer than the room given";
        case 1009:
        case 1015:
            return "the registry or store file is damaged";
        default:
            return "failed";
    }
}

/// Where a handle the facade gave back leads; registry handles are closed here.
const char* Release(HKEY key) {
    if (RegDB().FindHandle(key) != nullptr) return "store record";
    platform::RegCloseKey(key);
    return "registry key";
}

bool ParseHex(const char* text, std::vector<BYTE>& bytes) {
    size_t n = std::strlen(text);
    if (n % 2 != 0) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], '\0'};
        char* end = nullptr;
        long value = std::strtol(pair, &end, 16);
        if (*end != '\0') return false;
        bytes.push_back(static_cast<BYTE>(value));
    }
    return true;
}

void PrintValue(DWORD type, const std::vector<BYTE>& data, DWORD length) {
    bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    std::printf("type %lu, %lu bytes: ", static_cast<unsigned long>(type),
                static_cast<unsigned long>(length));
    if (text) {
        std::printf("'%.*s'\n",
                    static_cast<int>(strnlen(reinterpret_cast<const char*>(data.data()), length)),
                    reinterpret_cast<const char*>(data.data()));
        return;
    }
    for (DWORD i = 0; i < length; ++i) std::printf("%02x", data[i]);
    std::printf("\n");
}

/// Fails with the call's error code, and the store's reason when the call reached the store
/// (a save that failed: "DBReg: Cannot open '...' (...)").
int CallFailed(const char* what, const char* path, LONG rc) {
    const char* reason = RegDB().UseFlag() != 0 ? RegDB().Message() : "";
    if (*reason == '\0')
        return Fail("%s %s: error %ld (%s)", what, path, static_cast<long>(rc), RegErrorWords(rc));
    return Fail("%s %s: error %ld (%s): %s", what, path, static_cast<long>(rc), RegErrorWords(rc),
                reason);
}

int Open(HKEY root, const char* path) {
    HKEY key = nullptr;
    LONG rc = RegDB().OpenKey(root, path, 0, KEY_READ, &key);
    if (rc != 0)
        return Fail("open %s: error %ld (%s)", path, static_cast<long>(rc), RegErrorWords(rc));
    std::printf("opened %s (%s)\n", path, Release(key));
    return 0;
}

int Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = RegDB().CreateKey(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition);
    if (rc != 0) return CallFailed("create", path, rc);
    std::printf("%s %s (%s)\n", disposition == REG_CREATED_NEW_KEY ? "created" : "found", path,
                Release(key));
    return 0;
}

int Get(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    LONG rc = RegDB().OpenKey(root, path, 0, KEY_READ, &key);
    if (rc != 0)
        return Fail("open %s: error %ld (%s)", path, static_cast<long>(rc), RegErrorWords(rc));
    DWORD type = 0, length = 0;
    rc = RegDB().QueryValue(key, name, nullptr, &type, nullptr, &length);
    std::vector<BYTE> data(length + 1, 0);
    if (rc == 0) rc = RegDB().QueryValue(key, name, nullptr, &type, data.data(), &length);
    Release(key);
    if (rc != 0)
        return Fail("get %s: error %ld (%s)", path, static_cast<long>(rc), RegErrorWords(rc));
    PrintValue(type, data, length);
    return 0;
}

int Set(HKEY root, const char* path, const char* name, int argc, char** argv) {
    std::vector<BYTE> data;
    DWORD type = REG_SZ;
    if (argc == 2 && std::strcmp(argv[0], "--hex") == 0) {
        if (!ParseHex(argv[1], data)) return UsageError(kReg);
        type = REG_BINARY;
    } else if (argc == 1) {
        data.assign(argv[0], argv[0] + std::strlen(argv[0]) + 1);
    } else {
        return UsageError(kReg);
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = RegDB().CreateKey(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition);
    if (rc == 0)
        rc = RegDB().SetValue(key, name, 0, type, data.empty() ? nullptr : data.data(),
                              static_cast<DWORD>(data.size()));
    const char* where = rc == 0 ? Release(key) : "";
    if (rc != 0) return CallFailed("set", path, rc);
    std::printf("set %s %s (%s)\n", path, name, where);
    return 0;
}

int Delete(HKEY root, const char* path) {
    LONG rc = RegDB().DeleteKey(root, path);
    if (rc != 0) return CallFailed("delete", path, rc);
    std::printf("deleted %s\n", path);
    return 0;
}

/// Prints every record of a store file, unscrambled, and the state of its header. Reads only:
/// a damaged file is reported, never repaired.
int Dump(const char* file, int key) {
    std::string bytes;
    if (int rc = platform::ReadWholeFile(file, bytes); rc != 0)
        return Fail("cannot read '%s' (error %d)", file, rc);
    CQMTRegDB store(file, 1, 0, key);
    CQMTRegDB::ImageStatus status = store.ParseImage(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    std::printf("%s: %zu bytes\n", file, bytes.size());
    if (status == CQMTRegDB::kImageShort) return Fail("shorter than the 2400-byte header");
    if (status == CQMTRegDB::kImageNotOurs)
        return Fail("integrity words do not match: not a store file");
    long announced = static_cast<long>(store.Header()[storeformat::kCountWord]) -
                     static_cast<long>(storeformat::kCountOffset);
    std::printf("header intact, %ld records announced\n", announced < 0 ? 0 : announced);
    CTxt line;
    for (int i = 0; i < store.GetRecordCount(); ++i) {
        store.GetRecord(i)->Describe(line);
        std::printf("%d: %s\n", i + 1, line.Text());
    }
    if (status == CQMTRegDB::kImageOverrun)
        return Fail("damaged: record %d runs past the end of the file", store.GetRecordCount() + 1);
    if (status == CQMTRegDB::kImageTrailing)
        return Fail("damaged: bytes follow the last announced record (%d)", store.GetRecordCount());
    return 0;
}

int RunDump(int argc, char** argv) {
    int key = RegDB().ScrambleKey();
    const char* file = RegDB().FilePath();
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            if (!ParseInt(argv[++i], key)) return UsageError(kReg);
        } else {
            file = argv[i];
        }
    }
    return Dump(file, key);
}

int RunReg(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) return RunDump(argc - 1, argv + 1);
    HKEY root = nullptr;
    if (argc < 3 || !ParseRoot(argv[1], root)) return UsageError(kReg);
    std::string op = argv[0];
    const char* path = argv[2];
    if (op == "open" && argc == 3) return Open(root, path);
    if (op == "create" && argc == 3) return Create(root, path);
    if (op == "delete" && argc == 3) return Delete(root, path);
    if (op == "get" && argc <= 4) return Get(root, path, argc == 4 ? argv[3] : nullptr);
    if (op == "set" && argc >= 5) return Set(root, path, argv[3], argc - 4, argv + 4);
    return UsageError(kReg);
}

/// Runs this program again as `nsvc reg ARGS...`, so that the library is loaded anew and reads
/// the options just written. The arguments are quoted by the C runtime's rules and no shell is
/// involved, so paths with backslashes and texts with blanks arrive as they are on every
/// platform. \returns its exit code, or -1 when it cannot be started.
int RunAgain(std::initializer_list<const char*> args) {
    char self[4096];
    if (platform::ExecutablePath(self, sizeof self) <= 0) return -1;
    std::string command;
    platform::AppendQuotedArgument(command, self);
    command.append(" reg");
    for (const char* arg : args) {
        command.push_back(' ');
        platform::AppendQuotedArgument(command, arg);
    }
    std::fflush(stdout);
    platform::StartOptions options;
    options.willWait = true;
    platform::ProcessHandles child;
    if (platform::StartProcess(command.c_str(), platform::CommandForm::Program, options, child) !=
        0)
        return -1;
    int exitCode = -1;
    if (platform::WaitForExit(child, &exitCode) != 0) exitCode = -1;
    platform::CloseProcess(child);
    return exitCode;
}

size_t LogSize() {
    char name[1024];
    int64_t size = LogFileName(name, sizeof name) > 0 ? platform::FileStatusSize(name) : -1;
    return size > 0 ? static_cast<size_t>(size) : 0;
}

void ShowLogSince(size_t from) {
    char name[1024];
    std::string log;
    if (LogFileName(name, sizeof name) == 0 || platform::ReadWholeFile(name, log) != 0) return;
    for (size_t start = from, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        std::string line = log.substr(start, (end == std::string::npos ? log.size() : end) - start);
        if (line.compare(0, 4, "RDB ") == 0) std::printf("   log: %s\n", line.c_str());
        if (end == std::string::npos) break;
    }
}

int TourRegistryStore() {
    // The options are read when the library is loaded: write them, then work in new processes.
    HKEY options = nullptr;
    DWORD disposition = 0;
    if (platform::RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", 0, nullptr, 0,
                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &options,
                               &disposition) != 0)
        return 1;
    for (const char* name : {"RDBUse", "RDBV"})
        platform::RegSetValue(
            options, name, 0, REG_SZ,
            reinterpret_cast<const BYTE*>(std::strcmp(name, "RDBUse") == 0 ? "1" : "2"), 2);
    platform::RegCloseKey(options);
    std::printf("   options: RDBUse=1, RDBV=2; store file %s\n", RegDB().FilePath());
    LOGTRACE("INIT", 1, "%s", "tour: registry store");
    size_t from = LogSize();
    const char* key = "Software\\Tour\\Store";
    int failed = RunAgain({"delete", "HKLM", key}) != 0;
    failed |= RunAgain({"create", "HKLM", key}) != 0;
    failed |= RunAgain({"set", "HKLM", key, "Greeting", "hello, store"}) != 0;
    failed |= RunAgain({"get", "HKLM", key}) != 0;
    ShowLogSince(from);
    failed |= RunAgain({"dump"}) != 0;
    return failed;
}

} // namespace

NSVC_COMMAND(kReg);
NSVC_TOUR_STEP(60, "registry store", TourRegistryStore);

} // namespace nsvc::tool
