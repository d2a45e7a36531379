// The store file: a 2400-byte header of 32-bit words (random filler, two integrity words and
// the record count in word 312) followed by the records. Load reads it in one piece and parses
// it within its bytes; Save hands the new image to the platform's atomic write, so a crash or a
// full disk never leaves a partial store.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <nativesvc/log.h>
#include "platform/clock.h"
#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/files.h"
#include <nativesvc/regdb.h>
#include <nativesvc/fields.h>

using namespace storeformat;

namespace {

uint32_t WordAt(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

/// What a save tells of a failed call of the atomic write (see SaveFailed).
const char* SaveStep(const char* call) {
    std::string step = call;
    if (step == "open" || step == "set permissions") return "open";
    if (step == "sync") return "flush";
    if (step == "rename") return "replace";
    return "write";
}

} // namespace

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

CQMTRegDB::ImageStatus CQMTRegDB::ParseImage(const unsigned char* bytes, int64_t size) {
    ClearRecords();
    if (size < kHeaderBytes) return kImageShort;
    for (int i = 0; i < kHeaderWords; ++i)
        m_header[i] = WordAt(bytes + 4 * i);
    if (!HeaderIsIntact(m_header)) return kImageNotOurs;
    int64_t count = static_cast<int64_t>(m_header[kCountWord]) - kCountOffset;
    int64_t at = kHeaderBytes;
    for (int64_t i = 0; i < count; ++i) {
        int64_t consumed = 0;
        CQMTRegDBVal* record =
            CQMTRegDBVal::ReadRecord(bytes + at, size - at, consumed, m_scrambleKey);
        if (record == nullptr) return kImageOverrun;
        m_records.Add(record);
        at += consumed;
    }
    return kImageGood;
}

void CQMTRegDB::KeepAside() const {
    CTxt aside(m_filePath.Text());
    aside += ".bad";
    nsvc::platform::ReplaceFileAtomically(m_filePath.Text(), aside.Text());
}

int CQMTRegDB::GiveUpDamaged(ImageStatus status) {
    ClearRecords();
    m_message.Format(status == kImageNotOurs ? "RegDB: %s corrupted1" : "RegDB: %s corrupted2",
                     m_filePath.Text());
    LOGTRACE("RegDB", 1, "%s", m_message.Text());
    KeepAside();
    return Save(1);
}

int CQMTRegDB::Load() {
    const char* path = m_filePath.Text();
    if (FileSize(path) <= 0) {
        ClearRecords();
        Save(1);
        return 1;
    }
    std::string& bytes = m_readBuffer; // kept between loads: no new block for each reading
    bool opened = false;
    bool whole = nsvc::platform::ReadWholeFile(path, bytes, &opened) == 0;
    if (whole && m_inSync && bytes == m_image) {
        for (int i = 0; i < m_records.GetSize(); ++i)
            m_records.GetAt(i)->RenewHandle();
        return static_cast<int>(bytes.size());
    }
    ClearRecords();
    if (!whole) {
        // Whatever could not be read stays beside the store; the header image is as it was.
        KeepAside();
        Save(opened ? 0 : 1);
        return opened ? 3 : 2;
    }
    if (bytes.empty()) { // emptied between the size and the reading
        Save(1);
        return 1;
    }
    ImageStatus status = ParseImage(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int64_t>(bytes.size()));
    if (status != kImageGood) return GiveUpDamaged(status);
    m_inSync = true;
    m_image.swap(bytes);
    return static_cast<int>(m_image.size());
}

int CQMTRegDB::SaveFailed(const char* call, int code) {
    m_message.Format("DBReg: Cannot %s '%s' (%s)", SaveStep(call), m_filePath.Text(),
                     nsvc::platform::ErrorText(code).c_str());
    return -1;
}

void CQMTRegDB::BuildImage(std::string& image) const {
    image.clear();
    image.reserve(m_image.size() + 256);
    image.resize(kHeaderBytes);
    for (int i = 0; i < kHeaderWords; ++i)
        for (int b = 0; b < 4; ++b)
            image[4 * i + b] = static_cast<char>(m_header[i] >> (8 * b));
    for (int i = 0; i < m_records.GetSize(); ++i)
        m_records.GetAt(i)->AppendKept(image, m_scrambleKey);
}

int CQMTRegDB::Save(int fresh) {
    m_inSync = false;
    if (fresh) MakeFreshHeader(m_header);
    m_header[kCountWord] = static_cast<uint32_t>(m_records.GetSize()) + kCountOffset;
    std::string& image = m_saveBuffer; // the image before the last, its block reused
    BuildImage(image);
    // The header, then the records: two pieces of one image.
    nsvc::platform::WritePiece pieces[] = {
        {image.data(), kHeaderBytes},
        {image.data() + kHeaderBytes, image.size() - kHeaderBytes}};
    nsvc::platform::AtomicWriteResult written =
        nsvc::platform::WriteFileAtomically(m_filePath.Text(), pieces, 2);
    if (!written.replaced) return SaveFailed(written.call, written.code);
    m_inSync = true;
    m_image.swap(image);
    if (written.Ok()) return 0;
    // The new file is the store now, but a power loss might still bring the old one back.
    m_message.Format("DBReg: Saved '%s' but cannot make it durable (%s)", m_filePath.Text(),
                     nsvc::platform::ErrorText(written.code).c_str());
    return 1;
}
