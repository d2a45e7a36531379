// Fuzz target for the store file's parse: any bytes as a store image must parse, in memory,
// into records or a status without a crash or a read outside the bytes; the records parsed
// are those ReadRecord reads one by one, and written again and parsed again they give the same
// records and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <nativesvc/regdb.h>
#include "regstore/storeimage.h"

namespace {

/// A header that passes the integrity check announcing \p count records (made once: the
/// fuzzer's time goes to the records).
std::string HeaderFor(uint32_t count) {
    static const std::string fixed = [] {
        uint32_t header[storeformat::kHeaderWords] = {};
        header[storeformat::kIntegrityWord1] = storeformat::kIntegrityValue1;
        header[storeformat::kIntegrityWord2] = storeformat::kIntegrityValue2;
        std::string bytes(storeformat::kHeaderBytes, '\0');
        PutHeaderBytes(header, bytes.data());
        return bytes;
    }();
    std::string header = fixed;
    uint32_t word = storeformat::kCountOffset + count;
    for (int b = 0; b < 4; ++b)
        header[4 * storeformat::kCountWord + b] = static_cast<char>(word >> (8 * b));
    return header;
}

/// The image for an input: its bytes as they are when the first byte is odd; otherwise a header
/// that passes the integrity check, announcing (second byte) records, followed by the rest, so
/// that the fuzzer spends its time in the records.
std::string ImageFor(const uint8_t* data, size_t size) {
    if (size < 2 || (data[0] & 1) != 0)
        return std::string(reinterpret_cast<const char*>(data), size);
    return HeaderFor(data[1] % 16).append(reinterpret_cast<const char*>(data + 2), size - 2);
}

} // namespace

namespace {

/// The records of \p store written as an image: a header announcing them, then each record.
std::string Written(const CQMTRegDB& store) {
    std::string image = HeaderFor(static_cast<uint32_t>(store.GetRecordCount()));
    for (int i = 0; i < store.GetRecordCount(); ++i)
        StoreRecordBytes::Append(*store.GetRecord(i), image, store.ScrambleKey());
    return image;
}

/// The records of \p image read one after the other by ReadRecord, written as \p Written writes
/// them: what the store's one pass over the lengths and its records made when touched must give.
std::string ReadOneByOne(const std::string& image, int key) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image.data());
    int64_t size = static_cast<int64_t>(image.size()), at = storeformat::kHeaderBytes;
    uint32_t word = 0;
    for (int b = 3; b >= 0; --b) word = word << 8 | bytes[4 * storeformat::kCountWord + b];
    int64_t count = static_cast<int64_t>(word) - storeformat::kCountOffset, found = 0;
    std::string records;
    for (; found < count; ++found) {
        int64_t consumed = 0;
        CQMTRegDBVal* record = CQMTRegDBVal::ReadRecord(bytes + at, size - at, consumed, key);
        if (record == nullptr) break;
        StoreRecordBytes::Append(*record, records, key);
        delete record;
        at += consumed;
    }
    return HeaderFor(static_cast<uint32_t>(found)) + records;
}

CQMTRegDB::ImageStatus Parse(CQMTRegDB& store, const std::string& image) {
    return store.ParseImage(reinterpret_cast<const unsigned char*>(image.data()),
                            static_cast<int64_t>(image.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Store objects of their own on a path that is never read or written: no disk at all.
    static CQMTRegDB store("/nonexistent/fuzz/RDB.dat", 1, 0), again("/nonexistent/fuzz/b", 1, 0);
    std::string image = ImageFor(data, size);
    CQMTRegDB::ImageStatus status = Parse(store, image);
    CTxt line;
    for (int i = 0; i < store.GetRecordCount(); ++i) store.GetRecord(i)->Describe(line);
    // An overrun or bytes after the announced records are damage, but the records read before
    // stay in the list and must write back whole.
    bool recordsKept = status == CQMTRegDB::kImageGood || status == CQMTRegDB::kImageOverrun ||
                       status == CQMTRegDB::kImageTrailing;
    if (!recordsKept) {
        if (store.GetRecordCount() != 0) __builtin_trap();
        return 0;
    }
    std::string written = Written(store);
    if (written != ReadOneByOne(image, store.ScrambleKey())) __builtin_trap();
    if (Parse(again, written) != CQMTRegDB::kImageGood ||
        again.GetRecordCount() != store.GetRecordCount() || Written(again) != written)
        __builtin_trap();
    return 0;
}
