// The registry store against SQLite (rollback journal, and WAL) and LMDB, each set up as its
// competent users set it up, at 1k, 8k, 64k and 256k records and with an adversarial path
// layout: a cold open and its first value, a cold load of every record, the reload after another
// process changed one value, and changing one value with and without disk flushes; each beside
// floors doing the file work ours must do. Every case checks first that all sides agree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "platform/atomicwrite.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "ratio_report.h"
#include "regstore/storeimage.h"
#include <nativesvc/regdb.h>

namespace {

namespace fs = std::filesystem;
using nsvc::bench::CallTimes;

constexpr uint64_t kRoot = 0xFFFFFFFF80000002ull; // HKEY_LOCAL_MACHINE's handle value
constexpr char kName[] = "v";

/// How the key paths are laid out: spread over groups and numbered at their end, or numbered
/// in the middle with one common tail, as a program's per-item settings are.
enum class Layout { kSpread, kCommonTail };

std::string KeyPath(Layout layout, int i) {
    if (layout == Layout::kSpread)
        return "Software\\Bench\\Group" + std::to_string(i % 50) + "\\Key" + std::to_string(i);
    char number[16];
    std::snprintf(number, sizeof number, "U%06d", i);
    return std::string("Software\\Bench\\") + number + "\\Settings\\Display";
}

std::string ValueText(int i) {
    return "value number " + std::to_string(i) + " of the benchmark";
}

/// The middle key's value after \p n changes: changes alternate between the value with its
/// last letter changed and the value as written (the length kept, as a counter's).
std::string ValueAfter(int i, int n) {
    std::string value = ValueText(i);
    if (n % 2 == 1) value.back() = 'x';
    return value;
}

/// An order-free account of a set of records: their count and the sum of each one's hash.
struct Digest {
    uint64_t count = 0, sum = 0;
    void Add(const char* path, size_t pathSize, const char* value, size_t valueSize) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const char* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
        };
        mix(path, pathSize);
        mix("|", 1);
        mix(value, valueSize);
        ++count;
        sum += h;
    }
    bool operator==(const Digest& o) const { return count == o.count && sum == o.sum; }
};

std::ostream& operator<<(std::ostream& out, const Digest& d) {
    return out << d.count << " records, sum " << std::hex << d.sum << std::dec;
}

/// Stops the program before anything is timed when two sides disagree.
template <class T>
void Agree(const std::string& group, const char* who, const T& ours, const T& theirs) {
    nsvc::bench::Agree(group, who, ours, theirs);
}

// ---- the fixtures: the same records in our store, two SQLite databases and an LMDB folder

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error != nullptr ? error : "?");
        std::exit(3);
    }
}

void Check(int rc, const char* what) {
    if (rc == 0) return;
    std::fprintf(stderr, "lmdb: %s: %s\n", what, mdb_strerror(rc));
    std::exit(3);
}

constexpr size_t kLmdbMapSize = size_t{4} << 30; // sparse: room for every version a run writes

std::string LmdbKey(const std::string& path) {
    return path + '\0' + kName;
}

