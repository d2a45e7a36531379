// A store's reading of its file while its list is in sync and the file kept its size (another
// process changed values in place, or nothing): the file is read in pieces over the image of the
// reading before, only the blocks that differ are copied, and only the records in them are taken
// again, however far apart. Anything else is left to the reading of the whole file.
#include <algorithm>
#include <cstring>

#include "regstore/regstore.h"
#include "regstore/storeimage.h"

using namespace storeformat;
namespace platform = nsvc::platform;

namespace {

constexpr int64_t kBlock = 4096;
constexpr size_t kPiece = 256 * 1024; // a multiple of the block; stays in the cache while compared

} // namespace

bool RegStore::ReadOverImage(platform::FileHandle file, ReplacedBlocks& replaced) {
    int64_t size = static_cast<int64_t>(m_image.size());
    m_readPiece.resize(kPiece);
    char* piece = m_readPiece.data();
    for (int64_t at = 0; at < size;) {
        size_t want =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kPiece), size - at));
        for (size_t have = 0, got = 0; have < want; have += got)
            if (platform::Sys().read(file, piece + have, want - have, got) != 0 || got == 0)
                return false; // it shrank, or cannot be read: the whole reading decides
        for (size_t b = 0; b < want; b += static_cast<size_t>(kBlock)) {
            size_t length = std::min(static_cast<size_t>(kBlock), want - b);
            char* old = m_image.data() + at + static_cast<int64_t>(b);
            if (std::memcmp(old, piece + b, length) == 0) continue;
            replaced.at.push_back(at + static_cast<int64_t>(b));
            replaced.old.append(old, length);
            std::memcpy(old, piece + b, length);
        }
        at += static_cast<int64_t>(want);
    }
    char more = 0;
    size_t got = 0; // the file ends where its size said (it did not grow meanwhile)
    return platform::Sys().read(file, &more, 1, got) == 0 && got == 0;
}

void RegStore::PutBackBlocks(const ReplacedBlocks& replaced) {
    const char* old = replaced.old.data();
    for (int64_t at : replaced.at) {
        size_t length = static_cast<size_t>(
            std::min<int64_t>(kBlock, static_cast<int64_t>(m_image.size()) - at));
        std::memcpy(m_image.data() + at, old, length);
        old += length;
    }
}

std::vector<int> RegStore::PlacesChanged(const ReplacedBlocks& replaced) const {
    std::vector<int> places;
    int n = m_records.GetSize(), next = 0; // next: the first place not yet looked at
    int64_t size = static_cast<int64_t>(m_image.size());
    size_t oldAt = 0;
    for (int64_t blockAt : replaced.at) {
        int64_t blockEnd = std::min(blockAt + kBlock, size);
        const char* old = replaced.old.data() + oldAt;
        oldAt += static_cast<size_t>(blockEnd - blockAt);
        // From the record the block starts in to the last that starts in it; a record that
        // runs on into the next block is looked at again there when that block differs too.
        auto start = std::upper_bound(m_offsets.begin(), m_offsets.end(), blockAt);
        int i = std::max(next, static_cast<int>(start - m_offsets.begin()) - 1);
        for (; i < n && m_offsets[static_cast<size_t>(i)] < blockEnd; ++i) {
            int64_t from = std::max(m_offsets[static_cast<size_t>(i)], blockAt);
            int64_t to = std::min(RecordEnd(i), blockEnd);
            if (std::memcmp(m_image.data() + from, old + (from - blockAt),
                            static_cast<size_t>(to - from)) != 0 &&
                (places.empty() || places.back() != i))
                places.push_back(i);
        }
        // The last record may go on past the block: the next block starts with it again.
        next = std::max(next, i - 1);
    }
    return places;
}

bool RegStore::ReparsePlaces(const std::vector<int>& places) {
    const unsigned char* image = reinterpret_cast<const unsigned char*>(m_image.data());
    int64_t size = static_cast<int64_t>(m_image.size());
    std::vector<CQMTRegDBVal*> parsed(places.size(), nullptr);
    bool fits = true;
    for (size_t k = 0; k < places.size() && fits; ++k) {
        int i = places[k];
        int64_t at = m_offsets[static_cast<size_t>(i)], consumed = 0;
        if (m_records.GetAt(i) == nullptr) { // not made: its lengths checked, made when touched
            fits =
                static_cast<int64_t>(StoreRecordBytes::End(
                    image, static_cast<uint64_t>(at), static_cast<uint64_t>(size))) == RecordEnd(i);
            continue;
        }
        parsed[k] = CQMTRegDBVal::ReadRecord(image + at, size - at, consumed, m_scrambleKey);
        fits = parsed[k] != nullptr && at + consumed == RecordEnd(i);
    }
    if (!fits) {
        for (CQMTRegDBVal* made : parsed) delete made;
        return false;
    }
    for (size_t k = 0; k < places.size(); ++k) {
        int i = places[k];
        size_t place = static_cast<size_t>(i);
        if (m_hashed) m_pathTable.Drop(m_hashes[place], i);
        if (parsed[k] != nullptr) {
            delete m_records.GetAt(i);
            m_records.SetAtGrow(i, parsed[k]);
        }
        if (m_hashed)
            m_hashes[place] =
                parsed[k] != nullptr
                    ? parsed[k]->m_pathHash
                    : StoreRecordBytes::PathHash(image + m_offsets[place], Hasher(), m_pathScratch);
    }
    m_sought.valid = false; // a path it noted may have changed
    RenewHandles();         // every record's handle is new, the kept ones untouched
    for (int i : places) {
        Place(i);
        AddToPathTable(i);
    }
    return true;
}

bool RegStore::ReloadOverImage(bool keepWhenSame, int& result) {
    if (static_cast<size_t>(m_records.GetSize()) != m_offsets.size() ||
        m_image.size() < static_cast<size_t>(kHeaderBytes))
        return false;
    platform::FileHandle file = platform::kNoFile;
    if (platform::Sys().open(m_filePath.Text(), platform::OpenFor::Read, file) != 0) return false;
    int64_t size = 0;
    ReplacedBlocks replaced;
    bool whole = platform::Sys().size(file, size) == 0 &&
                 size == static_cast<int64_t>(m_image.size()) && ReadOverImage(file, replaced);
    platform::Sys().close(file);
    uint32_t header[kHeaderWords];
    if (whole) {
        HeaderFromBytes(reinterpret_cast<const unsigned char*>(m_image.data()), header);
        int64_t count = static_cast<int64_t>(header[kCountWord]) - kCountOffset;
        whole = CQMTRegDB::HeaderIsIntact(header) && count == m_records.GetSize();
    }
    bool same = whole && replaced.at.empty();
    if (!same && !(whole && ReparsePlaces(PlacesChanged(replaced)))) {
        PutBackBlocks(replaced);
        return false;
    }
    if (same && !keepWhenSame) RenewHandles(); // a reading gives every record a new handle
    std::copy(header, header + kHeaderWords, m_header);
    m_headerPending = false;
    result = static_cast<int>(m_image.size());
    return true;
}
