// The registry store against SQLite (rollback journal, and WAL with a connection held open)
// and LMDB at 1,000, 8,000 and 64,000 records: opening a key and reading its value after
// another process changed one value, a cold parse of the whole file, changing one value
// without a disk flush and with one, each beside its file-operation floor. Every case checks
// first that ours and each anchor read the same value.
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/atomicwrite.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "ratio_report.h"
#include <nativesvc/regdb.h>
#include "platform/process.h"
#include "regstore/storeimage.h"

namespace {

namespace fs = std::filesystem;

std::string KeyPath(int i) {
    return "Software\\Bench\\Group" + std::to_string(i % 50) + "\\Key" + std::to_string(i);
}

std::string ValueText(int i) {
    return "value number " + std::to_string(i) + " of the benchmark";
}

/// The value of key \p i after the change another process makes (the same length).
std::string ChangedValue(int i) {
    std::string value = ValueText(i);
    value.back() = 'x';
    return value;
}

/// A folder per record count holding our store, an SQLite database and an LMDB environment
/// with the same keys and values.
struct Fixture {
    explicit Fixture(int count) : records(count) {
        folder = (fs::temp_directory_path() /
                  ("nsvc-regstore-bench-" + std::to_string(nsvc::platform::CurrentProcessId()) +
                   "-" + std::to_string(count)))
                     .string(); // a folder of this run: other runs may be going on
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder + "/lmdb");
        store = folder + "/RDB.dat";
        database = folder + "/kv.sqlite";
        walDatabase = folder + "/kv-wal.sqlite";
        WriteStore();
        WriteSqlite(database, "DELETE");
        WriteSqlite(walDatabase, "WAL");
        // A WAL database is read as its users read it: with a connection held open, so that an
        // open does not rebuild the WAL index.
        sqlite3_open(walDatabase.c_str(), &walHolder);
        sqlite3_busy_timeout(walHolder, 2000);
        WriteLmdb();
    }
    ~Fixture() {
        sqlite3_close(walHolder);
        std::error_code ignored; // a clean-up at exit: never throws
        fs::remove_all(folder, ignored);
    }

    /// The store file written directly: a fresh header, then each record's bytes; beside it the
    /// same file with the middle key's value changed (its last letter), as another process's
    /// save of that change writes it.
    void WriteStore() {
        uint32_t header[storeformat::kHeaderWords];
        CQMTRegDB::MakeFreshHeader(header);
        header[storeformat::kCountWord] =
            storeformat::kCountOffset + static_cast<uint32_t>(records);
        std::string file;
        for (uint32_t word : header)
            for (int b = 0; b < 4; ++b) file.push_back(static_cast<char>(word >> (8 * b)));
        std::string changed = file;
        for (int i = 0; i < records; ++i) {
            CQMTRegDBVal record(0xFFFFFFFF80000002ull, KeyPath(i).c_str());
            record.SetText(ValueText(i).c_str());
            record.m_valueName = "v";
            record.m_stamp.SetNow();
            StoreRecordBytes::Append(record, file, storeformat::kDefaultScrambleKey);
            if (i == records / 2) record.SetText(ChangedValue(i).c_str());
            StoreRecordBytes::Append(record, changed, storeformat::kDefaultScrambleKey);
        }
        images[0] = file;
        images[1] = changed;
        nsvc::platform::WriteFileAtomically(store.c_str(), file.data(), file.size());
    }

