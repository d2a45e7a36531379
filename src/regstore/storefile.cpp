// The store file: a 2400-byte header of 32-bit words (random filler, two integrity words and
// the record count in word 312) followed by the records. Load reads it in one piece and parses
// it within its bytes, only the records that changed since the last reading when it can; Save
// hands the new image (the image before with the one record a facade call changed put in its
// place, or every record built) to the platform's atomic write, so a crash or a full disk never
// leaves a partial store. Each reading and save notes the file's mark, by which a facade call
// finds a file no writer has replaced since without reading it.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nativesvc/log.h>
#include "platform/clock.h"
#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "regstore/pathmatch.h"
#include "regstore/regstore.h"
#include "regstore/storeimage.h"
#include "regstore/writerstep.h"
#include <nativesvc/fields.h>

using namespace storeformat;

namespace {

/// What a save tells of a failed call of the atomic write (see SaveFailed).
const char* SaveStep(const char* call) {
    std::string step = call;
    if (step == "open" || step == "set permissions") return "open";
    if (step == "sync") return "flush";
    if (step == "rename") return "replace";
    return "write";
}

/// The length of the run of equal bytes at the start of \p a and \p b (\p limit at most).
int64_t CommonPrefix(const char* a, const char* b, int64_t limit) {
    int64_t at = 0;
    // memcmp in blocks, then in smaller ones within the block that differs, then bytes.
    for (int64_t step : {int64_t{4096}, int64_t{256}, int64_t{16}})
        while (at + step <= limit && std::memcmp(a + at, b + at, static_cast<size_t>(step)) == 0)
            at += step;
    while (at < limit && a[at] == b[at]) ++at;
    return at;
}

/// The length of the run of equal bytes at the ends of \p a and \p b (\p limit at most).
int64_t CommonSuffix(const char* aEnd, const char* bEnd, int64_t limit) {
    int64_t length = 0;
    for (int64_t step : {int64_t{4096}, int64_t{256}, int64_t{16}})
        while (length + step <= limit && std::memcmp(aEnd - length - step, bEnd - length - step,
                                                     static_cast<size_t>(step)) == 0)
            length += step;
    while (length < limit && aEnd[-length - 1] == bEnd[-length - 1]) ++length;
    return length;
}

/// The most records that \p size bytes of a file can hold after its header (a record takes
/// 29 bytes at least: the root, two counted texts of one byte, the stamp, the length, one byte).
int64_t MostRecords(int64_t size) {
    return size > kHeaderBytes ? (size - kHeaderBytes) / 29 : 0;
}

} // namespace

void RegStore::BuildImage() {
    nsvc::platform::UnfilledBytes& image = m_saveBuffer;
    image.clear();
    image.reserve(m_image.size() + 256);
    image.resize(kHeaderBytes);
    PutHeaderBytes(m_header, image.data());
    size_t count = static_cast<size_t>(m_records.GetSize());
    m_saveOffsets.resize(count);
    m_kept.resize(count);
    for (size_t i = 0; i < count;) {
        const CQMTRegDBVal* record = m_records.GetAt(static_cast<int>(i));
        if (record != nullptr) {
            m_saveOffsets[i] = static_cast<int64_t>(image.size());
            StoreRecordBytes::AppendKept(*record, m_kept[i], image, m_scrambleKey);
            ++i;
            continue;
        }
        // A run of records not made: their bytes lie one after the other in the file's image,
        // copied in one piece.
        const int64_t from = m_offsets[i], shift = static_cast<int64_t>(image.size()) - from;
        size_t end = i;
        for (; end < count && m_records.GetAt(static_cast<int>(end)) == nullptr; ++end)
            m_saveOffsets[end] = m_offsets[end] + shift;
        image.append(m_image, static_cast<size_t>(from),
                     static_cast<size_t>(RecordEnd(static_cast<int>(end) - 1) - from));
        i = end;
    }
}

