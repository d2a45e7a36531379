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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
                 "saveloop FILE MAX\n");
    return 2;
}
