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
        // The service cuts what does not fit, stopping at out_size - 1 characters: a shorter
        // result was not cut. Only one that fills the buffer is read again, into scratch of the
        // record's size (no field is longer than its record), to tell a fit from a cut.
        int32_t result = out_size > 0 ? GetField(record, separator, from, to, out, out_size) : 0;
        if (out_size > 0 && result < out_size - 1) {
            if (needed != nullptr) *needed = (result > 0 ? result : 0) + 1;
            return result;
        }
        std::string whole(record != nullptr ? std::strlen(record) + 1 : 1, '\0');
        result =
            GetField(record, separator, from, to, whole.data(), static_cast<int>(whole.size()));
        size_t length = std::strlen(whole.data());
        // A cut text in the caller's buffer is wiped: no part of it may be left there.
        if (out_size > 0 && length >= static_cast<size_t>(out_size))
            std::memset(out, 0, static_cast<size_t>(out_size));
        return nsvc::capi::PutText(whole.data(), length, result, out, out_size, needed);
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
        NormalizeFolder(path);
        return static_cast<int32_t>(std::strlen(path));
    });
}

} // extern "C"
