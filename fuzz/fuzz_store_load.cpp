// Fuzz target for the store file's Load: any bytes as the store file must load or be given up
// (kept aside, replaced by a fresh store) without a crash or a read outside the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/atomicwrite.h"
#include "platform/files.h"
#include <nativesvc/regdb.h>

namespace {

/// A store file of this process's own, on a memory file system when there is one.
const std::string& StorePath() {
    static const std::string path =
        std::string(nsvc::platform::IsFolder("/dev/shm") ? "/dev/shm" : "/tmp") +
        "/fuzz_store_load." + std::to_string(getpid()) + ".dat";
    static const bool cleanUp = std::atexit([] {
                                    std::remove(path.c_str());
                                    std::remove((path + ".bad").c_str());
                                }) == 0;
    (void)cleanUp;
    return path;
}

/// The file for an input: its bytes as they are when the first byte is odd; otherwise a header
/// that passes the integrity check, announcing (second byte) records, followed by the rest, so
/// that the fuzzer spends its time in the records.
std::string FileFor(const uint8_t* data, size_t size) {
    if (size < 2 || (data[0] & 1) != 0)
        return std::string(reinterpret_cast<const char*>(data), size);
    uint32_t header[storeformat::kHeaderWords];
    CQMTRegDB::MakeFreshHeader(header);
    header[storeformat::kCountWord] = storeformat::kCountOffset + data[1] % 16;
    std::string file;
    for (uint32_t word : header)
        for (int b = 0; b < 4; ++b)
            file.push_back(static_cast<char>(word >> (8 * b)));
    return file.append(reinterpret_cast<const char*>(data + 2), size - 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = StorePath();
    std::string file = FileFor(data, size);
    if (!nsvc::platform::WriteFileAtomically(path.c_str(), file.data(), file.size()).Ok()) return 0;
    CQMTRegDB store(path.c_str(), 1, 0);
    store.Load();
    CTxt line;
    for (int i = 0; i < store.GetRecordCount(); ++i)
        store.GetRecord(i)->Describe(line);
    // What Load wrote back must load again as it is.
    CQMTRegDB again(path.c_str(), 1, 0);
    int size2 = again.Load();
    if (size2 < 2400 || again.GetRecordCount() != store.GetRecordCount()) __builtin_trap();
    return 0;
}
