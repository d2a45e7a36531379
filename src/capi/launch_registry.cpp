// The C interface over the launcher and the registry facade. Registry handles cross as 64-bit
// values (the store's handles use the top byte), results are the registry's own codes.
#include "capi/guard.h"

#include <nativesvc/launch.h>
#include <nativesvc/regdb.h>

using nsvc::capi::Guard;

namespace {

// Turns C calls into calls on the launcher and the registry facade. KeyOf and ValueOf convert a
// handle by way of uintptr_t, so the number that open or create hands out comes back as the same
// HKEY in a later query, set, delete or close. Required pointers are tested first, then the work
// runs inside Guard. The store's lock is a pair of separate calls, so it can span several registry
// calls.
HKEY KeyOf(nsvc_hkey key) {
    return reinterpret_cast<HKEY>(static_cast<uintptr_t>(key));
}

// uintptr_t is unsigned, so a 32-bit handle 0x80000002 becomes 0x0000000080000002, with no sign
// bits spread into the upper half.
nsvc_hkey ValueOf(HKEY key) {
    return static_cast<nsvc_hkey>(reinterpret_cast<uintptr_t>(key));
}

} // namespace

extern "C" {

int32_t nsvc_launch_file(const char* command, int32_t show_errors) {
    if (command == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return FileLaunch(command, show_errors); });
}

int32_t nsvc_launch_view_in_browser(const char* target, int32_t wait) {
    if (target == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return ViewInBrowser(target, wait); });
}

int32_t nsvc_reg_open_key(nsvc_hkey root, const char* sub_key, uint32_t options, uint32_t access,
                          nsvc_hkey* result) {
    if (sub_key == nullptr || result == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t {
        // Starts as null so that an open that leaves it alone stores 0 in the caller's result and
        // not an undefined value.
        HKEY key = nullptr;
        LONG code = RegDB().OpenKey(KeyOf(root), sub_key, options, access, &key);
        *result = ValueOf(key);
        return code;
    });
}

int32_t nsvc_reg_create_key(nsvc_hkey root, const char* sub_key, uint32_t reserved, char* key_class,
                            uint32_t options, uint32_t access, nsvc_hkey* result,
                            uint32_t* disposition) {
    if (sub_key == nullptr || result == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t {
        HKEY key = nullptr;
        // The facade is given a local here, because the caller may pass null for disposition when
        // the answer does not matter.
        DWORD how = 0;
        LONG code = RegDB().CreateKey(KeyOf(root), sub_key, reserved, key_class, options, access,
                                      nullptr, &key, &how);
        *result = ValueOf(key);
        if (disposition != nullptr) *disposition = how;
        return code;
    });
}

int32_t nsvc_reg_query_value(nsvc_hkey key, const char* name, uint32_t* reserved, uint32_t* type,
                             uint8_t* data, uint32_t* length) {
    // The pointers are not tested here: null ones reach the facade as null, since the casts below
    // keep each address as it is.
    return Guard([&]() -> int32_t {
        // DWORD is 32 bits on both targets but not always the same C type as uint32_t.
        static_assert(sizeof(DWORD) == sizeof(uint32_t));
        return RegDB().QueryValue(KeyOf(key), name, reinterpret_cast<LPDWORD>(reserved),
                                  reinterpret_cast<LPDWORD>(type), data,
                                  reinterpret_cast<LPDWORD>(length));
    });
}

int32_t nsvc_reg_set_value(nsvc_hkey key, const char* name, uint32_t reserved, uint32_t type,
                           const uint8_t* data, uint32_t length) {
    return Guard([&]() -> int32_t {
        return RegDB().SetValue(KeyOf(key), name, reserved, type, data, length);
    });
}

int32_t nsvc_reg_delete_key(nsvc_hkey root, const char* sub_key) {
    if (sub_key == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t { return RegDB().DeleteKey(KeyOf(root), sub_key); });
}

int32_t nsvc_reg_close_key(nsvc_hkey key) {
    return Guard([&]() -> int32_t { return RegDB().CloseKey(KeyOf(key)); });
}

int32_t nsvc_regstore_message(char* out, int32_t out_size, int32_t* needed) {
    return Guard([&] {
        // Copied under the store's lock: another thread's load or save may be replacing it.
        CTxt message;
        RegDB().CopyMessage(message);
        // Measured on the local copy, so the length and the bytes belong to the same message even
        // if the store's one changes meanwhile.
        size_t length = std::strlen(message.Text());
        return nsvc::capi::PutText(message.Text(), length, static_cast<int32_t>(length), out,
                                   out_size, needed);
    });
}

int32_t nsvc_regstore_lock(void) {
    return Guard([] {
        // The lock is meant to stay held after this call returns; the caller ends it with
        // nsvc_regstore_unlock.
        RegDB().Lock();
        return 0;
    });
}

int32_t nsvc_regstore_unlock(void) {
    return Guard([]() -> int32_t { return RegDB().Unlock(); });
}

} // extern "C"