void CQMTRegDB::MakeFreshHeader(uint32_t* header) {
    // A generator of our own, so that the caller's rand() sequence is left alone.
    uint32_t s = static_cast<uint32_t>(nsvc::platform::UnixSeconds() % 10000);
    std::minstd_rand generator(s * s + 1);
    for (int i = 0; i < kHeaderWords; ++i) {
        uint32_t a = static_cast<uint32_t>(generator()), b = static_cast<uint32_t>(generator());
        header[i] = (b & 0x3FF) << 16 | (a & 0x3FF);
    }
    header[kIntegrityWord1] = kIntegrityValue1;
    header[kIntegrityWord2] = kIntegrityValue2;
}

bool CQMTRegDB::HeaderIsIntact(const uint32_t* header) {
    return header[kIntegrityWord1] == kIntegrityValue1 &&
           header[kIntegrityWord2] == kIntegrityValue2;
}

RegStore::ImageStatus RegStore::ParseImage(const unsigned char* bytes, int64_t size) {
    ClearRecords();
    // The records are made from m_image when first touched: it holds the bytes (those of a
    // reading are there already).
    if (bytes != reinterpret_cast<const unsigned char*>(m_readBuffer.data()))
        m_readBuffer.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    m_image.swap(m_readBuffer);
    bytes = reinterpret_cast<const unsigned char*>(m_image.data());
    if (size < kHeaderBytes) return kImageShort;
    HeaderFromBytes(bytes, m_header);
    m_headerPending = false;
    if (!CQMTRegDB::HeaderIsIntact(m_header)) return kImageNotOurs;
    int64_t count = static_cast<int64_t>(m_header[kCountWord]) - kCountOffset;
    int64_t at = kHeaderBytes;
    // Room for the records the header announces, as many as the bytes can hold at most (a
    // count larger than the file is damage, found by the parse).
    int64_t room = std::min(count, MostRecords(size));
    if (room > 0) m_offsets.reserve(static_cast<size_t>(room));
    // One pass over the records: each one's lengths checked and its place noted; the path
    // hashes wait for the lookups (see FindIndex). A facade call's key is looked for on the
    // way (ReadForLookup): the compare does not hold up the walk, whose every step waits on
    // the lengths before it.
    std::optional<ScrambledPathMatch> sought;
    if (m_sought.active) sought.emplace(m_sought.path.c_str(), m_scrambleKey);
    m_sought.index = -1;
    ImageStatus status = kImageGood;
    for (int64_t i = 0; i < count; ++i) {
        int64_t end = static_cast<int64_t>(
            StoreRecordBytes::End(bytes, static_cast<uint64_t>(at), static_cast<uint64_t>(size)));
        if (end == 0) {
            status = kImageOverrun;
            break;
        }
        if (sought && m_sought.index < 0 &&
            sought->Matches(bytes + at + 8, static_cast<size_t>(end - at - 8)) &&
            StoreRecordBytes::Root(bytes + at) == m_sought.root)
            m_sought.index = static_cast<int>(i);
        m_offsets.push_back(at);
        at = end;
    }
    // A count below what the file holds would drop the rest at the next save: damage too.
    if (status == kImageGood && at != size) status = kImageTrailing;
    m_image.resize(static_cast<size_t>(at)); // the last record found ends the image
    if (!m_offsets.empty()) m_records.SetAtGrow(static_cast<int>(m_offsets.size()) - 1, nullptr);
    m_hashed = m_offsets.empty();
    m_scanned = false;
    m_sought.valid = sought.has_value() && status == kImageGood;
    RenewHandles();
    return status;
}

int64_t RegStore::RecordEnd(int index) const {
    return static_cast<size_t>(index) + 1 < m_offsets.size()
               ? m_offsets[static_cast<size_t>(index) + 1]
               : static_cast<int64_t>(m_image.size());
}

