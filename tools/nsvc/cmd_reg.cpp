// nsvc reg: the five registry calls through the facade (so they reach the store when it is in
// use), a dump of a store file's records, and the tour's stop at the registry store.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <initializer_list>
#include <string>
#include <vector>

#include "command.h"
#include <nativesvc/log.h>
#include "platform/files.h"
#include "formats/cmdline.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/registry.h"
#include <nativesvc/regdb.h>

namespace nsvc::tool {
namespace {

int RunReg(const Args& args);

const Command kReg{
    "reg",
    "registry calls through the facade, and a dump of a store file",
    "nsvc reg open|create|delete ROOT PATH | get ROOT PATH [NAME] |\n"
    "       set ROOT PATH NAME TEXT | set ROOT PATH NAME --hex BYTES | dump [FILE] [--key K]\n"
    "  ROOT: HKLM, HKCU, HKCR, HKU or HKCC (or the full HKEY_... name). BYTES: hexadecimal,\n"
    "  e.g. 01ff20. dump FILE defaults to the library's store file.",
    RunReg,
    "The calls go through the registry facade: to the store file when the store is in use\n"
    "(\"RDBUse\" under HKLM\\Software\\QMT\\RDB), else to the system's registry. A failure\n"
    "gives the call's error code in words and, from the store, the file and its reason.\n"
    "--key K reads the dump with scramble key K instead of the store's own.\n",
    "--hex= --key="};

// Accepts the short or the full name, compared with case, so "hklm" is refused. root is set on a
// match and otherwise left alone.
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
    // A handle known to the store is left as it is, while any other is taken as a key of the
    // system's registry and closed. The key must not be used after this call, so callers make it
    // their last step with the handle.
    if (RegDB().FindHandle(key) != nullptr) return "store record";
    platform::RegCloseKey(key);
    return "registry key";
}

// Pairs of hexadecimal digits and nothing else: strtol alone would take "+1", " 1" or "-1".
bool ParseHex(const char* text, std::vector<BYTE>& bytes) {
    size_t n = std::strlen(text);
    if (n % 2 != 0) return false;
    // The whole text is checked before the first byte is converted, so bytes stays unchanged when
    // this returns false. The cast is needed because isxdigit is undefined for negative char
    // values. An empty text passes and yields no bytes.
    for (size_t i = 0; i < n; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], '\0'};
        // Each pair is copied out with its own NUL so that strtol stops after two digits: "01ff20"
        // gives the bytes 1, 255 and 32.
        bytes.push_back(static_cast<BYTE>(std::strtol(pair, nullptr, 16)));
    }
    return true;
}

void PrintValue(DWORD type, const std::vector<BYTE>& data, DWORD length) {
    bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    Say("type %lu, %lu bytes: ", static_cast<unsigned long>(type),
        static_cast<unsigned long>(length));
    Values()["type"] = type;
    Values()["bytes"] = length;
    if (text) {
        // Stops at the first NUL or at length, whichever comes first, so a value stored without a
        // terminator is not read past its end. For "hello" stored with its NUL, length is 6 and n
        // is 5, and the "bytes" field still says 6.
        size_t n = strnlen(reinterpret_cast<const char*>(data.data()), length);
        std::string_view value(reinterpret_cast<const char*>(data.data()), n);
        Say("'%.*s'\n", static_cast<int>(n), value.data());
        Values()["text"] = JsonText(value);
        return;
    }
    std::string hex;
    char pair[3];
    for (DWORD i = 0; i < length; ++i) {
        // A BYTE prints as two digits at most, which with the NUL just fills pair. The leading
        // zero keeps the pairs aligned, so that the output can be given back to --hex.
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        hex += pair;
    }
    Say("%s\n", hex.c_str());
    Values()["hex"] = hex;
}

/// Fails with the call's error code, and the store's reason when the call reached the store
/// (a save that failed: "DBReg: Cannot open '...' (...)").
int CallFailed(const char* what, const char* path, LONG rc) {
    SetResult(static_cast<int>(rc), RegErrorWords(rc));
    // The store's message is looked at when the store is in use and otherwise left out, as a
    // system registry call has nothing to do with it.
    const char* reason = RegDB().UseFlag() != 0 ? RegDB().Message() : "";
    if (*reason == '\0')
        return Fail("%s %s: error %ld (%s)", what, path, static_cast<long>(rc), RegErrorWords(rc));
    return Fail("%s %s: error %ld (%s): %s", what, path, static_cast<long>(rc), RegErrorWords(rc),
                reason);
}