struct Fixture {
    Fixture(int count, Layout layout) : records(count), layout(layout) {
        folder = (fs::temp_directory_path() /
                  ("nsvc-regstore-bench-" + std::to_string(nsvc::platform::CurrentProcessId()) +
                   "-" + std::to_string(count) + (layout == Layout::kSpread ? "" : "-tail")))
                     .string(); // a folder of this run: other runs may be going on
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder + "/lmdb");
        store = folder + "/RDB.dat";
        rollback = folder + "/kv.sqlite";
        wal = folder + "/kv-wal.sqlite";
        lmdb = folder + "/lmdb";
        middle = KeyPath(layout, count / 2);
        for (int i = 0; i < count; ++i) {
            std::string path = KeyPath(layout, i), value = ValueText(i);
            all.Add(path.data(), path.size(), value.data(), value.size());
        }
        WriteStore();
        WriteSqlite(rollback, "DELETE");
        WriteSqlite(wal, "WAL");
        WriteLmdb();
    }
    ~Fixture() {
        std::error_code ignored; // a clean-up at exit: never throws
        fs::remove_all(folder, ignored);
    }

    /// The store file written directly: a fresh header, then each record's bytes.
    void WriteStore() const {
        uint32_t header[storeformat::kHeaderWords];
        CQMTRegDB::MakeFreshHeader(header);
        header[storeformat::kCountWord] =
            storeformat::kCountOffset + static_cast<uint32_t>(records);
        std::string file(sizeof header, '\0');
        PutHeaderBytes(header, file.data());
        for (int i = 0; i < records; ++i) {
            CQMTRegDBVal record(kRoot, KeyPath(layout, i).c_str());
            record.SetText(ValueText(i).c_str());
            record.m_valueName = kName;
            record.m_stamp.SetNow();
            StoreRecordBytes::Append(record, file, storeformat::kDefaultScrambleKey);
        }
        nsvc::platform::WriteFileAtomically(store.c_str(), file.data(), file.size());
    }

    void WriteSqlite(const std::string& file, const char* mode) const {
        sqlite3* s = nullptr;
        sqlite3_open(file.c_str(), &s);
        Exec(s, (std::string("PRAGMA journal_mode=") + mode).c_str());
        // Our lookups ignore case, so the key columns do too.
        Exec(s,
             "CREATE TABLE kv(path TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, data TEXT,"
             " PRIMARY KEY(path, name)) WITHOUT ROWID; BEGIN;");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(s, "INSERT INTO kv VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
        for (int i = 0; i < records; ++i) {
            std::string path = KeyPath(layout, i), value = ValueText(i);
            sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) Exec(s, "SELECT raise_the_error()");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec(s, "COMMIT");
        sqlite3_close(s);
    }

    void WriteLmdb() const {
        MDB_env* env = nullptr;
        Check(mdb_env_create(&env), "create");
        mdb_env_set_mapsize(env, kLmdbMapSize);
        Check(mdb_env_open(env, lmdb.c_str(), MDB_NOSYNC, 0644), "open");
        MDB_txn* txn = nullptr;
        MDB_dbi dbi = 0;
        Check(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
        Check(mdb_dbi_open(txn, nullptr, 0, &dbi), "dbi");
        for (int i = 0; i < records; ++i) {
            std::string key = LmdbKey(KeyPath(layout, i)), value = ValueText(i);
            MDB_val k{key.size(), key.data()}, v{value.size(), value.data()};
            Check(mdb_put(txn, dbi, &k, &v, 0), "put");
        }
        Check(mdb_txn_commit(txn), "commit");
        mdb_env_sync(env, 1);
        mdb_env_close(env);
    }

    int records;
    Layout layout;
    std::string folder, store, rollback, wal, lmdb, middle;
    Digest all; ///< every record as written
};

Fixture& FixtureFor(int count, Layout layout) {
    static std::map<std::pair<int, Layout>, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[{count, layout}];
    if (!f) f = std::make_unique<Fixture>(count, layout); // made when a case first needs it
    return *f;
}

// ---- each side's reader and writer, held open as its users hold it

/// Our store object, held open as a program holds it.
struct Ours {
    explicit Ours(const Fixture& f) : db(f.store.c_str(), 1, 0), path(f.middle) {}
    std::string Read() {
        HKEY key = nullptr;
        BYTE data[256] = {};
        DWORD type = 0, length = sizeof data;
        if (db.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0 ||
            db.QueryValue(key, kName, nullptr, &type, data, &length) != 0)
            return "(none)";
        return reinterpret_cast<const char*>(data);
    }
    bool Write(const std::string& value) {
        HKEY key = nullptr;
        return db.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) == 0 &&
               db.SetValue(key, kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)) == 0;
    }
    Digest All() {
        db.Load();
        Digest d;
        for (int i = 0; i < db.GetRecordCount(); ++i) {
            const CQMTRegDBVal* r = db.GetRecord(i);
            d.Add(r->m_keyPath.Text(), static_cast<size_t>(r->m_keyPath.Length()),
                  r->m_textData.Text(), static_cast<size_t>(r->m_textData.Length()));
        }
        return d;
    }
    CQMTRegDB db;
    std::string path;
};

