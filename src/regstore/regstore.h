// RegStore: the state and the work of a store object behind CQMTRegDB (which holds only a
// pointer to one): the list of records, the file's image, the handles, the path table, the
// locks and the grouped changes. Private to the library: nothing here is exported.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nativesvc/ctxt.h>
#include <nativesvc/ptrarray.h>
#include <nativesvc/regdb.h>
#include <nativesvc/regdbval.h>
#include <nativesvc/typedptrarray.h>
#include <nativesvc/wintypes.h>

#include "regstore/filemark.h"
#include "platform/syscalls.h"
#include "platform/unfilledbytes.h"
#include "regstore/pathtable.h"
#include "regstore/storeimage.h"

namespace nsvc::platform {
class WriterLock;
} // namespace nsvc::platform
class StoreWriterStep;

/// A store object's state and work; CQMTRegDB's calls forward to it (see regdb.h for what each
/// call does).
class RegStore {
  public:
    using ImageStatus = CQMTRegDB::ImageStatus;
    static constexpr ImageStatus kImageGood = CQMTRegDB::kImageGood;
    static constexpr ImageStatus kImageShort = CQMTRegDB::kImageShort;
    static constexpr ImageStatus kImageNotOurs = CQMTRegDB::kImageNotOurs;
    static constexpr ImageStatus kImageOverrun = CQMTRegDB::kImageOverrun;
    static constexpr ImageStatus kImageTrailing = CQMTRegDB::kImageTrailing;

    /// The library's object: its start-up waits for its first use.
    RegStore();
    RegStore(const char* filePath, int useFlag, int verbosity, int scrambleKey);
    ~RegStore();
    RegStore(const RegStore&) = delete;
    RegStore& operator=(const RegStore&) = delete;