int Open(HKEY root, const char* path) {
    HKEY key = nullptr;
    LONG rc = RegDB().OpenKey(root, path, 0, KEY_READ, &key);
    if (rc != 0) return CallFailed("open", path, rc);
    // Release does two things at once: it closes a registry key and says which side answered. It
    // therefore has to be called even if the words were not printed.
    const char* where = Release(key);
    Say("opened %s (%s)\n", path, where);
    Values()["where"] = where;
    return 0;
}

int Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = RegDB().CreateKey(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition);
    if (rc != 0) return CallFailed("create", path, rc);
    const char* where = Release(key);
    // CreateKey succeeds for a key that is already there as well. The disposition tells the two
    // apart, and the output says "created" or "found" accordingly.
    bool created = disposition == REG_CREATED_NEW_KEY;
    Say("%s %s (%s)\n", created ? "created" : "found", path, where);
    Values()["created"] = created;
    Values()["where"] = where;
    return 0;
}

int Get(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    LONG rc = RegDB().OpenKey(root, path, 0, KEY_READ, &key);
    if (rc != 0) return CallFailed("open", path, rc);
    DWORD type = 0, length = 0;
    // Called without a buffer, this asks for the type and the length alone, so that the buffer can
    // be made to fit. A null name is passed on when NAME was not given.
    rc = RegDB().QueryValue(key, name, nullptr, &type, nullptr, &length);
    // The extra zero byte keeps the vector from being empty, so data() is a usable pointer even
    // for a value of length 0.
    std::vector<BYTE> data(length + 1, 0);
    if (rc == 0) rc = RegDB().QueryValue(key, name, nullptr, &type, data.data(), &length);
    // Released before rc is looked at, so that the key is closed also when the query failed.
    Release(key);
    if (rc != 0) return CallFailed("get", path, rc);
    PrintValue(type, data, length);
    return 0;
}