/// One SQLite connection with its statements prepared once.
struct Sqlite {
    /// \p writes: the UPDATE prepared too and the flushes set (\p durable), else only the
    /// SELECT, as a reader opens.
    Sqlite(const std::string& file, const std::string& path, bool durable, bool writes = true) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_prepare_v2(db, "SELECT data FROM kv WHERE path=?1 AND name=?2", -1, &select,
                           nullptr);
        if (writes) {
            // FULL is what a careful user of either journal sets for a durable change; OFF
            // removes every flush, as the store's switch removes its own.
            Exec(db, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
            sqlite3_prepare_v2(db, "UPDATE kv SET data=?3 WHERE path=?1 AND name=?2", -1, &update,
                               nullptr);
        }
        for (sqlite3_stmt* s : {select, update}) {
            if (s == nullptr) continue;
            sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, kName, -1, SQLITE_STATIC);
        }
    }
    ~Sqlite() {
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }
    std::string Read() {
        std::string value = sqlite3_step(select) == SQLITE_ROW
                                ? reinterpret_cast<const char*>(sqlite3_column_text(select, 0))
                                : "(none)";
        sqlite3_reset(select);
        return value;
    }
    bool Write(const std::string& value) {
        sqlite3_bind_text(update, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        bool done = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
        return done;
    }
    Digest All() {
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "SELECT path, data FROM kv", -1, &all, nullptr);
        Digest d;
        while (sqlite3_step(all) == SQLITE_ROW)
            d.Add(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                  static_cast<size_t>(sqlite3_column_bytes(all, 0)),
                  reinterpret_cast<const char*>(sqlite3_column_text(all, 1)),
                  static_cast<size_t>(sqlite3_column_bytes(all, 1)));
        sqlite3_finalize(all);
        return d;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt *select = nullptr, *update = nullptr;
};

/// One LMDB environment; reads through one read transaction, reset after each read and renewed
/// before the next.
struct Lmdb {
    Lmdb(const std::string& folder, const std::string& path, bool durable) : key(LmdbKey(path)) {
        Check(mdb_env_create(&env), "create");
        mdb_env_set_mapsize(env, kLmdbMapSize);
        Check(mdb_env_open(env, folder.c_str(), durable ? 0 : MDB_NOSYNC, 0644), "open");
        MDB_txn* txn = nullptr;
        Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), "begin");
        Check(mdb_dbi_open(txn, nullptr, 0, &dbi), "dbi");
        mdb_txn_commit(txn);
        Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &reader), "reader");
        mdb_txn_reset(reader);
    }
    ~Lmdb() {
        mdb_txn_abort(reader);
        mdb_env_close(env);
    }
    std::string Read() {
        MDB_val k{key.size(), key.data()}, v{};
        std::string value = "(none)";
        if (mdb_txn_renew(reader) == 0 && mdb_get(reader, dbi, &k, &v) == 0)
            value.assign(static_cast<const char*>(v.mv_data), v.mv_size);
        mdb_txn_reset(reader);
        return value;
    }
    bool Write(const std::string& value) {
        MDB_txn* txn = nullptr;
        if (mdb_txn_begin(env, nullptr, 0, &txn) != 0) return false;
        MDB_val k{key.size(), key.data()}, v{value.size(), const_cast<char*>(value.data())};
        if (mdb_put(txn, dbi, &k, &v, 0) != 0) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == 0;
    }
    Digest All() {
        Digest d;
        MDB_cursor* cursor = nullptr;
        MDB_val k{}, v{};
        mdb_txn_renew(reader);
        mdb_cursor_open(reader, dbi, &cursor);
        while (mdb_cursor_get(cursor, &k, &v, MDB_NEXT) == 0)
            d.Add(static_cast<const char*>(k.mv_data),
                  strnlen(static_cast<const char*>(k.mv_data), k.mv_size),
                  static_cast<const char*>(v.mv_data), v.mv_size);
        mdb_cursor_close(cursor);
        mdb_txn_reset(reader);
        return d;
    }
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    MDB_txn* reader = nullptr;
    std::string key;
};

/// The sides of a case. Floors are named "floor..." and are not anchors.
enum class Side { kOurs, kRollback, kWal, kLmdb };

const char* NameOf(Side side) {
    switch (side) {
        case Side::kOurs:
            return "ours";
        case Side::kRollback:
            return "sqlite";
        case Side::kWal:
            return "sqlitewal";
        case Side::kLmdb:
            return "lmdb";
    }
    return "?";
}

/// Calls \p use with the side's held reader/writer, made for \p f.
template <class Use>
void WithSide(Side side, const Fixture& f, bool durable, Use use) {
    switch (side) {
        case Side::kOurs: {
            Ours ours(f);
            use(ours);
            return;
        }
        case Side::kRollback:
        case Side::kWal: {
            Sqlite sqlite(side == Side::kWal ? f.wal : f.rollback, f.middle, durable);
            use(sqlite);
            return;
        }
        case Side::kLmdb: {
            Lmdb lmdb(f.lmdb, f.middle, durable);
            use(lmdb);
            return;
        }
    }
}

// ---- another process that changes the middle value when told