    LONG OpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
    LONG CreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                   REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                   LPDWORD disposition);
    LONG QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                    LPDWORD length);
    LONG SetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                  DWORD length);
    LONG DeleteKey(HKEY root, LPCSTR subKey);
    LONG CloseKey(HKEY key);

    CQMTRegDBVal* FindKey(HKEY root, const char* keyPath) const;
    CQMTRegDBVal* FindHandle(HKEY handle) const;
    void ClearRecords();
    void Changed() { m_inSync = false; }
    int Load();
    int Save(int fresh);
    ImageStatus ParseImage(const unsigned char* bytes, int64_t size);

    const char* Message() const { return m_message.Text(); }
    void CopyMessage(CTxt& out) const;
    void Lock();
    LONG Unlock();
    int UseFlag() const { return Started().m_useFlag; }
    int Verbosity() const { return Started().m_verbosity; }
    int ScrambleKey() const { return Started().m_scrambleKey; }
    const char* FilePath() const { return Started().m_filePath.Text(); }
    int GetRecordCount() const { return m_records.GetSize(); }
    /// Record \p index, made now when it was not yet (null out of range).
    CQMTRegDBVal* GetRecord(int index) const;
    const uint32_t* Header() const;

  private:
    // The steps under the writers' lock of the file (regstore/writerstep.h).
    friend class StoreWriterStep;

    /// What a facade call changed, so that its save writes only that record.
    enum ChangeKind { kNoChange, kReplaced, kAppended, kRemoved };
    struct Change {
        ChangeKind kind = kNoChange;
        int index = 0;
        int64_t oldOffset = 0, oldSize = 0; ///< the record's bytes in m_image before the change
        int64_t newSize = 0;                ///< their size once the change was put in m_image
    };

    /// This object with its start-up done (the library's object starts at its first use).
    const RegStore& Started() const;
    void StartUp();
    bool Logging() const { return m_verbosity > 1; }
    /// The store's record for \p key, the store's lock then held for the caller to give back;
    /// null (and no lock held) when the store is not in use or \p key names none of its records.
    CQMTRegDBVal* LockRecord(HKEY key);
    void LogRecord(const char* label, const CQMTRegDBVal& record) const;
    int FindIndex(HKEY root, const char* keyPath) const;
    int GiveUpDamaged(ImageStatus status);
    /// Load's work, within a step. With \p keepWhenSame, a file whose bytes are the list's
    /// leaves the list and its handles as they are. \p file: the status of the file (not a
    /// folder) taken just before, or null when none was (Reload then looks itself).
    int Reload(bool keepWhenSame, const nsvc::platform::FileStatus* file = nullptr);
    /// Load's end for a file that was read whole into m_readBuffer.
    int TakeRead(bool keepWhenSame);
    /// Reload, and the file's mark noted when the list is then the file's: its status from
    /// \p looked (taken by the caller before), else taken before the reading.
    int ReadMarked(bool keepWhenSame, const nsvc::platform::FileStatus* looked = nullptr);
    /// true when the list is the file's and the file is as the mark noted it (so a reading
    /// would find the bytes of m_image); \p now receives the file's status.
    bool FileAsNoted(nsvc::platform::FileStatus& now) const;
    /// The facade's reading of the file before a call works on the list: a Load, except inside
    /// a group that has read it already (the group holds the writers' lock, so the file is as
    /// the group found it and the list holds the group's changes). \returns false when the
    /// reading was left out.
    bool ReadForCall(bool keepWhenSame);
    /// ReadForCall(false) before a lookup of \p keyPath under \p root: a full parse of the file
    /// looks for it in its pass over the records, so that the lookup needs no pass of its own.
    void ReadForLookup(HKEY root, const char* keyPath);
    /// The record of SetValue's \p key after the file was read again within the step (another
    /// process may have changed it): the same record, or the one with its root and path in the
    /// reloaded list, which then keeps \p key as its handle; null when the key is gone.
    CQMTRegDBVal* Refreshed(CQMTRegDBVal* record, HKEY key);
    /// SetValue's code when its key is gone after the reading: ERROR_KEY_DELETED, or the code
    /// that saves of the store give (a damaged file or a folder in its place).
    LONG KeyGoneCode() const;
    /// The message and code of a lock that could not be had.
    void LockFailed(int code);
    bool KeepAside(CTxt& keptAs) const;
    /// Keeps a damaged file aside (FILE.bad, else FILE.badN) and says so on the log; false when
    /// it cannot, and the file stays in place with saves refused.
    bool KeptAsideOrInPlace();
    /// Puts the change a facade call noted into m_image and m_offsets (the header too), keeping
    /// the bytes it replaces in m_undo.
    void ApplyChange();
    /// Takes ApplyChange's change out of m_image and m_offsets again (its save failed), so that
    /// they locate the records not yet made as before.
    void UndoChange();
    /// Makes every record not yet made (before the list is reshaped where m_offsets would not
    /// follow).
    void MakeAll();
    /// Takes place \p index out of the list (the record is the caller's) / puts \p record there.
    CQMTRegDBVal* TakeOut(int index);
    void PutBack(int index, CQMTRegDBVal* record);
    int SaveFailed(const char* call, int code);
    /// Tells the next save what the facade is about to change in record \p index.
    void NoteChange(ChangeKind kind, int index);
    /// The save of a facade call: 0, or the Windows error code of the file call that failed.
    /// Inside a group the save waits for the group's end (0 then).
    LONG SaveChange();
    /// The end of the outermost group: its one save, and the list put back as the file is when
    /// that save fails. \returns 0 or the Windows error code of the failed save.
    LONG EndGroup();
    /// The header image, the records after it (their kept bytes where those are current) and
    /// each record's offset, into m_saveBuffer and m_saveOffsets.
    void BuildImage();
    /// Rebuilds the list from the file's \p size \p bytes when they differ from m_image only
    /// in records that can be parsed again in their places; false (nothing changed) when not.
    bool ReloadChanged(const char* bytes, int64_t size);
    /// The blocks of m_image that a reading over it replaced: their offsets, in order, and
    /// their bytes as they were, one block after another.
    struct ReplacedBlocks {
        std::vector<int64_t> at;
        std::string old;
    };
    /// Load's reading of a file of m_image's size while the list is in sync: read in pieces
    /// over m_image, only the blocks that differ copied, and only their records parsed again
    /// (those not yet made only checked). \returns false with m_image and the list as they
    /// were when the file is not of that size, cannot be read whole, or changed otherwise
    /// (the reading of the whole file then decides); else \p result receives Load's result.
    bool ReloadOverImage(bool keepWhenSame, int& result);
    /// Reads the open \p file (m_image's size) over m_image, noting the blocks it replaces in
    /// \p replaced. \returns false when it ends elsewhere or a read fails.
    bool ReadOverImage(nsvc::platform::FileHandle file, ReplacedBlocks& replaced);
    /// Puts the bytes of \p replaced back into m_image.
    void PutBackBlocks(const ReplacedBlocks& replaced);
    /// The places of the records whose bytes lie in \p replaced blocks and differ, in order.
    std::vector<int> PlacesChanged(const ReplacedBlocks& replaced) const;
    /// Takes the records at \p places from m_image as it is now: false (nothing changed)
    /// when one of them no longer ends where it did or the header no longer fits the list.
    bool ReparsePlaces(const std::vector<int>& places);
    int64_t RecordEnd(int index) const;
    /// Gives every record of the list a new handle at once: a new block of serials for the
    /// list, each record's handle its base plus the record's place.
    void RenewHandles();
    /// Puts the records from \p from on under the list's handles at their places (and a new
    /// block when the list has outgrown its own).
    void Number(int from);
    /// Puts record \p index under the list's handle of its place (none to put while not made).
    void Place(int index) const;
    /// After records were taken out or put in: the later ones are renumbered, every handle is
    /// renewed (a place's handle never passes to another record) and the path table is rebuilt
    /// at the next lookup.
    void Reshaped(int from);
    /// The path table of the list as it is: each record's place under its path hash.
    void RebuildPathTable() const;
    /// Fills m_hashes for every place (the records not yet made hashed from their bytes).
    void HashAll() const;
    /// The hasher of scrambled key paths with the store's key (made at its first use).
    const ScrambledPathHash& Hasher() const;
    /// The first place under \p root with \p keyPath, found by a pass over the list (the
    /// records not yet made compared in their scrambled bytes); -1 when none.
    int ScanForPath(uint64_t root, const char* keyPath) const;
    void AddToPathTable(int index) const;
    /// The record's place in the list (-1: none).
    int IndexOf(const CQMTRegDBVal* record) const;

    CTxt m_message;
    int32_t m_useFlag = 0;
    int32_t m_verbosity = 0;
    CTxt m_filePath;
    // The list. A record read from the file is made when it is first touched (a lookup that
    // finds it, its handle, GetRecord): until then its place holds null, and it is its bytes in
    // m_image at m_offsets[place]. While m_hashed, m_hashes holds every place's path hash;
    // a reading leaves it empty until lookups repeat (m_scanned: the first one was made).
    mutable CTypedPtrArray<SPtrArray, CQMTRegDBVal*> m_records;
    mutable std::vector<uint32_t> m_hashes;
    mutable bool m_hashed = true;
    mutable bool m_scanned = false;
    // The key of ReadForLookup: while active, a full parse notes the first place that holds it
    // (index, -1 for none) and makes it valid, for the first lookup after it (see FindIndex);
    // anything that moves places or reads again makes it invalid.
    struct SoughtKey {
        bool active = false, valid = false;
        uint64_t root = 0;
        std::string path;
        int index = -1;
    };
    mutable SoughtKey m_sought;
    mutable std::string m_pathScratch; ///< a key path unscrambled while it is hashed
    mutable std::unique_ptr<ScrambledPathHash> m_scrambledHash; ///< made at the first hashing
    std::string m_undo; ///< the bytes the last ApplyChange replaced
    /// The header image, drawn fresh first when no header was drawn or read yet.
    uint32_t* HeaderImage() const;
    mutable uint32_t m_header[storeformat::kHeaderWords];
    mutable bool m_headerPending = true; ///< m_header is still to be drawn (see HeaderImage)
    int32_t m_scrambleKey = storeformat::kDefaultScrambleKey;
    // Start-up done once, at the first use of the library's object.
    bool m_lazyStart = false;
    mutable std::once_flag m_started;
    // While m_inSync: the list is what m_image (the file's bytes as last read or saved) parses
    // to, but for m_change. m_offsets holds each record's offset in m_image (for the records
    // not yet made, also while not in sync).
    bool m_inSync = false;
    Change m_change;
    nsvc::platform::UnfilledBytes m_image;
    std::vector<int64_t> m_offsets;
    StoreFileMark m_mark; ///< the file as m_image was last read from it or saved to it
    nsvc::platform::UnfilledBytes m_readBuffer;
    nsvc::platform::UnfilledBytes m_readPiece; ///< one piece of a reading over m_image
    nsvc::platform::UnfilledBytes m_saveBuffer;
    std::vector<int64_t> m_saveOffsets;
    // Each place's bytes at the save before, so that a save of every record copies those that
    // did not change (see StoreKeptBytes).
    std::vector<StoreKeptBytes> m_kept;
    // Held by each facade call that reaches the store, for the whole of it, and by Lock.
    mutable std::recursive_mutex m_lock;
    int m_saveError = 0;  ///< Windows error code of the last failed save, else 0
    bool m_swept = false; ///< leftover temporary files were looked for
    nsvc::platform::WriterLock* m_writer = nullptr; ///< held by the outermost StoreWriterStep
    int m_writerDepth = 0;                          ///< StoreWriterSteps under way
    bool m_damagedInPlace = false; ///< a damaged file that could not be kept aside lies there
    // A group: the caller's Locks on one thread. Its first call that reads the file keeps the
    // writers' lock until the group ends; its changes are saved once, at the outermost Unlock.
    int m_groupDepth = 0;
    std::atomic<std::thread::id> m_groupOwner{};
    std::unique_ptr<StoreWriterStep> m_groupStep; ///< the writers' lock the group holds
    bool m_groupDirty = false;                    ///< the list holds changes the file has not
    // The list's handles: record i's is the serial m_handleBase + i; serials up to
    // m_handleBase + m_handleRoom are the list's alone.
    uint64_t m_handleBase = 0;
    uint64_t m_handleRoom = 0;
    // Each record's place by its path hash. Built at the first lookup after the list was
    // reshaped, kept through reloads that replace records in place.
    mutable StorePathTable m_pathTable;
};