int Set(HKEY root, const char* path, const char* name, const Args& args) {
    std::vector<BYTE> data;
    DWORD type = REG_SZ;
    // --hex replaces the TEXT operand, so the number of operands depends on it. That is why they
    // are checked here and not in RunReg, and path and name must not be used before the check has
    // passed.
    if (const char* hex = args.Value("--hex")) {
        if (int rc = ExpectOperands(args, 1, {"ROOT", "PATH", "NAME"}); rc != kExitOk) return rc;
        if (!ParseHex(hex, data)) return BadUsage("BYTES '%s' are not pairs of hex digits", hex);
        type = REG_BINARY;
    } else {
        if (int rc = ExpectOperands(args, 1, {"ROOT", "PATH", "NAME", "TEXT"}); rc != kExitOk)
            return rc;
        // The terminating NUL is stored as part of the text, as is usual for REG_SZ: "hello" makes
        // 6 bytes.
        data.assign(args[4], args[4] + std::strlen(args[4]) + 1);
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    // CreateKey opens the key when it exists and makes it when it does not, so a value can be set
    // without a separate create.
    LONG rc = RegDB().CreateKey(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition);
    // An empty --hex stores a value of no bytes, for which a null pointer and size 0 are passed.
    // SetValue is skipped when the key could not be had.
    if (rc == 0)
        rc = RegDB().SetValue(key, name, 0, type, data.empty() ? nullptr : data.data(),
                              static_cast<DWORD>(data.size()));
    const char* where = rc == 0 ? Release(key) : "";
    if (rc != 0) return CallFailed("set", path, rc);
    Say("set %s %s (%s)\n", path, name, where);
    Values()["where"] = where;
    return 0;
}

int Delete(HKEY root, const char* path) {
    LONG rc = RegDB().DeleteKey(root, path);
    if (rc != 0) return CallFailed("delete", path, rc);
    Say("deleted %s\n", path);
    return 0;
}

/// Prints every record of a store file, unscrambled, and the state of its header. Reads only:
/// a damaged file is reported, never repaired.
int Dump(const char* file, int key) {
    std::string bytes;
    if (int rc = platform::ReadWholeFile(file, bytes); rc != 0)
        return Fail("cannot read '%s': %s (%d)", file, ErrorWords(rc).c_str(), rc);
    CQMTRegDB store(file, 1, 0, key);
    // Parses the bytes already read into memory, with a CQMTRegDB object of its own, so the
    // library's RegDB() instance is not involved.
    CQMTRegDB::ImageStatus status = store.ParseImage(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    Say("%s: %llu bytes\n", file, static_cast<unsigned long long>(bytes.size()));
    Values()["file"] = JsonText(file);
    Values()["bytes"] = bytes.size();
    // The first two states end the dump at once, because without a valid header there is no record
    // count to announce. The damage states further down are reported after the records, so that
    // those read before the damage are still shown.
    if (status == CQMTRegDB::kImageShort)
        return Fail("'%s' is shorter than the 2400-byte header", file);
    if (status == CQMTRegDB::kImageNotOurs)
        return Fail("'%s': integrity words do not match: not a store file", file);
    // The header holds the count with kCountOffset added, so the offset is taken off again: a word
    // of kCountOffset + 3 announces 3 records. Both sides become signed first, so that a word
    // below the offset gives a negative number, shown as 0.
    long announced = static_cast<long>(store.Header()[storeformat::kCountWord]) -
                     static_cast<long>(storeformat::kCountOffset);
    Say("header intact, %ld records announced\n", announced < 0 ? 0 : announced);
    Values()["announced"] = announced < 0 ? 0 : announced;
    CTxt line;
    nlohmann::json records = nlohmann::json::array();
    // Runs over the records that were parsed, which can be fewer than the header announced. If 5
    // were announced and the fourth overruns the file, three are listed and the message below
    // names record 4.
    for (int i = 0; i < store.GetRecordCount(); ++i) {
        store.GetRecord(i)->Describe(line);
        Say("%d: %s\n", i + 1, line.Text());
        records.push_back(JsonText(line.Text()));
    }
    // Stored before the damage checks, so the JSON object has the readable records even when the
    // command fails.
    Values()["records"] = records;
    if (status == CQMTRegDB::kImageOverrun)
        return Fail("'%s' is damaged: record %d runs past the end of the file", file,
                    store.GetRecordCount() + 1);
    if (status == CQMTRegDB::kImageTrailing)
        return Fail("'%s' is damaged: bytes follow the last announced record (%d)", file,
                    store.GetRecordCount());
    return 0;
}

int RunDump(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {}, {"FILE"}); rc != kExitOk) return rc;
    // The library's own key is the starting value and is replaced when --key is given. Without the
    // option, the null test keeps ParseInt from being called.
    int key = RegDB().ScrambleKey();
    if (const char* text = args.Value("--key"); text != nullptr && !ParseInt(text, key))
        return BadUsage("K '%s' is not an integer", text);
    // Two operands mean "dump" and a FILE. With "dump" alone the library's store file is read.
    return Dump(args.Count() == 2 ? args[1] : RegDB().FilePath(), key);
}

int RunReg(const Args& args) {
    if (args.Count() < 1) return BadUsage("missing open, create, delete, get, set or dump");
    std::string op = args[0];
    // dump is handled before ROOT is looked for, as it takes none.
    if (op == "dump") return RunDump(args);
    // An unknown subcommand is refused before the operands are counted, so the message names the
    // real mistake and not a missing ROOT.
    if (op != "open" && op != "create" && op != "delete" && op != "get" && op != "set")
        return BadUsage("unknown subcommand '%s'", args[0]);
    if (args.Count() < 2) return BadUsage("missing ROOT");
    HKEY root = nullptr;
    if (!ParseRoot(args[1], root))
        return BadUsage("ROOT '%s' is none of HKLM, HKCU, HKCR, HKU, HKCC", args[1]);
    // set goes its own way before the common operand check, since --hex changes what it needs. The
    // empty strings stand in for operands not given and are not used, because Set checks the count
    // first and returns.
    if (op == "set")
        return Set(root, args.Count() > 2 ? args[2] : "", args.Count() > 3 ? args[3] : "", args);
    int rc = op == "get" ? ExpectOperands(args, 1, {"ROOT", "PATH"}, {"NAME"})
                         : ExpectOperands(args, 1, {"ROOT", "PATH"});
    if (rc != kExitOk) return rc;
    const char* path = args[2];
    if (op == "open") return Open(root, path);
    if (op == "create") return Create(root, path);
    if (op == "delete") return Delete(root, path);
    // Four operands mean that NAME was given. Otherwise null is passed, which is not the same as
    // an empty name.
    return Get(root, path, args.Count() == 4 ? args[3] : nullptr);
}

