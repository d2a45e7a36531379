// Helper child for the store tests. Modes:
//   idle                    print "idle" without a call of the library's store object
//   options                 print the library's store object: "use=U verbosity=V key=K path=P"
//   facade PATH VALUE       through the library's store object: create HKEY_CURRENT_USER PATH,
//                           set its default value to VALUE, print "create=RC set=RC"
//   write FILE N            a store of its own on FILE: create N keys with values
//   saveloop FILE MAX       a store of its own on FILE: add key Kn and set "vn" for n = the number
//                           of records loaded, and so on, printing "ready" once loaded and
//                           "saved n" after each set,
//                           at most MAX times (the kill test stops it at random)
//   race FILE ID N          a store of its own on FILE: N changes, the even ones to key
//                           "PID\Kk" of its own (k = n/2 mod 20), the odd ones to the shared key
//                           "Shared\Kk" (k = n/2 mod 10), each value "pID-n"; prints "failed n
//                           RC" for a call that fails and "done F" with the number of failures
//   capiset PATH            through the C interface and the library's store object: create
//                           HKEY_CURRENT_USER PATH, set REG_SZ values from heap buffers exactly
//                           as long as the length passed (no zero, a zero inside), read each back
//                           and print "nozero=TEXT inside=TEXT"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <nativesvc/nativesvc.h>
#include "platform/registry.h"
#include <nativesvc/regdb.h>

namespace {

int Options() {
    CQMTRegDB& db = RegDB();
    std::printf("use=%d verbosity=%d key=%d path=%s\n", db.UseFlag(), db.Verbosity(),
                db.ScrambleKey(), db.FilePath());
    return 0;
}

LONG CreateAndSet(CQMTRegDB& db, HKEY root, const std::string& path, const char* name,
                  const std::string& value, LONG* created = nullptr) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = db.CreateKey(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           &disposition);
    if (created != nullptr) *created = rc;
    if (rc != 0) return rc;
    rc = db.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    if (db.UseFlag() == 0) nsvc::platform::RegCloseKey(key); // a registry handle is ours to close
    return rc;
}

/// N changes of a store shared with another process (see "race" above).
int Race(const char* file, const std::string& id, int changes) {
    CQMTRegDB db(file, 1, 0);
    int failures = 0;
    for (int n = 0; n < changes; ++n) {
        std::string path = n % 2 == 0 ? "P" + id + "\\K" + std::to_string(n / 2 % 20)
                                      : "Shared\\K" + std::to_string(n / 2 % 10);
        LONG rc =
            CreateAndSet(db, HKEY_LOCAL_MACHINE, path, "v", "p" + id + "-" + std::to_string(n));
        if (rc != 0) {
            std::printf("failed %d %ld\n", n, static_cast<long>(rc));
            ++failures;
        }
    }
    std::printf("done %d\n", failures);
    return failures == 0 ? 0 : 1;
}

/// Sets a REG_SZ value from a heap block of exactly \p length bytes and reads it back.
std::string SetFromHeap(nsvc_hkey key, const char* bytes, uint32_t length) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]); // nothing readable past its end
    std::memcpy(block.get(), bytes, length);
    int32_t rc = nsvc_reg_set_value(key, "v", 0, NSVC_REG_SZ, block.get(), length);
    if (rc != 0) return "set error " + std::to_string(rc);
    char data[64] = {};
    uint32_t type = 0, size = sizeof data - 1;
    rc = nsvc_reg_query_value(key, "v", nullptr, &type, reinterpret_cast<uint8_t*>(data), &size);
    return rc == 0 ? std::string(data) : "query error " + std::to_string(rc);
}

int CapiSet(const char* path) {
    nsvc_hkey key = 0;
    uint32_t disposition = 0;
    int32_t rc = nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, path, 0, nullptr, 0,
                                     NSVC_KEY_ALL_ACCESS, &key, &disposition);
    if (rc != 0) {
        std::printf("create error %d\n", rc);
        return 1;
    }
    std::string noZero = SetFromHeap(key, "unterminated", 12);
    std::string inside = SetFromHeap(key, "cut\0after", 9);
    std::printf("nozero=%s inside=%s\n", noZero.c_str(), inside.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "options") return Options();
    if (mode == "idle") return std::printf("idle\n") > 0 ? 0 : 1;
    if (mode == "facade" && argc == 4) {
        LONG created = 0;
        LONG set = CreateAndSet(RegDB(), HKEY_CURRENT_USER, argv[2], nullptr, argv[3], &created);
        std::printf("create=%ld set=%ld\n", static_cast<long>(created), static_cast<long>(set));
        return 0;
    }
    if (mode == "write" && argc == 4) {
        CQMTRegDB db(argv[2], 1, 0);
        for (int i = 0; i < std::atoi(argv[3]); ++i)
            if (CreateAndSet(db, HKEY_LOCAL_MACHINE, "Software\\Child\\K" + std::to_string(i), "v",
                             "value " + std::to_string(i)) != 0)
                return 1;
        return 0;
    }
    if (mode == "race" && argc == 5) return Race(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "capiset" && argc == 3) return CapiSet(argv[2]);
    if (mode == "saveloop" && argc == 4) {
        CQMTRegDB db(argv[2], 1, 0);
        db.Load();
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0, n = db.GetRecordCount(); i < std::atoi(argv[3]); ++i, ++n) {
            std::string index = std::to_string(n);
            if (CreateAndSet(db, HKEY_LOCAL_MACHINE, "K" + index, "v", "v" + index) != 0) return 1;
            std::printf("saved %s\n", index.c_str());
            std::fflush(stdout);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: regstore_child idle | options | facade PATH VALUE | write FILE N | "
                 "saveloop FILE MAX | race FILE ID N | capiset PATH\n");
    return 2;
}
