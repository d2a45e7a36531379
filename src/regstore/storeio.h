// The file calls through which the store file is saved, kept in one table so that a test can
// replace one of them (to make the k-th write, flush or rename fail, say) and see what a save
// does when the disk refuses it.
#pragma once
#include <cstddef>
#include <cstdio>

#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// The calls of a save. Each gives 0 on success or a C runtime error number (errno value).
struct StoreFileCalls {
    /// Creates a new, uniquely named file beside \p target for binary writing; \p tempPath
    /// receives its name.
    int (*createTemp)(const char* target, CTxt& tempPath, std::FILE*& file);
    /// Writes \p size bytes (all of them, or it fails).
    int (*write)(std::FILE* file, const void* data, size_t size);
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
