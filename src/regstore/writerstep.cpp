// The store's steps under the writers' lock of its file: the lock taken by the outermost step
// and given back when it ends, the sweep of temporary files left by killed saves before an
// object's first save, and the message of a lock that could not be had.
#include "regstore/writerstep.h"

#include "regstore/regstore.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/filelock.h"

namespace platform = nsvc::platform;

StoreWriterStep::StoreWriterStep(RegStore& store) : m_store(store) {
    if (store.m_writerDepth > 0) {
        ++store.m_writerDepth;
        return;
    }
    auto* lock = new platform::WriterLock(store.m_filePath.Text());
    m_code = lock->Code();
    if (m_code != 0) {
        delete lock;
        store.LockFailed(m_code);
        return;
    }
    store.m_writer = lock;
    store.m_writerDepth = 1;
}

void StoreWriterStep::SweepOnce() {
    // Every save of this file holds the lock while its temporary file exists: what lies there
    // now was left by a save that was killed, whichever process (or id) it had. A reading
    // leaves them (it writes nothing); the first save of each object removes them before it
    // writes its own, so that they never pile up past one killed save per object.
    if (m_code != 0 || m_store.m_swept) return;
    m_store.m_swept = true;
    platform::RemoveLeftTemps(platform::replace::TargetOf(m_store.m_filePath.Text()));
}

StoreWriterStep::~StoreWriterStep() {
    if (m_code != 0 || --m_store.m_writerDepth > 0) return;
    delete m_store.m_writer;
    m_store.m_writer = nullptr;
}

void RegStore::LockFailed(int code) {
    // A lock file that cannot be made is a folder that cannot hold the store's files either.
    const char* step = code == ERROR_LOCK_VIOLATION ? "lock" : "open";
    m_message.Format("DBReg: Cannot %s '%s' (%s)", step, m_filePath.Text(),
                     platform::ErrorText(code).c_str());
    m_saveError = code;
    m_change = Change();
}
