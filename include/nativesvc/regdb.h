// CQMTRegDB: the registry facade and its store. Five registry calls with the arguments and
// result codes of the Windows registry's ANSI functions, served either by the registry itself
// or by a list of value records kept in the store file.
#pragma once
#include <cstdint>

#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/regdbval.h>
#include <nativesvc/wintypes.h>

/// The store object's state and work (not exported: the object holds only a pointer to it).
class RegStore;

/// The fixed numbers of the store file's format, and the built-in scramble key.
namespace storeformat {
inline constexpr int kHeaderWords = 600;
inline constexpr int kHeaderBytes = 2400;
inline constexpr int kIntegrityWord1 = 18, kIntegrityWord2 = 218, kCountWord = 312;
inline constexpr uint32_t kIntegrityValue1 = 0x52C4D81Bu, kIntegrityValue2 = 0x0BD17A3Eu;
/// Word 312 holds the number of records plus this.
inline constexpr uint32_t kCountOffset = 0x00010A00u;
inline constexpr int kDefaultScrambleKey = 23;
} // namespace storeformat

/// The store object. The library builds one when it is loaded (its options read from the
/// registry key HKEY_LOCAL_MACHINE "Software\QMT\RDB": "RDBUse", "RDBV", "RDBKey") and callers
/// reach it through RegDB():
///
///     HKEY key;
///     DWORD disposition;
///     if (RegDB().CreateKey(HKEY_CURRENT_USER, "Software\\Tool", 0, nullptr, 0, KEY_ALL_ACCESS,
///                           nullptr, &key, &disposition) == ERROR_SUCCESS)
///         RegDB().SetValue(key, "Name", 0, REG_SZ, (const BYTE*)"value", 6);
///
/// With the store not in use every call goes to the registry unchanged. With it in use, a key
/// and its one value are one record; OpenKey, CreateKey, SetValue and DeleteKey read the store
/// file first, under the writers' lock of the file (RDB.dat.lock) that every process and store
/// object takes around its load, change and save, so none loses another's change; every
/// change rewrites the file (a save never leaves a partial file: it writes a temporary file,
/// flushes it and replaces the old file in one step), except inside a group (Lock ... Unlock),
/// whose changes are saved once at its end.
///
/// A store handle names a record until the list is next reloaded (the next OpenKey, CreateKey
/// or DeleteKey on the store); after that it is no record's handle and is handed to the
/// registry, which answers ERROR_INVALID_HANDLE. Store handles need no closing; registry
/// handles that the facade gives back are the caller's to close (CloseKey takes either).
///
/// Threads: the five facade calls may be made from any thread. Those that reach the store run
/// one at a time on an object (its lock is held while the list is read, changed and saved);
/// those that go to the registry take no lock of the store's. A sequence of calls is one step
/// between Lock and Unlock. The other members (Load, Save, FindKey, the records...) take no
/// lock of the object's: they are for a caller that owns the object alone or holds Lock (Load
/// and Save do take the writers' lock of the file, each for itself).
class NSVC_API CQMTRegDB {
  public:
    /// The library's store object. Its start-up (options from the registry, the store file's
    /// path from NATIVESVC_STORE_FILE or the platform's default, its folder created) runs at the
    /// first call that needs it, not while the library is being loaded.
    CQMTRegDB();
    /// A store object of its own on \p filePath (for tools and tests), with the given options;
    /// its folder is not created.
    CQMTRegDB(const char* filePath, int useFlag, int verbosity,
              int scrambleKey = storeformat::kDefaultScrambleKey);
    /// Destroys every record; nothing is saved.
    ~CQMTRegDB();
    CQMTRegDB(const CQMTRegDB&) = delete;
    CQMTRegDB& operator=(const CQMTRegDB&) = delete;