bool RegStore::ReloadChanged(const char* bytes, int64_t newSize) {
    int n = m_records.GetSize();
    int64_t oldSize = static_cast<int64_t>(m_image.size());
    if (static_cast<size_t>(n) != m_offsets.size() || oldSize < kHeaderBytes ||
        newSize < kHeaderBytes)
        return false;
    const unsigned char* fresh = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t header[kHeaderWords];
    HeaderFromBytes(fresh, header);
    if (!CQMTRegDB::HeaderIsIntact(header)) return false;
    int64_t count = std::max<int64_t>(0, static_cast<int64_t>(header[kCountWord]) - kCountOffset);
    // The records that lie wholly in the equal bytes at the start and at the end are kept.
    int64_t shorter = std::min(oldSize, newSize);
    int64_t prefix = kHeaderBytes + CommonPrefix(m_image.data() + kHeaderBytes,
                                                 bytes + kHeaderBytes, shorter - kHeaderBytes);
    int64_t suffix = CommonSuffix(m_image.data() + oldSize, bytes + newSize, shorter - prefix);
    int first = 0, last = n; // records [first, last) changed
    while (first < n && RecordEnd(first) <= prefix) ++first;
    while (last > first && m_offsets[static_cast<size_t>(last) - 1] >= oldSize - suffix) --last;
    int64_t shift = newSize - oldSize;
    int64_t from = first < n ? m_offsets[static_cast<size_t>(first)] : oldSize;
    int64_t to = last < n ? m_offsets[static_cast<size_t>(last)] + shift : newSize;
    int64_t wanted = count - first - (n - last);
    if (to < from || wanted < 0) return false;
    // The changed run, parsed as a reading of the whole file would parse it.
    std::vector<CQMTRegDBVal*> parsed;
    std::vector<int64_t> parsedAt;
    int64_t at = from;
    while (at < to && static_cast<int64_t>(parsed.size()) < wanted) {
        int64_t consumed = 0;
        CQMTRegDBVal* record =
            CQMTRegDBVal::ReadRecord(fresh + at, newSize - at, consumed, m_scrambleKey);
        if (record == nullptr) break;
        parsed.push_back(record);
        parsedAt.push_back(at);
        at += consumed;
    }
    if (at != to || static_cast<int64_t>(parsed.size()) != wanted) {
        for (CQMTRegDBVal* record : parsed) delete record;
        return false;
    }
    int added = static_cast<int>(parsed.size());
    for (int i = first; i < last; ++i) {
        if (added == last - first && m_hashed)
            m_pathTable.Drop(m_hashes[static_cast<size_t>(i)], i);
        delete m_records.GetAt(i);
    }
    if (added != last - first) { // the list's length changes: the records after move
        std::vector<CQMTRegDBVal*> tail;
        for (int i = last; i < n; ++i) tail.push_back(m_records.GetAt(i));
        m_records.RemoveAt(first, n - first);
        for (CQMTRegDBVal* record : parsed) m_records.Add(record);
        for (CQMTRegDBVal* record : tail) m_records.Add(record);
    } else {
        for (int i = 0; i < added; ++i)
            m_records.SetAtGrow(first + i, parsed[static_cast<size_t>(i)]);
    }
    // The hashes and offsets in place: the changed run's replaced, the offsets after it shifted.
    if (m_hashed) {
        std::vector<uint32_t> hashes;
        hashes.reserve(parsed.size());
        for (const CQMTRegDBVal* record : parsed) hashes.push_back(record->m_pathHash);
        auto hash0 = m_hashes.begin() + first;
        m_hashes.insert(m_hashes.erase(hash0, m_hashes.begin() + last), hashes.begin(),
                        hashes.end());
    }
    auto at0 = m_offsets.begin() + first;
    if (added == last - first)
        std::copy(parsedAt.begin(), parsedAt.end(), at0);
    else
        m_offsets.insert(m_offsets.erase(at0, m_offsets.begin() + last), parsedAt.begin(),
                         parsedAt.end());
    if (shift != 0)
        for (size_t i = static_cast<size_t>(first + added); i < m_offsets.size(); ++i)
            m_offsets[i] += shift;
    // Every record's handle is new (a new block for the list), the kept ones untouched.
    if (added == last - first) {
        RenewHandles();
        for (int i = first; i < last; ++i) {
            Place(i);
            AddToPathTable(i);
        }
    } else {
        Reshaped(first);
    }
    std::copy(header, header + kHeaderWords, m_header);
    m_headerPending = false;
    return true;
}

