// The file calls through which the store file is saved, kept in one table so that a test can
// replace one of them (to make the k-th write, flush or rename fail, say) and see what a save
// does when the disk refuses it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// One run of bytes of a gathered write.
struct StorePiece {
    const void* data;
    size_t size;
};

/// The calls of a save. Each gives 0 on success or a C runtime error number (errno value).
struct StoreFileCalls {
    /// Creates a new, uniquely named file beside \p target for binary writing, named
    /// "TARGET.PID-N.tmp" after the process that owns it; \p tempPath receives its name.
    int (*createTemp)(const char* target, CTxt& tempPath, std::FILE*& file);
    /// Writes the \p count pieces one after the other (all of their bytes, or it fails).
    int (*write)(std::FILE* file, const StorePiece* pieces, int count);
    /// Forces what was written onto the disk.
    int (*flush)(std::FILE* file);
    /// Closes the file.
    int (*close)(std::FILE* file);
    /// Puts \p source in the place of \p target in one step (a read-only target too).
    int (*replace)(const char* source, const char* target);
    /// Deletes a file.
    int (*remove)(const char* path);
};

/// The calls every save uses. Tests may change entries and must restore them
/// (DefaultStoreFileCalls gives the originals).
StoreFileCalls& StoreFileCallsInUse();
/// The real file calls.
const StoreFileCalls& DefaultStoreFileCalls();

/// true when \p fileName is the name of a save's temporary file of the store file named
/// \p storeName (both without folder); \p pid receives its owner's process id.
bool TempOwner(const char* fileName, const char* storeName, uint32_t& pid);
/// Removes the temporary files beside \p target that saves of processes no longer running
/// left behind (a save killed between creating and renaming its file). Those of running
/// processes, this one included, are left alone. \returns how many were removed.
int RemoveAbandonedTemps(const char* target);