/// A forked process holding its own writer of one side; each Change makes it change the middle
/// value once (its save as that side saves, flushes removed: only the reader is timed).
class OutsideWriter {
  public:
    OutsideWriter(Side side, const Fixture& f) : m_value(f.records / 2) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) std::exit(3);
        m_pid = fork();
        if (m_pid == 0) {
            close(toChild[1]);
            close(toParent[0]);
            nsvc::platform::Sys().sync = [](nsvc::platform::FileHandle) { return 0; };
            WithSide(side, f, false, [&](auto& writer) {
                int n = 0;
                char ok = 1;
                while (read(toChild[0], &n, sizeof n) == sizeof n) {
                    ok = writer.Write(ValueAfter(m_value, n)) ? 1 : 0;
                    if (write(toParent[1], &ok, 1) != 1) break;
                }
            });
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        m_command = toChild[1];
        m_answer = toParent[0];
    }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;
    ~OutsideWriter() {
        close(m_command);
        close(m_answer);
        waitpid(m_pid, nullptr, 0);
    }
    /// The change number \p n (odd: changed, even: back as written); false when it failed.
    bool Change(int n) {
        char ok = 0;
        return write(m_command, &n, sizeof n) == sizeof n && read(m_answer, &ok, 1) == 1 && ok == 1;
    }

  private:
    int m_value;
    pid_t m_pid = -1;
    int m_command = -1, m_answer = -1;
};

// ---- the cases

/// Iterations of the cases whose untimed part (another process's change) costs more than the
/// timed one, when the command line sets no time of its own: a bound on the run's length.
int ReloadIterations(int count) {
    return count <= 8000 ? 200 : count <= 64000 ? 40 : 12;
}

std::string GroupName(const char* kase, int count, Layout layout) {
    std::string n = count >= 1000 ? std::to_string(count / 1000) + "k" : std::to_string(count);
    return std::string(kase) + "_" + n + (layout == Layout::kCommonTail ? "_tail" : "");
}

/// Calls \p use with a maker of the side's object for a cold case: a new store object, a new
/// connection that prepares only its SELECT, a new environment.
template <class Use>
void WithColdMaker(Side side, const Fixture& f, Use use) {
    switch (side) {
        case Side::kOurs:
            use([&] { return std::make_unique<Ours>(f); });
            return;
        case Side::kRollback:
        case Side::kWal:
            use([&] {
                return std::make_unique<Sqlite>(side == Side::kWal ? f.wal : f.rollback, f.middle,
                                                false, false);
            });
            return;
        case Side::kLmdb:
            use([&] { return std::make_unique<Lmdb>(f.lmdb, f.middle, false); });
            return;
    }
}

/// A cold case: the side's object made and \p read of it timed, its tear-down untimed; the
/// result checked against \p expected before timing and after every call.
template <class Result, class Read>
void ColdCase(benchmark::State& state, Side side, const Fixture& f, const std::string& group,
              const Result& expected, Read read) {
    CallTimes times(state, group + "/" + NameOf(side));
    WithColdMaker(side, f, [&](auto make) {
        Agree(group, NameOf(side), expected, read(*make())); // before anything is timed
        for (auto _ : state) {
            decltype(make()) object;
            Result got;
            times.Time([&] { object = make(), got = read(*object); });
            Agree(group, NameOf(side), expected, got);
        }
    });
    times.Report();
}

/// A cold open and its first value: the middle key's value read.
void ColdOpen(benchmark::State& state, Side side, int count, Layout layout) {
    ColdCase(state, side, FixtureFor(count, layout), GroupName("ColdOpen", count, layout),
             ValueText(count / 2), [](auto& side) { return side.Read(); });
}

/// A cold load of every record: every record's path and value read.
void ColdLoad(benchmark::State& state, Side side, int count, Layout layout) {
    const Fixture& f = FixtureFor(count, layout);
    ColdCase(state, side, f, GroupName("ColdLoad", count, layout), f.all,
             [](auto& side) { return side.All(); });
}

/// The reload after another process changed the middle value: the held reader reads it again.
/// Every reading is checked against the value that process wrote.
void Reload(benchmark::State& state, Side side, int count, Layout layout) {
    Fixture& f = FixtureFor(count, layout);
    const std::string group = GroupName("Reload", count, layout);
    CallTimes times(state, group + "/" + NameOf(side));
    OutsideWriter writer(side, f); // forked before this process opens anything of the side's
    WithSide(side, f, false, [&](auto& reader) {
        Agree(group, NameOf(side), ValueText(count / 2), reader.Read());
        int n = 0;
        for (auto _ : state) {
            if (!writer.Change(++n)) {
                state.SkipWithError("the other process's change failed");
                break;
            }
            std::string got = times.Time([&] { return reader.Read(); });
            Agree(group, NameOf(side), ValueAfter(count / 2, n), got);
        }
        if (n % 2 == 1) writer.Change(n + 1); // the value back as written
    });
    times.Report();
}

