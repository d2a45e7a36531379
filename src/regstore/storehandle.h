// Store handles: the values by which callers hold a store record. Each carries a tag that no
// registry handle has and a serial number that no other record ever gets, so a handle kept
// across a reload of the list can never pass for another record.
#pragma once
#include <cstdint>

/// The tag in the top byte of every store handle (registry handles are small numbers or the
/// sign-extended predefined root keys).
constexpr uint64_t kStoreHandleTag = 0x5D00000000000000ull;
constexpr uint64_t kStoreHandleTagMask = 0xFF00000000000000ull;

/// A handle value not given before in this process.
uint64_t NewStoreHandle();
/// The first of \p count serials in a row that no other handle of this process has or will
/// have: a store's list numbers its records from it.
uint64_t NewStoreHandleBlock(uint64_t count);

/// true when \p value has the store handles' tag (it may still name no record of the list).
inline bool HasStoreHandleTag(uint64_t value) {
    return (value & kStoreHandleTagMask) == kStoreHandleTag;
}
