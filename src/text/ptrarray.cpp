// SPtrArray growth and slot moves, and CTxtList's ownership of its texts.
#include <nativesvc/ptrarray.h>

#include <cstdint>
#include <cstring>
#include <new>

// Grows an array of untyped pointers and builds on it a list that owns its CTxt items. Reserve
// does the allocating, SetAtGrow calls it when an index lies beyond the slots, and Add tells from
// m_size whether that worked. The array frees its slots but not what they point to, so CTxtList
// deletes its items before it empties m_list.
IMPLEMENT_DYNAMIC(SPtrArray, CObject)

SPtrArray::~SPtrArray() {
    delete[] m_slots;
}

int SPtrArray::Reserve(int n) {
    if (n <= 0) {
        delete[] m_slots;
        m_slots = nullptr;
        m_allocated = 0;
        m_size = 0;
        return 0;
    }
    if (m_slots == nullptr) {
        int initial = m_initial > n ? m_initial : n;
        void** slots = new (std::nothrow) void*[initial]();
        if (slots == nullptr) return -1;
        m_initial = initial;
        m_slots = slots;
        m_allocated = initial;
        m_size = 0;
        return 0;
    }
    if (n <= m_allocated) return 0;
    int step = m_growBy;
    if (step == 0) {
        // Grows by a quarter, held between 4 and 1024: 8 slots gain 4, 100 gain 25, 10000 gain
        // 1024.
        step = m_allocated / 4;
        if (step < 4) step = 4;
        if (step > 1024) step = 1024;
    }
    int64_t wanted = static_cast<int64_t>(m_allocated) + step;
    int64_t allocation = n > wanted ? n : wanted;
    // Keeps the block's byte count within int32; the sum above is 64-bit so that it cannot wrap
    // first.
    if (allocation > INT32_MAX / static_cast<int64_t>(sizeof(void*))) return -1;
    void** slots = new (std::nothrow) void*[allocation]();
    if (slots == nullptr) return -1;
    std::memcpy(slots, m_slots, sizeof(void*) * static_cast<size_t>(m_allocated));
    delete[] m_slots;
    m_slots = slots;
    m_allocated = static_cast<int32_t>(allocation);
    return 0;
}

void SPtrArray::SetAtGrow(int index, void* p) {
    if (index < 0) return;
    // INT32_MAX is refused first because index + 1 would overflow.
    if (index >= m_allocated && (index == INT32_MAX || Reserve(index + 1) != 0)) return;
    m_slots[index] = p;
    if (m_size <= index) m_size = index + 1;
}

int SPtrArray::Add(void* p) {
    int index = m_size;
    SetAtGrow(index, p);
    // SetAtGrow returns nothing, so an unchanged size is the sign that growing failed.
    return m_size > index ? index : -1;
}

void SPtrArray::RemoveAt(int index, int count) {
    int moved = m_size - (index + count);
    if (moved > 0)
        std::memmove(m_slots + index, m_slots + index + count,
                     sizeof(void*) * static_cast<size_t>(moved));
    m_size -= count;
    // Slots beyond the size hold null.
    for (int i = m_size; i < m_size + count && i < m_allocated; ++i) m_slots[i] = nullptr;
}

int SPtrArray::Find(const void* p) const {
    for (int i = 0; i < m_size; ++i)
        if (m_slots[i] == p) return i;
    return -1;
}

CTxtList::~CTxtList() {
    RemoveAll();
}

CTxt* CTxtList::GetAt(int index) const {
    if (index < 0 || index >= m_list.GetSize()) return nullptr;
    return m_list.GetAt(index);
}

int CTxtList::Add(const char* text) {
    CTxt* item = new (std::nothrow) CTxt(text);
    if (item == nullptr) return -1;
    int index = m_list.Add(item);
    // The array did not take the item, so it is freed here or it would leak.
    if (index < 0) delete item;
    return index;
}

void CTxtList::RemoveAll() {
    constexpr uintptr_t kReleasedPattern = 0xFEEEFEEE;
    for (int i = 0; i < m_list.GetSize(); ++i) {
        CTxt* item = m_list.GetAt(i);
        if (item == nullptr || reinterpret_cast<uintptr_t>(item) == kReleasedPattern) continue;
        item->Free();
        delete item;
    }
    m_list.RemoveAll();
}