bool RegStore::KeepAside(CTxt& keptAs) const {
    // A damaged file is never written over: under FILE.bad, or the first free FILE.badN.
    CTxt aside;
    aside.Format("%s.bad", m_filePath.Text());
    int rc = nsvc::platform::ReplaceFileAtomically(m_filePath.Text(), aside.Text());
    for (int n = 1; rc != 0 && n < 100; ++n) {
        aside.Format("%s.bad%d", m_filePath.Text(), n);
        if (!nsvc::platform::PathExists(aside.Text()))
            rc = nsvc::platform::ReplaceFileAtomically(m_filePath.Text(), aside.Text());
    }
    if (rc == 0) keptAs = aside.Text();
    return rc == 0;
}

int RegStore::GiveUpDamaged(ImageStatus status) {
    ClearRecords();
    CTxt damage;
    damage.Format(status == kImageNotOurs ? "RegDB: %s corrupted1" : "RegDB: %s corrupted2",
                  m_filePath.Text());
    LOGTRACE("RegDB", 1, "%s", damage.Text());
    if (!KeptAsideOrInPlace()) return -1;
    int rc = Save(1);
    if (rc == 0) m_message = damage.Text(); // the fresh save clears it: this load's finding stays
    return rc;
}

bool RegStore::KeptAsideOrInPlace() {
    CTxt kept, usual;
    usual.Format("%s.bad", m_filePath.Text());
    if (m_writerDepth == 0 || !KeepAside(kept)) { // without the lock nothing is moved
        m_damagedInPlace = true;
        m_message.Format(
            "RegDB: %s is damaged and cannot be kept aside: left in place, not saved over",
            m_filePath.Text());
        LOGTRACE("RegDB", 1, "%s", m_message.Text());
        return false;
    }
    if (std::strcmp(kept.Text(), usual.Text()) != 0) {
        CTxt line;
        line.Format("RegDB: %s kept aside as %s", m_filePath.Text(), kept.Text());
        LOGTRACE("RegDB", 1, "%s", line.Text());
    }
    return true;
}