/// Reads a whole file into \p bytes (one read call into room sized from the file).
bool ReadFile(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    bool whole = read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return whole;
}

/// The floors of a cold open or load: the file read whole into fresh room.
void ColdFloor(benchmark::State& state, const char* kase, int count, Layout layout) {
    Fixture& f = FixtureFor(count, layout);
    CallTimes times(state, GroupName(kase, count, layout) + "/floor");
    for (auto _ : state) {
        std::string bytes;
        if (!times.Time([&] { return ReadFile(f.store, bytes); }))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    times.Report();
}

/// A file mapped whole, read-only; the mapping kept until the next one replaces it.
struct Mapping {
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(Mapping&& o) noexcept {
        std::swap(data, o.data);
        std::swap(size, o.size);
        return *this;
    }
    ~Mapping() {
        if (data != nullptr) munmap(data, size);
    }
    bool Map(const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        bool sized = fstat(fd, &st) == 0 && st.st_size > 0;
        size = sized ? static_cast<size_t>(st.st_size) : 0;
        void* at = sized ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        close(fd);
        data = at == MAP_FAILED ? nullptr : at;
        return data != nullptr;
    }
    void* data = nullptr;
    size_t size = 0;
};

/// The floors of a reload after another process's change: the just-replaced file read whole
/// ("floor_read"), or mapped and compared with the mapping of the file before ("floor"), which
/// finds what changed without a copy.
void ReloadFloor(benchmark::State& state, bool mapped, int count, Layout layout) {
    Fixture& f = FixtureFor(count, layout);
    const std::string group = GroupName("Reload", count, layout);
    CallTimes times(state, group + (mapped ? "/floor" : "/floor_read"));
    OutsideWriter writer(Side::kOurs, f);
    Mapping before;
    before.Map(f.store);
    std::string bytes;
    int n = 0;
    for (auto _ : state) {
        if (!writer.Change(++n)) {
            state.SkipWithError("the other process's change failed");
            break;
        }
        Mapping now;
        bool differs = times.Time([&] {
            if (!mapped) return ReadFile(f.store, bytes);
            if (!now.Map(f.store)) return false;
            return now.size != before.size || std::memcmp(now.data, before.data, now.size) != 0;
        });
        // Unmapping the file before frees the replaced file's cached pages: a cost that a
        // reader can leave to later, so the floor leaves it out.
        before = std::move(now);
        if (!differs) {
            state.SkipWithError("the floor did not see the change");
            break;
        }
    }
    if (n % 2 == 1) writer.Change(n + 1);
    times.Report();
}

/// Changing the middle value and saving it, durably or with every flush removed.
void Set(benchmark::State& state, Side side, int count, Layout layout, bool durable) {
    Fixture& f = FixtureFor(count, layout);
    const std::string group = GroupName(durable ? "SetDurable" : "Set", count, layout);
    CallTimes times(state, group + "/" + NameOf(side));
    if (side == Side::kOurs &&
        !durable) // the store's switch: neither the file's nor the folder's flush
        nsvc::platform::Sys().sync = [](nsvc::platform::FileHandle) { return 0; };
    std::string value;
    WithSide(side, f, durable, [&](auto& writer) {
        Agree(group, NameOf(side), ValueText(count / 2), writer.Read());
        int n = 0;
        for (auto _ : state) {
            value = "changed " + std::to_string(n++);
            if (!times.Time([&] { return writer.Write(value); })) {
                state.SkipWithError("the change failed");
                break;
            }
        }
    });
    nsvc::platform::Sys() = nsvc::platform::RealSystemCalls();
    // What was saved is what a reader of its own reads; then the value goes back as written.
    WithSide(side, f, false, [&](auto& reader) {
        if (!value.empty()) Agree(group, NameOf(side), value, reader.Read());
        reader.Write(ValueText(count / 2));
    });
    times.Report();
}

/// Writes \p bytes to a new file and puts it in \p target's place; flushed file and folder
/// when \p durable. The file work of a save and nothing else.
bool WriteAndRename(const std::string& bytes, const std::string& temp, const std::string& target,
                    const std::string& folder, bool durable) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ok && (!durable || fsync(fd) == 0);
    ok = close(fd) == 0 && ok && rename(temp.c_str(), target.c_str()) == 0;
    if (ok && durable) {
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = dir >= 0 && fsync(dir) == 0;
        if (dir >= 0) close(dir);
    }
    return ok;
}