    void WriteSqlite(const std::string& file, const char* mode) const {
        sqlite3* s = nullptr;
        sqlite3_open(file.c_str(), &s);
        sqlite3_busy_timeout(s, 2000);
        sqlite3_exec(s, (std::string("PRAGMA journal_mode=") + mode).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_exec(s,
                     "CREATE TABLE kv(root INTEGER, path TEXT COLLATE NOCASE,"
                     " name TEXT, data BLOB, PRIMARY KEY(root, path)); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(s, "INSERT INTO kv VALUES(?1, ?2, 'v', ?3)", -1, &insert, nullptr);
        for (int i = 0; i < records; ++i) {
            std::string path = KeyPath(i), value = ValueText(i);
            sqlite3_bind_int64(insert, 1, 0x80000002);
            sqlite3_bind_text(insert, 2, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(s, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(s);
    }

    void WriteLmdb() const {
        if (records > 8000) return; // LMDB anchors only the change at the smaller scales
        MDB_env* env = nullptr;
        mdb_env_create(&env);
        mdb_env_set_mapsize(env, 64u << 20);
        mdb_env_open(env, (folder + "/lmdb").c_str(), 0, 0644);
        MDB_txn* txn = nullptr;
        MDB_dbi dbi = 0;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        for (int i = 0; i < records; ++i) {
            std::string path = KeyPath(i), value = ValueText(i);
            MDB_val k{path.size(), path.data()}, v{value.size() + 1, value.data()};
            mdb_put(txn, dbi, &k, &v, 0);
        }
        mdb_txn_commit(txn);
        mdb_env_close(env);
    }

    int records;
    std::string folder, store, database, walDatabase;
    std::string images[2]; ///< the store file as written, and with the middle value changed
    sqlite3* walHolder = nullptr;
};

Fixture& FixtureFor(int count) {
    static Fixture small(1000), large(8000), huge(64000);
    return count == 1000 ? small : count == 8000 ? large : huge;
}

/// The value ours reads for \p path from the store file (a store object of its own).
std::string OursRead(const std::string& file, const std::string& path) {
    CQMTRegDB db(file.c_str(), 1, 0);
    HKEY key = nullptr;
    BYTE data[256] = {};
    DWORD type = 0, length = sizeof data;
    if (db.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0 ||
        db.QueryValue(key, "v", nullptr, &type, data, &length) != 0)
        return "(none)";
    return reinterpret_cast<const char*>(data);
}

/// The value SQLite reads for \p path, through one open and select.
std::string SqliteRead(const std::string& database, const std::string& path) {
    sqlite3* s = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_open_v2(database.c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(s, 2000);
    if (sqlite3_prepare_v2(s, "SELECT data FROM kv WHERE root=?1 AND path=?2", -1, &select,
                           nullptr) != SQLITE_OK) {
        sqlite3_close(s);
        return "(no database)";
    }
    sqlite3_bind_int64(select, 1, 0x80000002);
    sqlite3_bind_text(select, 2, path.c_str(), -1, SQLITE_STATIC);
    const unsigned char* text =
        sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_text(select, 0) : nullptr;
    std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "(none)";
    sqlite3_finalize(select);
    sqlite3_close(s);
    return value;
}

/// Stops the run loudly when ours and an anchor disagree.
bool Agree(benchmark::State& state, const std::string& ours, const std::string& anchor) {
    if (ours == anchor) return true;
    state.SkipWithError(("ours read '" + ours + "', the anchor '" + anchor + "'").c_str());
    return false;
}

/// The key every benchmark reads or changes: one in the middle of the list.
std::string MiddleKey(int count) {
    return KeyPath(count / 2);
}

// --- open a key and read its value ---

/// How an open finds the file: as this process left it, changed in one value by another
/// process, or as if never read (a cold parse of every record).
enum class Reading { kUnchanged, kChangedOne, kCold };

/// Another process's change of the middle key's value (its length kept, as a counter's).
/// The bytes its save writes are put in place (for n = 0 the fixture's own file); n > 0
/// alternates between the changed value and the original one, each a change of one value.
void ChangeFromOutside(const Fixture& f, int n) {
    const std::string& bytes = f.images[n % 2];
    nsvc::platform::WriteFileAtomically(f.store.c_str(), bytes.data(), bytes.size());
}

void ChangeSqliteFromOutside(const std::string& database, const Fixture& f, int n) {
    sqlite3* s = nullptr;
    sqlite3_open(database.c_str(), &s);
    sqlite3_busy_timeout(s, 2000);
    std::string path = MiddleKey(f.records);
    std::string value = n % 2 == 1 ? ChangedValue(f.records / 2) : ValueText(f.records / 2);
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(s, "UPDATE kv SET data=?1 WHERE root=?2 AND path=?3", -1, &update,
                           nullptr) != SQLITE_OK) {
        sqlite3_close(s);
        return;
    }
    sqlite3_bind_text(update, 1, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, 0x80000002);
    sqlite3_bind_text(update, 3, path.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(update);
    sqlite3_finalize(update);
    sqlite3_close(s);
}

/// Every copy of the middle key's value back to the fixture's (0: unchanged).
void Restore(const Fixture& f) {
    ChangeFromOutside(f, 0);
    ChangeSqliteFromOutside(f.database, f, 0);
    ChangeSqliteFromOutside(f.walDatabase, f, 0);
}

/// Our OpenKey and QueryValue on a store object that stays open, as a program's does.
void OpenReadOurs(benchmark::State& state, int count, Reading reading) {
    Fixture& f = FixtureFor(count);
    CQMTRegDB db(f.store.c_str(), 1, 0);
    std::string path = MiddleKey(f.records);
    if (!Agree(state, OursRead(f.store, path), SqliteRead(f.database, path)) ||
        !Agree(state, OursRead(f.store, path), SqliteRead(f.walDatabase, path)))
        return;
    BYTE data[256];
    int n = 0;
    db.Load();
    for (auto _ : state) {
        if (reading == Reading::kChangedOne) {
            state.PauseTiming();
            ChangeFromOutside(f, ++n);
            state.ResumeTiming();
        }
        if (reading == Reading::kCold) db.Changed();
        HKEY key = nullptr;
        DWORD type = 0, length = sizeof data;
        if (db.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0 ||
            db.QueryValue(key, "v", nullptr, &type, data, &length) != 0) {
            state.SkipWithError("store read failed");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    Restore(f);
}

/// SQLite's open and select; after another connection's update when \p changed.
void OpenReadSqlite(benchmark::State& state, int count, bool wal, bool changed) {
    Fixture& f = FixtureFor(count);
    std::string path = MiddleKey(f.records);
    const std::string& database = wal ? f.walDatabase : f.database;
    if (!Agree(state, SqliteRead(database, path), OursRead(f.store, path))) return;
    int n = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            ChangeSqliteFromOutside(database, f, ++n);
            state.ResumeTiming();
        }
        sqlite3* s = nullptr;
        sqlite3_stmt* select = nullptr;
        sqlite3_open_v2(database.c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(s, "SELECT data FROM kv WHERE root=?1 AND path=?2", -1, &select,
                           nullptr);
        sqlite3_bind_int64(select, 1, 0x80000002);
        sqlite3_bind_text(select, 2, path.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(select) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(s));
            sqlite3_finalize(select);
            sqlite3_close(s);
            break;
        }
        benchmark::DoNotOptimize(sqlite3_column_blob(select, 0));
        sqlite3_finalize(select);
        sqlite3_close(s);
    }
    Restore(f);
}

/// Open the file, read it whole in one call into a buffer kept between readings, close it.
void OpenReadFloor(benchmark::State& state, int count) {
    Fixture& f = FixtureFor(count);
    std::string bytes;
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.store.c_str(), "rb");
        bytes.resize(static_cast<size_t>(nsvc::platform::OpenFileSize(file)));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            state.SkipWithError("read failed");
        std::fclose(file);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// --- change one value ---

/// Our save with the disk flush (\p durable) or with only the stream's flush.
void SetOurs(benchmark::State& state, int count, bool durable) {
    Fixture& f = FixtureFor(count);
    CQMTRegDB db(f.store.c_str(), 1, 0);
    HKEY key = nullptr;
    db.OpenKey(HKEY_LOCAL_MACHINE, MiddleKey(f.records).c_str(), 0, KEY_ALL_ACCESS, &key);
    if (!durable) {
        // Without any disk flush: neither the file's nor the folder's after the rename.
        nsvc::platform::Sys().sync = [](nsvc::platform::FileHandle) { return 0; };
    }
    int n = 0;
    std::string value;
    for (auto _ : state) {
        value = "changed " + std::to_string(n++);
        if (db.SetValue(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) != 0)
            state.SkipWithError(db.Message());
    }
    nsvc::platform::Sys() = nsvc::platform::RealSystemCalls();
    // What was saved is what another process reads.
    Agree(state, OursRead(f.store, MiddleKey(f.records)), value);
    Restore(f); // the fixture's value back for the other cases
}

/// The file operations of a save and nothing else: one buffered stream of the file's bytes to
/// a temporary file, the flush when \p durable, the rename.
void SetFloor(benchmark::State& state, int count, bool durable) {
    Fixture& f = FixtureFor(count);
    std::string bytes;
    nsvc::platform::ReadWholeFile(f.store.c_str(), bytes);
    std::string temp = f.store + ".floor", target = f.store + ".floor-target";
    for (auto _ : state) {
        std::FILE* file = std::fopen(temp.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        if (durable) nsvc::platform::SyncFile(file);
        std::fclose(file);
        if (durable)
            nsvc::platform::ReplaceFileAtomically(temp.c_str(), target.c_str());
        else
            std::rename(temp.c_str(), target.c_str());
    }
}

void SetSqliteIn(benchmark::State& state, const std::string& database, int count, bool durable) {
    Fixture& f = FixtureFor(count);
    sqlite3* s = nullptr;
    sqlite3_open(database.c_str(), &s);
    sqlite3_busy_timeout(s, 2000);
    sqlite3_exec(s, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(s, "UPDATE kv SET data=?1, name='v' WHERE root=?2 AND path=?3", -1, &update,
                       nullptr);
    std::string path = MiddleKey(f.records);
    int n = 0;
    for (auto _ : state) {
        std::string value = "changed " + std::to_string(n++);
        sqlite3_bind_text(update, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, 0x80000002);
        sqlite3_bind_text(update, 3, path.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(update) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(s));
            break;
        }
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(s);
    Restore(f);
}

void SetSqlite(benchmark::State& state, int count, bool durable) {
    SetSqliteIn(state, FixtureFor(count).database, count, durable);
}

void SetSqliteWal(benchmark::State& state, int count, bool durable) {
    SetSqliteIn(state, FixtureFor(count).walDatabase, count, durable);
}

void SetLmdb(benchmark::State& state, int count, bool durable) {
    Fixture& f = FixtureFor(count);
    MDB_env* env = nullptr;
    mdb_env_create(&env);
    mdb_env_set_mapsize(env, 1u << 30); // sparse: room for every version the run writes
    int rc = mdb_env_open(env, (f.folder + "/lmdb").c_str(), durable ? 0 : MDB_NOSYNC, 0644);
    std::string path = MiddleKey(f.records);
    int n = 0;
    for (auto _ : state) {
        if (rc != 0) break;
        std::string value = "changed " + std::to_string(n++);
        MDB_txn* txn = nullptr;
        MDB_dbi dbi = 0;
        if ((rc = mdb_txn_begin(env, nullptr, 0, &txn)) != 0) break;
        if ((rc = mdb_dbi_open(txn, nullptr, 0, &dbi)) == 0) {
            MDB_val k{path.size(), path.data()}, v{value.size() + 1, value.data()};
            rc = mdb_put(txn, dbi, &k, &v, 0);
        }
        rc = rc == 0 ? mdb_txn_commit(txn) : (mdb_txn_abort(txn), rc);
    }
    if (rc != 0) state.SkipWithError(mdb_strerror(rc));
    mdb_env_close(env);
}

void RegisterAll() {
    using Fn = void (*)(benchmark::State&, int, bool);
    struct Entry {
        const char* who;
        Fn fn;
    };
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond);
    };
    for (int count : {1000, 8000, 64000}) {
        std::string n = std::to_string(count);
        struct {
            const char* name;
            Reading reading;
        } readings[] = {{"OpenRead_", Reading::kUnchanged},
                        {"OpenReadChanged_", Reading::kChangedOne},
                        {"OpenReadCold_", Reading::kCold}};
        for (const auto& r : readings) {
            std::string group = r.name + n;
            Reading reading = r.reading;
            bool changed = reading == Reading::kChangedOne;
            add(group + "/ours", [=](benchmark::State& s) { OpenReadOurs(s, count, reading); });
            add(group + "/sqlite",
                [=](benchmark::State& s) { OpenReadSqlite(s, count, false, changed); });
            add(group + "/sqlitewal",
                [=](benchmark::State& s) { OpenReadSqlite(s, count, true, changed); });
            add(group + "/floor", [=](benchmark::State& s) { OpenReadFloor(s, count); });
        }
        for (bool durable : {false, true}) {
            if (durable && count != 8000) continue; // a disk flush costs the same at every scale
            std::string group = (durable ? "SetDurable_" : "Set_") + n;
            for (Entry e : {Entry{"ours", SetOurs}, Entry{"floor", SetFloor},
                            Entry{"sqlite", SetSqlite}, Entry{"sqlitewal", SetSqliteWal}})
                add(group + "/" + e.who, [=](benchmark::State& s) { e.fn(s, count, durable); });
            if (count <= 8000)
                add(group + "/lmdb", [=](benchmark::State& s) { SetLmdb(s, count, durable); });
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return nsvc::bench::RunWithRatios(argc, argv);
}
