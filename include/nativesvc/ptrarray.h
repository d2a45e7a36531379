// SPtrArray: the growable array of untyped pointers (never owning what the slots point to),
// and CTxtList, a list that owns its texts.
#pragma once
#include <cstdint>

#include <nativesvc/object.h>
#include <nativesvc/typedptrarray.h>
#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// Growable array of untyped pointers. Slots beyond the size hold null. Growth: 10 slots
/// first, then by a quarter (at least 4, at most 1,024) unless a grow-by step is set.
class NSVC_API SPtrArray : public CObject {
    DECLARE_DYNAMIC(SPtrArray)
  public:
    SPtrArray() = default;
    SPtrArray(const SPtrArray&) = delete;
    SPtrArray& operator=(const SPtrArray&) = delete;
    /// Releases the slot block (not the objects).
    ~SPtrArray() override;

    int GetSize() const { return m_size; }
    /// The pointer in slot \p index; the caller keeps 0 <= index < size.
    void* GetAt(int index) const { return m_slots[index]; }
    /// Makes room for \p n slots; n = 0 releases the block. \returns 0, or -1 when memory runs
    /// out (the array is unchanged).
    int Reserve(int n);
    /// Stores \p p at \p index, growing the block and the size as needed; stores nothing when
    /// memory runs out.
    void SetAtGrow(int index, void* p);
    /// Appends \p p. \returns its index, or -1 when memory runs out.
    int Add(void* p);
    /// Removes \p count slots from \p index on, moving the later ones down. Neither is checked.
    void RemoveAt(int index, int count = 1);
    /// \returns the index of the first slot holding \p p, or -1.
    int Find(const void* p) const;
    /// Releases the block; size 0.
    void RemoveAll() { Reserve(0); }
    /// Sets the growth step; 0 means automatic.
    void SetGrowBy(int growBy) { m_growBy = growBy; }
    int GetAllocated() const { return m_allocated; }

  private:
    void** m_slots = nullptr;
    int32_t m_size = 0;
    int32_t m_allocated = 0;
    int32_t m_growBy = 0;
    int32_t m_initial = 10;
};

/// A list of heap-allocated texts that it owns and deletes.
class NSVC_API CTxtList {
  public:
    CTxtList() = default;
    CTxtList(const CTxtList&) = delete;
    CTxtList& operator=(const CTxtList&) = delete;
    ~CTxtList();

    /// The text at \p index, or null when index is negative or not below the size.
    CTxt* GetAt(int index) const;
    /// Appends a new text holding a copy of \p text. \returns its index, or -1.
    int Add(const char* text);
    int GetSize() const { return m_list.GetSize(); }
    /// Deletes every text and empties the array.
    void RemoveAll();
    /// The underlying typed array (the list owns its elements).
    CTypedPtrArray<SPtrArray, CTxt*>& List() { return m_list; }

  private:
    CTypedPtrArray<SPtrArray, CTxt*> m_list;
};