namespace {

/// true when \p path holds no store yet: the file is missing or empty. A status that cannot be
/// read for another reason (no permission on the way, an I/O error) says nothing of the file,
/// which is then read as any other: a fresh store must never be saved over one that exists.
bool NoStoreFileAt(const char* path) {
    int64_t size = nsvc::platform::FileStatusSize(path);
    if (size >= 0) return size == 0;
    int code = nsvc::platform::LastFailure().code;
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

} // namespace

int RegStore::Load() {
    Started();
    StoreWriterStep step(*this);
    // A lock file that cannot be made (a folder this user may only read, say) leaves reading:
    // no writer of ours can save there either. What would write (a fresh store, a damaged file
    // kept aside) is then refused.
    if (step.Code() == ERROR_LOCK_VIOLATION) return -1;
    return ReadMarked(false);
}

int RegStore::ReadMarked(bool keepWhenSame, const nsvc::platform::FileStatus* looked) {
    // The status before the bytes: a write after it changes the status the next look finds.
    nsvc::platform::FileStatus before;
    bool known =
        looked != nullptr ? looked->size >= 0 : StoreFileMark::Look(m_filePath.Text(), before);
    if (looked != nullptr) before = *looked;
    m_mark.Forget();
    int rc = Reload(keepWhenSame, known ? &before : nullptr);
    // A save within the reading (a fresh store) noted its own file.
    if (known && !m_mark.Noted() && m_inSync && m_change.kind == kNoChange && m_writer != nullptr)
        m_mark.Note(before, *m_writer);
    return rc;
}

bool RegStore::FileAsNoted(nsvc::platform::FileStatus& now) const {
    bool looked = StoreFileMark::Look(m_filePath.Text(), now);
    return looked && m_inSync && m_change.kind == kNoChange && m_writer != nullptr &&
           m_mark.Unchanged(now, *m_writer);
}

int RegStore::Reload(bool keepWhenSame, const nsvc::platform::FileStatus* file) {
    const char* path = m_filePath.Text();
    m_damagedInPlace = false;
    // A file's status taken just before answers both questions without a look of their own.
    if (file == nullptr && nsvc::platform::IsFolder(path)) {
        // Not a file of the store's: nothing moves it or is written over it (saves are refused).
        ClearRecords();
        m_message.Format("RegDB: %s is a folder, not a store file: left in place", path);
        LOGTRACE("RegDB", 1, "%s", m_message.Text());
        return -1;
    }
    if (file != nullptr ? file->size == 0 : NoStoreFileAt(path)) {
        ClearRecords();
        Save(1);
        return 1;
    }
    int read = 0;
    if (m_inSync && m_change.kind == kNoChange && ReloadOverImage(keepWhenSame, read)) return read;
    // m_readBuffer is kept between loads: no new block for each reading.
    bool opened = false;
    if (nsvc::platform::ReadWholeFile(path, m_readBuffer, &opened) == 0)
        return TakeRead(keepWhenSame);
    ClearRecords();
    // Whatever could not be read stays beside the store; the header image is as it was.
    if (!KeptAsideOrInPlace()) return opened ? 3 : 2;
    Save(opened ? 0 : 1);
    return opened ? 3 : 2;
}

int RegStore::TakeRead(bool keepWhenSame) {
    nsvc::platform::UnfilledBytes& bytes = m_readBuffer;
    if (m_inSync && m_change.kind == kNoChange) {
        if (keepWhenSame && bytes == m_image) return static_cast<int>(m_image.size());
        // Equal bytes keep every record (ReloadChanged finds no changed run), new handles all.
        if (ReloadChanged(bytes.data(), static_cast<int64_t>(bytes.size()))) {
            m_image.swap(bytes);
            return static_cast<int>(m_image.size());
        }
    }
    ClearRecords();
    if (bytes.empty()) { // emptied between the size and the reading
        Save(1);
        return 1;
    }
    ImageStatus status = ParseImage(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int64_t>(bytes.size()));
    if (status != kImageGood) return GiveUpDamaged(status);
    m_inSync = true; // ParseImage took the bytes into m_image
    return static_cast<int>(m_image.size());
}

int RegStore::SaveFailed(const char* call, int code) {
    m_message.Format("DBReg: Cannot %s '%s' (%s)", SaveStep(call), m_filePath.Text(),
                     nsvc::platform::ErrorText(code).c_str());
    m_saveError = code != 0 ? code : ERROR_WRITE_FAULT;
    m_change = Change();
    return -1;
}

void RegStore::NoteChange(ChangeKind kind, int index) {
    m_change = Change();
    if (!m_inSync || static_cast<size_t>(m_records.GetSize()) != m_offsets.size()) return;
    m_change.kind = kind;
    m_change.index = index;
    m_change.oldOffset = kind == kAppended ? static_cast<int64_t>(m_image.size())
                                           : m_offsets[static_cast<size_t>(index)];
    m_change.oldSize = kind == kAppended ? 0 : RecordEnd(index) - m_change.oldOffset;
}

LONG RegStore::SaveChange() {
    if (m_groupDepth > 0 && m_groupStep != nullptr) {
        // The group's one save writes every record, each checked against the bytes kept.
        m_groupDirty = true;
        m_inSync = false;
        m_change = Change();
        return ERROR_SUCCESS;
    }
    // A file replaced but not yet durable is the store now: the change is made.
    return Save(0) >= 0 ? ERROR_SUCCESS : static_cast<LONG>(m_saveError);
}

void RegStore::ApplyChange() {
    PutHeaderBytes(m_header, m_image.data());
    std::string bytes;
    // The kept bytes follow the places (those of a moved place are found stale, not trusted).
    size_t place = static_cast<size_t>(m_change.index);
    if (m_change.kind == kRemoved && place < m_kept.size())
        m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(place));
    if (m_change.kind != kRemoved) {
        if (m_kept.size() <= place) m_kept.resize(place + 1);
        StoreRecordBytes::AppendKept(*m_records.GetAt(m_change.index), m_kept[place], bytes,
                                     m_scrambleKey);
    }
    size_t at = static_cast<size_t>(m_change.oldOffset),
           size = static_cast<size_t>(m_change.oldSize);
    m_undo.assign(m_image.data() + at, size);
    m_change.newSize = static_cast<int64_t>(bytes.size());
    if (bytes.size() == size)
        std::memcpy(m_image.data() + at, bytes.data(), size); // the common case: a counter, a flag
    else
        m_image.replace(at, size, bytes.data(), bytes.size());
    int64_t shift = static_cast<int64_t>(bytes.size()) - m_change.oldSize;
    size_t index = static_cast<size_t>(m_change.index);
    if (m_change.kind == kAppended) m_offsets.push_back(m_change.oldOffset);
    if (m_change.kind == kRemoved)
        m_offsets.erase(m_offsets.begin() + static_cast<std::ptrdiff_t>(index));
    if (shift != 0)
        for (size_t i = m_change.kind == kRemoved ? index : index + 1; i < m_offsets.size(); ++i)
            m_offsets[i] += shift;
}