void SetFloor(benchmark::State& state, int count, Layout layout, bool durable) {
    Fixture& f = FixtureFor(count, layout);
    CallTimes times(state, GroupName(durable ? "SetDurable" : "Set", count, layout) + "/floor");
    std::string bytes;
    ReadFile(f.store, bytes);
    const std::string temp = f.store + ".floor", target = f.store + ".floor-target";
    for (auto _ : state)
        if (!times.Time([&] { return WriteAndRename(bytes, temp, target, f.folder, durable); }))
            state.SkipWithError("write and rename failed");
    times.Report();
}

// ---- registration

struct Scale {
    int count;
    Layout layout;
};
constexpr Scale kScales[] = {{1000, Layout::kSpread},     {8000, Layout::kSpread},
                             {64000, Layout::kSpread},    {256000, Layout::kSpread},
                             {8000, Layout::kCommonTail}, {64000, Layout::kCommonTail}};
constexpr Side kSides[] = {Side::kOurs, Side::kRollback, Side::kWal, Side::kLmdb};

void RegisterAll(bool ownTimes) {
    auto add = [ownTimes](const std::string& name, int reloadIterations, auto fn) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), fn)
                      ->Unit(benchmark::kMicrosecond)
                      ->UseManualTime();
        if (!ownTimes) return;
        if (reloadIterations > 0)
            b->Iterations(reloadIterations);
        else
            b->MinTime(0.2);
    };
    for (Scale s : kScales) {
        const int count = s.count;
        const Layout layout = s.layout;
        const int reloads = ReloadIterations(count);
        for (Side side : kSides) {
            const std::string who = std::string("/") + NameOf(side);
            add(GroupName("ColdOpen", count, layout) + who, 0,
                [=](benchmark::State& st) { ColdOpen(st, side, count, layout); });
            add(GroupName("ColdLoad", count, layout) + who, 0,
                [=](benchmark::State& st) { ColdLoad(st, side, count, layout); });
            add(GroupName("Reload", count, layout) + who, reloads,
                [=](benchmark::State& st) { Reload(st, side, count, layout); });
            for (bool durable : {false, true})
                add(GroupName(durable ? "SetDurable" : "Set", count, layout) + who, 0,
                    [=](benchmark::State& st) { Set(st, side, count, layout, durable); });
        }
        for (const char* kase : {"ColdOpen", "ColdLoad"})
            add(GroupName(kase, count, layout) + "/floor", 0,
                [=](benchmark::State& st) { ColdFloor(st, kase, count, layout); });
        for (bool mapped : {true, false})
            add(GroupName("Reload", count, layout) + (mapped ? "/floor" : "/floor_read"), reloads,
                [=](benchmark::State& st) { ReloadFloor(st, mapped, count, layout); });
        for (bool durable : {false, true})
            add(GroupName(durable ? "SetDurable" : "Set", count, layout) + "/floor", 0,
                [=](benchmark::State& st) { SetFloor(st, count, layout, durable); });
    }
}

/// true when the command line sets how long each case runs (the test command's short pass):
/// the cases' own iteration counts and times then give way to it.
bool TimesGiven(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll(!TimesGiven(argc, argv));
    benchmark::AddCustomContext(
        "setup",
        "Ours: one store object held open (the cold cases make a new one). SQLite 3: a table "
        "WITHOUT ROWID with PRIMARY KEY(path, name), both COLLATE NOCASE as our lookups are; one "
        "connection held, SELECT and UPDATE prepared once with their keys bound; rollback "
        "(journal_mode=DELETE) and WAL files. LMDB: one environment held, one read transaction "
        "reset after each read and renewed before the next, key path NUL name. Flushes on: "
        "ours as it ships, SQLite synchronous=FULL, LMDB's default; off: the store's sync "
        "switch, synchronous=OFF, MDB_NOSYNC. Changes for a reload come from a forked process "
        "holding its own writer. Floors: the file read whole (cold); the just-replaced file "
        "read whole (floor_read) or mapped and compared with the mapping before (floor); the "
        "same bytes written to a new file and renamed, flushed with the folder when durable.");
    return nsvc::bench::RunWithRatios(argc, argv);
}
