// SPtrArray growth and slot moves, the typed view, CTxtList ownership, and the run-time class
// records of the class library.
#include <gtest/gtest.h>

#include <vector>

#include <nativesvc/exception.h>
#include <nativesvc/typedptrarray.h>
#include <nativesvc/ptrarray.h>

namespace {

// Checks the pointer array, its typed view, the text list and the class records through sizes,
// capacities and returned pointers. The pointers stored are addresses within this one static
// array, so slot i is recognisable by its address and the ints themselves are never read. Each
// test builds its own containers and shares nothing else, so the tests can run in any order.
int g_slots[5000];

TEST(SPtrArray, GrowsByAQuarterBetweenFourAnd1024) {
    SPtrArray a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetAllocated(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(a.Add(&g_slots[i]), i);
        // A capacity is noted only when it changes, so seen holds one entry per reallocation.
        if (seen.empty() || seen.back() != a.GetAllocated()) seen.push_back(a.GetAllocated());
    }
    std::vector<int> start(seen.begin(), seen.begin() + 7);
    EXPECT_EQ(start, (std::vector<int>{10, 14, 18, 22, 27, 33, 41}));
    for (size_t i = 1; i < seen.size(); ++i) {
        int step = seen[i] - seen[i - 1];
        // Integer division sets the step: 10 / 4 = 2 is raised to 4, giving 14; 22 / 4 = 5 gives
        // 27; 4241 / 4 = 1060 is cut to 1024, giving 5265.
        int expected = seen[i - 1] / 4 < 4 ? 4 : (seen[i - 1] / 4 > 1024 ? 1024 : seen[i - 1] / 4);
        EXPECT_EQ(step, expected) << "after " << seen[i - 1];
    }
    // 5000 adds are enough to reach the upper limit: the last growth is 4241 to 5265.
    EXPECT_EQ(seen.back() - seen[seen.size() - 2], 1024);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.GetAt(i), &g_slots[i]);
}

TEST(SPtrArray, ElevenAddsHoldFourteenSlots) {
    SPtrArray a;
    for (int i = 0; i < 11; ++i) a.Add(&g_slots[i]);
    EXPECT_EQ(a.GetAllocated(), 14);
    EXPECT_EQ(a.GetSize(), 11);
}

TEST(SPtrArray, FindRemoveAtAndSetAtGrow) {
    SPtrArray a;
    for (int i = 0; i < 5; ++i) a.Add(&g_slots[i]);
    EXPECT_EQ(a.Find(&g_slots[3]), 3);
    EXPECT_EQ(a.Find(&g_slots[9]), -1);
    a.RemoveAt(0, 1);
    EXPECT_EQ(a.GetSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.GetAt(i), &g_slots[i + 1]);
    // The slots now hold elements 1, 2, 3, 4; taking two from index 1 leaves 1 and 4.
    a.RemoveAt(1, 2);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetAt(1), &g_slots[4]);
    // Writing past the end raises the size from 2 to 21, and the skipped slots must read as null.
    a.SetAtGrow(20, &g_slots[20]);
    EXPECT_EQ(a.GetSize(), 21);
    EXPECT_EQ(a.GetAt(2), nullptr);
    EXPECT_EQ(a.GetAt(20), &g_slots[20]);
    EXPECT_GE(a.GetAllocated(), 21);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetAllocated(), 0);
    EXPECT_EQ(a.Find(&g_slots[4]), -1);
}

TEST(SPtrArray, ReserveAndGrowBy) {
    SPtrArray a;
    EXPECT_EQ(a.Reserve(3), 0);
    EXPECT_EQ(a.GetAllocated(), 10);
    EXPECT_EQ(a.Reserve(8), 0);
    EXPECT_EQ(a.GetAllocated(), 10);
    a.SetGrowBy(100);
    EXPECT_EQ(a.Reserve(11), 0);
    // The eleventh slot exceeds 10, so the set step applies: 10 + 100 = 110.
    EXPECT_EQ(a.GetAllocated(), 110);
    EXPECT_EQ(a.Reserve(500), 0);
    // One step would give only 210, so the request itself becomes the capacity.
    EXPECT_EQ(a.GetAllocated(), 500);
    EXPECT_EQ(a.GetSize(), 0);
    SPtrArray big;
    EXPECT_EQ(big.Reserve(50), 0);
    EXPECT_EQ(big.GetAllocated(), 50);
}

TEST(CTypedPtrArray, GivesTypedPointers) {
    CTypedPtrArray<SPtrArray, int*> a;
    EXPECT_EQ(a.Add(&g_slots[7]), 0);
    int* p = a.GetAt(0);
    EXPECT_EQ(p, &g_slots[7]);
    EXPECT_EQ(a[0], &g_slots[7]);
    EXPECT_EQ(a.Find(&g_slots[7]), 0);
    // The view adds types only; its class record is still the base array's.
    EXPECT_STREQ(a.GetRuntimeClass()->m_lpszClassName, "SPtrArray");
}

TEST(CTxtList, OwnsItsTexts) {
    CTxtList list;
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.Add("two"), 1);
    list.List().Add(nullptr); // a null slot is skipped when the list empties itself
    EXPECT_STREQ(list.GetAt(1)->Text(), "two");
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(list.GetSize()), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
    list.Add("three"); // released by the destructor (the sanitizer build checks for leaks)
}

TEST(RuntimeClass, RecordsNameSchemaAndBase) {
    SPtrArray a;
    const CRuntimeClass* cls = a.GetRuntimeClass();
    EXPECT_STREQ(cls->m_lpszClassName, "SPtrArray");
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(cls->m_nObjectSize, static_cast<int>(sizeof(SPtrArray)));
    EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(a.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_EQ(cls->CreateObject(), nullptr);
    CObject* e = new CException;
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    // Starts non-empty so that the check below proves the buffer was cleared even though the call
    // returns false.
    char message[8] = "x";
    EXPECT_FALSE(static_cast<CException*>(e)->GetErrorMessage(message, sizeof message));
    EXPECT_STREQ(message, "");
    static_cast<CException*>(e)->Delete();
}

} // namespace
