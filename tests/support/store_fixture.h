// Store fixtures: a store object of its own on a file in a fresh folder, and readers of the
// store file's bytes (header words, little-endian numbers, scrambled counted texts).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nativesvc/regdb.h>
#include "support/tempdir.h"

namespace nsvc::test {

/// Word \p index (0 to 599) of a store file's header.
uint32_t HeaderWord(const std::string& file, int index);
/// \p bytes with the 32-bit word \p index replaced by \p value.
std::string WithWord(std::string bytes, int index, uint32_t value);
/// The counted-text record of \p text scrambled with \p key, as the store file holds it.
std::string CountedScrambled(const std::string& text, int key);
/// \p value as \p bytes little-endian bytes.
std::string LittleEndian(uint64_t value, int bytes);

/// Sends this process's log (and that of the children it starts) to a folder of its own, so
/// that no other test program's lines mix in. Takes effect when called before the first log line.
void UsePrivateLog();
/// The current size of this process's log file (0 while none is open).
size_t LogEnd();
/// The messages of the log lines with tag \p tag written after byte \p since, in order.
std::vector<std::string> LogMessages(const char* tag, size_t since);

/// Each test gets a folder and a store object (in use, verbosity 0) on "<folder>/store/RDB.dat".
class StoreTest : public TempDirTest {
  protected:
    /// Gives the process its private log, then the folder and the store object.
    void SetUp() override;
    void TearDown() override;
    /// A new store object on the same file (as another process would load it).
    std::unique_ptr<CQMTRegDB> Reopen(int verbosity = 0) const;
    /// Creates \p path under HKEY_LOCAL_MACHINE and sets its REG_SZ value \p name to \p text.
    HKEY Put(CQMTRegDB& store, const char* path, const char* name, const char* text);
    /// Puts \p count keys "Software\Kept<i>" with the value "n" = "old <i>" into m_store.
    void PutKept(int count);
    std::string StoreBytes() const { return ReadFileBytes(m_path); }
    /// How many file calls (those a FaultyCalls reaches by default) the reading that a facade
    /// call of \p store makes first takes right after another such reading: none while no other
    /// writer has replaced the file. Renews the store's handles.
    static int ReadingCalls(CQMTRegDB& store);

    std::string m_path;
    std::unique_ptr<CQMTRegDB> m_store;
};

} // namespace nsvc::test
