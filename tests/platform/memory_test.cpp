// Task memory's large-fill advice: only a hint about how the block is backed, so whatever pages
// the system chooses (large, small, populated ahead or not) the block's bytes are the caller's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/memory.h"

namespace {

using nsvc::platform::AdviseLargeFill;
using nsvc::platform::TaskMemAlloc;
using nsvc::platform::TaskMemFree;

// A byte that differs from its neighbours and from zero, so a page lost or zeroed shows.
char PatternAt(size_t i) {
    return static_cast<char>('A' + (i * 7 + i / 4096) % 26);
}

TEST(LargeFill, TheAdviceKeepsWhatTheBlockHoldsAndWhatIsWrittenAfter) {
    struct {
        const char* name;
        size_t size;
        size_t offset;  // where the advised part starts inside the block (not page-aligned)
        size_t written; // bytes written before the advice
    } cases[] = {
        {"smaller than a page", 100, 3, 100},
        {"a few pages, half written first", 5 * 4096 + 17, 1, 2 * 4096},
        {"a large body", (9u << 20) + 123, 4093, 1u << 20},
        {"a large body written whole first", (4u << 20) + 1, 0, (4u << 20) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* block = static_cast<char*>(TaskMemAlloc(c.offset + c.size));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < c.written; ++i) block[c.offset + i] = PatternAt(i);
        AdviseLargeFill(block + c.offset, c.size);
        for (size_t i = 0; i < c.written; ++i)
            if (block[c.offset + i] != PatternAt(i)) {
                ADD_FAILURE() << "byte " << i << " written before the advice changed";
                break;
            }
        for (size_t i = c.written; i < c.size; ++i) block[c.offset + i] = PatternAt(i);
        size_t wrong = 0;
        for (size_t i = 0; i < c.size; ++i) wrong += block[c.offset + i] != PatternAt(i);
        EXPECT_EQ(wrong, 0u);
        TaskMemFree(block);
    }
}

} // namespace