void RegStore::UndoChange() {
    size_t at = static_cast<size_t>(m_change.oldOffset);
    m_image.replace(at, static_cast<size_t>(m_change.newSize), m_undo.data(), m_undo.size());
    size_t index = static_cast<size_t>(m_change.index);
    if (m_change.kind == kAppended) m_offsets.pop_back();
    if (m_change.kind == kRemoved)
        m_offsets.insert(m_offsets.begin() + static_cast<std::ptrdiff_t>(index),
                         m_change.oldOffset);
    int64_t shift = m_change.newSize - m_change.oldSize;
    if (shift != 0)
        for (size_t i = index + 1; i < m_offsets.size(); ++i) m_offsets[i] -= shift;
}

int RegStore::Save(int fresh) {
    Started();
    StoreWriterStep step(*this);
    if (step.Code() != 0) return -1;
    step.SweepOnce();
    bool changedOnly = !fresh && m_inSync && m_change.kind != kNoChange;
    m_inSync = false;
    m_mark.Forget();
    m_saveError = 0;
    if (m_damagedInPlace) {
        m_message.Format("DBReg: Cannot replace '%s' (a damaged store file lies there)",
                         m_filePath.Text());
        m_saveError = ERROR_FILE_CORRUPT;
        m_change = Change();
        return -1;
    }
    // A folder in the file's place is not replaced (the system refuses it on Windows; POSIX
    // would put the file over an empty one): refused alike on both.
    if (nsvc::platform::IsFolder(m_filePath.Text()))
        return SaveFailed("rename", ERROR_ACCESS_DENIED);
    if (fresh) {
        CQMTRegDB::MakeFreshHeader(m_header);
        m_headerPending = false;
    }
    HeaderImage()[kCountWord] = static_cast<uint32_t>(m_records.GetSize()) + kCountOffset;
    // A facade call's change goes into the image of the save before (the other records' bytes
    // as they were); any other save builds every record, checking each against its kept bytes.
    if (changedOnly)
        ApplyChange();
    else
        BuildImage();
    // Other holders of the lock who saw the file before take its status for it no longer.
    if (int advanced = m_writer->Advance(); advanced != 0) {
        if (changedOnly) UndoChange();
        return SaveFailed("write", advanced);
    }
    const nsvc::platform::UnfilledBytes& image = changedOnly ? m_image : m_saveBuffer;
    // The header and the records in one write from the file's start: a second write at the
    // header's end (not on a page boundary) costs the system more than the bytes it adds.
    nsvc::platform::AtomicWriteResult written =
        nsvc::platform::WriteFileAtomically(m_filePath.Text(), image.data(), image.size());
    if (!written.replaced) {
        // The file is as it was: so are m_image and m_offsets, for the records not yet made.
        if (changedOnly) UndoChange();
        return SaveFailed(written.call, written.code);
    }
    if (!changedOnly) {
        m_image.swap(m_saveBuffer);
        m_offsets.swap(m_saveOffsets);
    }
    m_inSync = true;
    m_groupDirty = false;
    m_change = Change();
    if (nsvc::platform::FileStatus after; StoreFileMark::Look(m_filePath.Text(), after))
        m_mark.Note(after, *m_writer);
    if (written.Ok()) {
        m_message = ""; // a reason of a save before no longer holds
        return 0;
    }
    // The new file is the store now, but a power loss might still bring the old one back.
    m_message.Format("DBReg: Saved '%s' but cannot make it durable (%s)", m_filePath.Text(),
                     nsvc::platform::ErrorText(written.code).c_str());
    return 1;
}