/// Runs this program again as `nsvc reg ARGS...`, so that the library is loaded anew and reads
/// the options just written. The arguments are quoted by the C runtime's rules and no shell is
/// involved, so paths with backslashes and texts with blanks arrive as they are on every
/// platform. \returns its exit code, or -1 when it cannot be started.
int RunAgain(std::initializer_list<const char*> args) {
    char self[4096];
    if (platform::ExecutablePath(self, sizeof self) <= 0) return -1;
    std::string command;
    formats::AppendQuotedArgument(command, self);
    // The JSON mode is handed down, so the inner runs print in the same form as the outer one.
    command.append(JsonOutput() ? " --json reg" : " reg");
    for (const char* arg : args) {
        command.push_back(' ');
        formats::AppendQuotedArgument(command, arg);
    }
    // The child shares this standard output. Lines still in the buffer would otherwise appear
    // after the child's own.
    std::fflush(stdout);
    platform::StartOptions options;
    options.willWait = true;
    platform::ProcessHandles child;
    if (platform::StartProcess(command.c_str(), platform::CommandForm::Program, options, child) !=
        0)
        return -1;
    int exitCode = -1;
    // A failed wait is turned into -1, so it cannot be mistaken for an exit code of 0, and the
    // handles are closed either way.
    if (platform::WaitForExit(child, &exitCode) != 0) exitCode = -1;
    platform::CloseProcess(child);
    return exitCode;
}

// Marks a place in the log for ShowLogSince to start from. Without a log file, or with one whose
// size cannot be had, the mark is 0, the start of the file.
size_t LogSize() {
    char name[1024];
    int64_t size = LogFileName(name, sizeof name) > 0 ? platform::FileStatusSize(name) : -1;
    return size > 0 ? static_cast<size_t>(size) : 0;
}

void ShowLogSince(size_t from) {
    char name[1024];
    std::string log;
    if (LogFileName(name, sizeof name) == 0 || platform::ReadWholeFile(name, log) != 0) return;
    // Goes through the log line by line from the given byte offset. An offset at or beyond the end
    // of the log prints nothing.
    for (size_t start = from, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        std::string line = log.substr(start, (end == std::string::npos ? log.size() : end) - start);
        // Lines of other tags are passed over. compare accepts lines shorter than four characters,
        // which simply do not match.
        if (line.compare(0, 4, "RDB ") == 0) Say("   log: %s\n", line.c_str());
        // Needed for a last line without a line feed: end is then npos, and end + 1 would wrap
        // round to 0 and start again at the top of the log.
        if (end == std::string::npos) break;
    }
}

int TourRegistryStore() {
    // The options are read when the library is loaded: write them, then work in new processes.
    HKEY options = nullptr;
    DWORD disposition = 0;
    // Uses the platform call and not the facade, because the facade may itself lead to the store
    // that these options switch on. KEY_WOW64_32KEY selects the 32-bit view of the registry on
    // 64-bit Windows.
    if (platform::RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", 0, nullptr, 0,
                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &options,
                               &disposition) != 0)
        return 1;
    // RDBUse gets "1" and RDBV gets "2". The length 2 counts the digit and its NUL.
    for (const char* name : {"RDBUse", "RDBV"})
        platform::RegSetValue(
            options, name, 0, REG_SZ,
            reinterpret_cast<const BYTE*>(std::strcmp(name, "RDBUse") == 0 ? "1" : "2"), 2);
    platform::RegCloseKey(options);
    Say("   options: RDBUse=1, RDBV=2; store file %s\n", RegDB().FilePath());
    LOGTRACE("INIT", 1, "%s", "tour: registry store");
    // Taken after the tour's own line and before the first inner run, so that ShowLogSince begins
    // with what the runs add.
    size_t from = LogSize();
    const char* key = "Software\\Tour\\Store";
    // Clears away the key an earlier tour may have left. The steps after it use |=, so they all
    // run even when one has failed, and a single failure makes the whole step fail.
    int failed = RunAgain({"delete", "HKLM", key}) != 0;
    failed |= RunAgain({"create", "HKLM", key}) != 0;
    failed |= RunAgain({"set", "HKLM", key, "Greeting", "hello, store"}) != 0;
    failed |= RunAgain({"get", "HKLM", key}) != 0;
    ShowLogSince(from);
    // Reads the store file in yet another process, so what it prints comes from the file on disk
    // and not from the memory of the runs that wrote it.
    failed |= RunAgain({"dump"}) != 0;
    return failed;
}

} // namespace

NSVC_COMMAND(kReg);
NSVC_TOUR_STEP(60, "registry store", TourRegistryStore);

} // namespace nsvc::tool
