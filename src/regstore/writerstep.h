// StoreWriterStep: one step of a store object under the writers' lock of its file. Private to
// the library (not exported): the store's load, save and facade calls make one each.
#pragma once

class RegStore;

/// One step of the store's under the writers' lock of its file (RDB.dat.lock), which excludes
/// the writers of other processes and other store objects: a load, a save, or a facade call's
/// load-change-save. Steps nest; the outermost takes the lock and gives it back. An object's
/// first save removes the temporary files that killed saves left (SweepOnce).
///
///     StoreWriterStep step(store);
///     if (step.Code() != 0) return step.Code();   // not held: change nothing
class StoreWriterStep {
  public:
    explicit StoreWriterStep(RegStore& store);
    ~StoreWriterStep();
    StoreWriterStep(const StoreWriterStep&) = delete;
    StoreWriterStep& operator=(const StoreWriterStep&) = delete;
    /// 0 while the lock is held; else the Windows code why not (the store's message says it).
    int Code() const { return m_code; }
    /// Removes the temporary files that killed saves of the file left, once for each store
    /// object (a save calls it before it writes its own); nothing while the lock is not held.
    void SweepOnce();

  private:
    RegStore& m_store;
    int m_code = 0;
};
