// The C interface over the delimited fields, the case-insensitive comparison and search, and
// the file and environment chores.
#include "capi/guard.h"

#include <nativesvc/fields.h>

using nsvc::capi::Guard;

extern "C" {

int32_t nsvc_field_count(const char* record, char separator) {
    return Guard([&] { return FieldCount(record, separator); });
}

int32_t nsvc_field_get(const char* record, char separator, int32_t from, int32_t to, char* out,
                       int32_t out_size, int32_t* needed) {
    if (!nsvc::capi::BufferUsable(out, out_size)) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t {
        // The range's whole length first, from the record itself: the caller's buffer then takes
        // it whole or not at all, and no length passes through an int before it is checked.
        const char* start = nullptr;
        size_t length = 0;
        int32_t code = FieldSpan(record, separator, from, to, start, length);
        int32_t result = code < 0 || length > static_cast<size_t>(INT32_MAX)
                             ? code
                             : static_cast<int32_t>(length);
        return nsvc::capi::PutText(start, length, result, out, out_size, needed);
    });
}

int32_t nsvc_field_get_text(const char* record, char separator, int32_t from, int32_t to,
                            nsvc_text* out) {
    if (out == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return GetFieldTxt(record, separator, from, to, out->txt); });
}

int32_t nsvc_field_get_int(const char* record, char separator, int32_t field) {
    return Guard([&] { return GetFieldInt(record, separator, field); });
}

int32_t nsvc_str_compare(const char* a, const char* b, int32_t mode) {
    return Guard([&] { return CompareText(a, b, mode); });
}

int32_t nsvc_str_find(const char* text, const char* sought) {
    return Guard([&] { return FindText(text, sought); });
}

int32_t nsvc_str_find_char(char c, const char* text) {
    return Guard([&] { return FindChar(c, text); });
}

int32_t nsvc_str_scramble(char* chars, int32_t length, int32_t direction, int32_t key) {
    if (length < 0 || (chars == nullptr && length > 0)) return NSVC_E_ARGUMENT;
    return Guard([&] {
        ScrambleChars(chars, length, direction, key);
        return 0;
    });
}

int32_t nsvc_env_os_family(void) {
    return Guard([] { return GetOsFamily(); });
}

int32_t nsvc_fs_make_dir_path(const char* path, int32_t is_file) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return MakeDirPath(path, is_file); });
}

int32_t nsvc_fs_remove_file(const char* path, int32_t clear_read_only) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return RemoveFile(path, clear_read_only); });
}

int32_t nsvc_fs_file_size(const char* path) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return FileSize(path); });
}

int32_t nsvc_fs_normalize_folder(char* path) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        // The new length must be an int32: a longer path is refused before it is changed.
        if (std::strlen(path) > static_cast<size_t>(INT32_MAX)) return NSVC_E_ARGUMENT;
        NormalizeFolder(path);
        return static_cast<int32_t>(std::strlen(path));
    });
}

} // extern "C"