    /// RegOpenKeyExA. On the store: 0 with the record's handle, or 3 (ERROR_PATH_NOT_FOUND) and
    /// a null handle. A sub key path holding "Microsoft" (any case) always goes to the registry.
    LONG OpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
    /// RegCreateKeyExA. On the store: 0, the handle, and REG_OPENED_EXISTING_KEY or
    /// REG_CREATED_NEW_KEY (then the store file is saved). A save that fails gives the Windows
    /// error code of the file call that failed, a null handle, and no new record.
    LONG CreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                   REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                   LPDWORD disposition);
    /// RegQueryValueExA. On the store the record's one value comes back whatever name is asked
    /// for: REG_BINARY or REG_SZ (with its terminating zero). Never writes more than \p length
    /// says: a longer value gives ERROR_MORE_DATA with the length needed in \p length; a null
    /// \p data gives only the type and length.
    LONG QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                    LPDWORD length);
    /// RegSetValueExA. On the store: REG_SZ takes the text within \p length bytes (up to the
    /// first zero there, else all of them), REG_BINARY \p length bytes (0 bytes: the empty
    /// text); other types keep the data. The file is read first: a change another process saved
    /// meanwhile is kept, and the change goes to the file's record of the key (\p key keeps
    /// naming it; ERROR_KEY_DELETED when another process deleted the key). Every type renames and
    /// restamps the value and saves the file. Binary data that is null with a length above 0, or
    /// longer than 2 GiB, gives ERROR_INVALID_PARAMETER and changes nothing. A save that fails
    /// gives the Windows error code of the file call that failed, and the record keeps the value
    /// the file holds (the reason is in Message()).
    LONG SetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                  DWORD length);
    /// RegDeleteKeyA. On the store: removes the record with exactly this path (those below it
    /// stay) and saves; 0 also when there is none. A save that fails gives the Windows error
    /// code of the file call that failed, and the record stays.
    LONG DeleteKey(HKEY root, LPCSTR subKey);
    /// RegCloseKey for a handle that OpenKey or CreateKey gave back: a registry handle is
    /// closed; a store handle (whether it still names a record or not) needs no closing and a
    /// predefined root is left alone, both 0.
    LONG CloseKey(HKEY key);

    /// The first record with this root and key path (ASCII case ignored), or null.
    CQMTRegDBVal* FindKey(HKEY root, const char* keyPath) const;
    /// The record that \p handle names in the current list, or null.
    CQMTRegDBVal* FindHandle(HKEY handle) const;
    /// Destroys every record and empties the list.
    void ClearRecords();
    /// Tells the store that the list was changed in memory (the facade's changes say so
    /// themselves); the next Load then parses the file whatever it holds.
    void Changed();

    /// Rebuilds the list from the store file. When the file holds exactly the bytes that the
    /// list was last read from or saved as, the list is already what parsing them would build:
    /// it is kept, and its records only get new handles, as new records would.
    /// \returns the file's size after a good read; 1 the file was missing or empty, 2 it could
    /// not be opened, 3 it could not be read whole (each then replaced by a fresh empty store);
    /// for a damaged file (failed integrity check, shorter than its header, records running past
    /// its end) the result of the fresh Save after the file was kept aside as FILE.bad and
    /// "RegDB: %s corrupted1" (integrity) or "RegDB: %s corrupted2" (lengths) was logged. When
    /// FILE.bad cannot be had, the damaged file is kept as FILE.bad1 (up to .bad99, the first
    /// free), else left where it is and never saved over (the result is then -1, and saves
    /// fail with ERROR_FILE_CORRUPT until a Load can keep it aside); the message and the log say
    /// which.
    /// Only the records whose bytes changed since the list was last read or saved are parsed;
    /// the others are kept with new handles. Runs under the writers' lock of the file: -1 (and
    /// "DBReg: Cannot lock ...") when another writer keeps it past the wait; when the lock file
    /// cannot be made, the file is read but nothing is written (damage stays in place).
    int Load();
    /// Rewrites the store file from the list (a new header first when \p fresh): the header and
    /// the records go to a temporary file beside it, which is flushed to the disk and renamed
    /// over the old file. \returns 0; 1 when the new file is in place but could not be made
    /// durable ("DBReg: Saved '%s' but cannot make it durable (%s)"); or -1 with the reason in
    /// the message ("DBReg: Cannot open '%s' (%s)", or Cannot write, Cannot flush, Cannot
    /// replace, Cannot lock), the old file then as it was; a save that goes through empties
    /// the message. A folder in the file's place is refused (ERROR_ACCESS_DENIED). A Save of
    /// the caller's checks every record against the bytes it kept, so fields changed directly
    /// are written; the facade's saves write the one record they changed into the bytes of the
    /// save before (a field changed directly in another record meanwhile is saved by the next
    /// Save of the caller's, or after Changed()).
    int Save(int fresh);
    /// Fills a 600-word header image with random filler and the two integrity words.
    static void MakeFreshHeader(uint32_t* header);
    /// true when \p header (600 words) holds both integrity words.
    static bool HeaderIsIntact(const uint32_t* header);

    /// The last diagnostic of Load or Save. While other threads use the store, read it between
    /// Lock and Unlock.
    const char* Message() const;
    /// Copies the last diagnostic of Load or Save into \p out, under the store's lock: safe
    /// while other threads use the store. Empty after a save that went through.
    void CopyMessage(CTxt& out) const;
    /// Takes the store's lock for the calling thread (the lock is recursive) and opens a group:
    /// the facade calls it makes until the matching Unlock run as one step for other threads
    /// and for other writers of the file, and their changes are saved once, at the outermost
    /// Unlock, not at each call. The group's first call that reaches the store reads the file
    /// and keeps the writers' lock of the file (RDB.dat.lock) until the group ends, so the file
    /// cannot change under the group: keep groups short, other processes wait for it.
    ///
    ///     RegDB().Lock();
    ///     if (RegDB().CreateKey(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
    ///                           nullptr) == ERROR_SUCCESS)
    ///         RegDB().SetValue(key, "Name", 0, REG_SZ, data, size);
    ///     LONG saved = RegDB().Unlock(); // the one save of both changes
    void Lock() const;
    /// Gives back one Lock of the calling thread. The outermost one saves the group's changes
    /// (when there are any): \returns 0, or the Windows error code of the file call that failed,
    /// the reason then in Message() and the list put back as the file holds it (the handles the
    /// group was given then name no record). ERROR_NOT_LOCKED (158), and nothing else done,
    /// when the calling thread holds no Lock.
    LONG Unlock() const;
    int UseFlag() const;
    int Verbosity() const;
    int ScrambleKey() const;
    const char* FilePath() const;
    int GetRecordCount() const;
    /// Record \p index of the list (null out of range). A record read from the file is made
    /// when it is first touched, here or by a lookup or its handle: it takes no lock.
    CQMTRegDBVal* GetRecord(int index) const;
    const uint32_t* Header() const;

    /// What ParseImage found.
    enum ImageStatus {
        kImageGood = 0,
        kImageShort = 1,
        kImageNotOurs = 2,
        kImageOverrun = 3,
        kImageTrailing = 4
    };
    /// Rebuilds the list from a store file's bytes (copied: the records are made from the copy
    /// when first touched), without touching any file: the header image
    /// from the first 2400 bytes when there are that many, then the records that word 312
    /// announces, each read within the bytes given. \returns kImageGood; kImageShort (fewer than
    /// 2400 bytes: header image unchanged, no records); kImageNotOurs (an integrity word
    /// differs: no records); kImageOverrun (a record runs past the end: the records before it
    /// stay in the list); kImageTrailing (bytes follow the last announced record: the count
    /// says fewer records than the file holds; the announced ones are in the list).
    ImageStatus ParseImage(const unsigned char* bytes, int64_t size);

  private:
    RegStore* m_impl; ///< owned
};

static_assert(sizeof(void*) == 8, "store handles and roots are 64-bit handle values");

/// The library's one store object, built when the library is loaded.
NSVC_API CQMTRegDB& RegDB();

/// Reads the option \p valueName of the registry key HKEY_LOCAL_MACHINE "Software\QMT\<keyName>"
/// (32-bit view) into \p result as text; \p keyName null means the running executable's file
/// name without folder and extension. With \p createFlag 1 the key is created when missing.
/// A missing value takes \p defaultText (null: empty), which is then written as REG_SZ; a
/// value longer than 10,000 bytes also gives the default, but is not written over.
/// \returns 0; -1 when the executable or the key cannot be had (result empty); -2 when the value
/// could not be read and the default was not written (result holds the default).
NSVC_API int ReadOption(const char* valueName, CTxt& result, const char* defaultText,
                        const char* keyName, int createFlag);
