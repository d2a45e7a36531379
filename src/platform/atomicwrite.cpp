// The atomic write over the call table: temporary file, sync, rename, folder sync. OS-independent
// code only; the target OS adds the link, permission and read-only rules (replace::*).
#include "platform/atomicwrite.h"

#include <atomic>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/files.h"

namespace nsvc::platform {
namespace {

std::atomic<unsigned> g_serial{0};

AtomicWriteResult Failed(AtomicWriteResult result, const char* call, const std::string& path,
                         int code) {
    result.code = RecordFailure(call, path.c_str(), code);
    result.call = call;
    return result;
}

/// Creates the temporary file under a name no other write uses; a name left by an earlier
/// process with the same id is skipped.
int CreateTemp(const std::string& target, std::string& temp, FileHandle& file) {
    int rc = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempFileName(target.c_str(), ++g_serial);
        rc = Sys().open(temp.c_str(), OpenFor::CreateNew, file);
        if (rc != ERROR_FILE_EXISTS && rc != ERROR_ALREADY_EXISTS) return rc;
    }
    return rc;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

/// Makes the rename durable where the rename alone is not: the folder's entries are synced.
AtomicWriteResult SyncFolder(AtomicWriteResult result, const std::string& target) {
    if (Sys().openFolder == nullptr) return result;
    std::string folder = FolderOf(target);
    FileHandle handle = kNoFile;
    int rc = Sys().openFolder(folder.c_str(), handle);
    if (rc != 0) return Failed(result, "open folder", folder, rc);
    rc = Sys().sync(handle);
    int closed = Sys().close(handle);
    if (rc != 0) return Failed(result, "sync folder", folder, rc);
    if (closed != 0) return Failed(result, "close folder", folder, closed);
    return result;
}

/// Writes the pieces, syncs and closes the temporary file; \p call names a failed step.
int FillTemp(FileHandle file, const std::string& target, const WritePiece* pieces, size_t count,
             const char*& call) {
    call = "set permissions";
    int rc = replace::MatchPermissions(file, target);
    for (size_t i = 0; rc == 0 && i < count; ++i)
        if ((rc = WriteFully(file, pieces[i].data, pieces[i].size)) != 0) call = "write";
    if (rc == 0 && (rc = Sys().sync(file)) != 0) call = "sync";
    int closed = Sys().close(file);
    if (rc == 0 && closed != 0) call = "close", rc = closed;
    return rc;
}

} // namespace

std::string TempFileName(const char* target, unsigned serial) {
    return std::string(target) + ".~" + std::to_string(replace::ProcessId()) + "-" +
           std::to_string(serial) + ".tmp";
}

bool IsTempFileOf(const std::string& name, const std::string& targetName, unsigned long& pid) {
    std::string head = targetName + ".~";
    if (name.compare(0, head.size(), head) != 0 || name.size() < head.size() + 7) return false;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    std::string middle = name.substr(head.size(), name.size() - head.size() - 4);
    size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size()) return false;
    if (middle.find_first_not_of("0123456789-") != std::string::npos ||
        middle.find('-', dash + 1) != std::string::npos)
        return false;
    pid = std::strtoul(middle.substr(0, dash).c_str(), nullptr, 10);
    return true;
}

AtomicWriteResult WriteFileAtomically(const char* path, const WritePiece* pieces, size_t count) {
    AtomicWriteResult result;
    std::string target = replace::TargetOf(path);
    std::string temp;
    FileHandle file = kNoFile;
    int rc = CreateTemp(target, temp, file);
    if (rc != 0) return Failed(result, "open", target, rc);
    const char* call = "";
    rc = FillTemp(file, target, pieces, count, call);
    if (rc == 0) {
        bool readOnly = replace::AllowReplace(target);
        call = "rename";
        rc = Sys().rename(temp.c_str(), target.c_str());
        if (readOnly) replace::KeepReadOnly(target); // the new file, or the old one still there
    }
    if (rc != 0) {
        Sys().remove(temp.c_str()); // a temporary file that stays is the lesser harm
        return Failed(result, call, target, rc);
    }
    result.replaced = true;
    return SyncFolder(result, target);
}

int ReplaceFileAtomically(const char* source, const char* target) {
    replace::AllowReplace(target); // the moved file keeps its own attributes
    int rc = Sys().rename(source, target);
    if (rc != 0) return RecordFailure("rename", target, rc);
    return SyncFolder(AtomicWriteResult{}, target).code;
}

AtomicWriteResult WriteFileAtomically(const char* path, const void* data, size_t size) {
    WritePiece piece{data, size};
    return WriteFileAtomically(path, &piece, 1);
}

} // namespace nsvc::platform
