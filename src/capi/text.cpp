// The C interface's library-owned text (nsvc_text over CTxt) and CTxt's chores on it.
#include "capi/guard.h"

using nsvc::capi::Guard;
using nsvc::capi::TextOf;

namespace {

/// Runs \p op on the text's CTxt; a null handle gives NSVC_E_ARGUMENT.
template <class Op>
int32_t OnText(nsvc_text* text, Op&& op) {
    // The handle is settled before Guard and the operation, so the operations below take a CTxt
    // reference and need no null test.
    CTxt* t = TextOf(text);
    if (t == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&]() -> int32_t { return op(*t); });
}

/// true when \p t ends up \p length bytes long after a change that wanted that: CTxt keeps its
/// content when a block cannot be had.
int32_t GrewTo(const CTxt& t, int64_t length) {
    // Gives a result code and not a flag: 0 when the length was reached, NSVC_E_NO_MEMORY
    // otherwise. A text of 3 bytes that should have become 8 and still measures 3 is reported as
    // out of memory.
    return t.Length() == length ? 0 : NSVC_E_NO_MEMORY;
}

int32_t AssignBytes(nsvc_text* text, const char* bytes, size_t length) {
    // Keeps the cast to int below in range: 2147483645 bytes pass and 2147483646 are refused. It
    // comes before the handle test, so an overlong length is reported first.
    if (length > INT32_MAX - 2) return NSVC_E_NO_MEMORY;
    return OnText(text, [&](CTxt& t) {
        // With no bytes the pointer may be null, so the text is emptied without Assign ever seeing
        // it.
        if (length == 0) {
            t.Truncate(0);
            return 0;
        }
        t.Assign(bytes, static_cast<int>(length));
        return GrewTo(t, static_cast<int64_t>(length));
    });
}

// Checks the sum in 64 bits before anything is read: a length no CTxt can hold is refused whole.
int32_t AppendBytes(nsvc_text* text, const char* bytes, size_t length) {
    return OnText(text, [&](CTxt& t) {
        // Has to come before the sum, so that the cast of a size_t to int64_t cannot change its
        // value.
        if (length > static_cast<size_t>(INT32_MAX - 2)) return NSVC_E_NO_MEMORY;
        // A text of 2000000000 bytes and 200000000 more make 2200000000, too much for an int but
        // exact here, so the next line refuses it and the text stays as it was.
        int64_t wanted = static_cast<int64_t>(t.Length()) + static_cast<int64_t>(length);
        if (wanted > INT32_MAX - 2) return NSVC_E_NO_MEMORY;
        // An empty append may come with a null pointer and is skipped; the wanted length is then
        // the present one, and the result is 0.
        if (length > 0) t.Append(bytes, static_cast<int>(length));
        return GrewTo(t, wanted);
    });
}

} // namespace

extern "C" {

nsvc_text* nsvc_text_new(void) {
    // Gives null when there is no memory, where plain new would throw into a C caller. Release the
    // handle with nsvc_text_free.
    return new (std::nothrow) nsvc_text;
}

void nsvc_text_free(nsvc_text* text) {
    // Deleting null does nothing, so a failed nsvc_text_new needs no test here.
    delete text;
}

const char* nsvc_text_data(const nsvc_text* text) {
    // The characters still belong to the handle and are not the caller's to free. A null handle
    // reads as an empty string.
    return text != nullptr ? text->txt.Text() : "";
}

int32_t nsvc_text_length(const nsvc_text* text) {
    // Unlike nsvc_text_data, a null handle is an error here and not an empty text.
    return text != nullptr ? text->txt.Length() : NSVC_E_ARGUMENT;
}

int32_t nsvc_text_assign(nsvc_text* text, const char* value) {
    // Counts up to the first NUL; a null value counts as no bytes and empties the text.
    return AssignBytes(text, value, value != nullptr ? std::strlen(value) : 0);
}

int32_t nsvc_text_assign_bytes(nsvc_text* text, const char* bytes, int32_t length) {
    // A negative length must be stopped before the cast to size_t, which would make -1 the largest
    // value. Null bytes are allowed only with length 0.
    if (length < 0 || (bytes == nullptr && length > 0)) return NSVC_E_ARGUMENT;
    return AssignBytes(text, bytes, static_cast<size_t>(length));
}

int32_t nsvc_text_append(nsvc_text* text, const char* value) {
    return AppendBytes(text, value, value != nullptr ? std::strlen(value) : 0);
}

int32_t nsvc_text_append_bytes(nsvc_text* text, const char* bytes, int32_t length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return NSVC_E_ARGUMENT;
    return AppendBytes(text, bytes, static_cast<size_t>(length));
}

int32_t nsvc_text_clear(nsvc_text* text) {
    return OnText(text, [](CTxt& t) {
        // Clearing uses Free, while assigning an empty value goes through Truncate(0).
        t.Free();
        return 0;
    });
}

int32_t nsvc_text_replace(nsvc_text* text, char a, char b) {
    return OnText(text, [&](CTxt& t) { return t.Replace(a, b); });
}

int32_t nsvc_text_make_lower(nsvc_text* text) {
    return OnText(text, [](CTxt& t) {
        t.MakeLower();
        return 0;
    });
}

int32_t nsvc_text_make_win_path(nsvc_text* text) {
    return OnText(text, [](CTxt& t) {
        t.MakeWinPath();
        return 0;
    });
}

int32_t nsvc_text_remove_chars(nsvc_text* text, const char* set) {
    if (set == nullptr) return NSVC_E_ARGUMENT;
    return OnText(text, [&](CTxt& t) { return t.RemoveChars(set); });
}

int32_t nsvc_text_remove(nsvc_text* text, char c) {
    return OnText(text, [&](CTxt& t) { return t.Remove(c); });
}

int32_t nsvc_text_trim(nsvc_text* text, char c) {
    return OnText(text, [&](CTxt& t) { return t.Trim(c); });
}

int32_t nsvc_text_scramble(nsvc_text* text, int32_t direction, int32_t key) {
    return OnText(text, [&](CTxt& t) { return t.Scramble(direction, key); });
}

int32_t nsvc_text_save_to_file(nsvc_text* text, const char* path, int32_t append) {
    return OnText(text, [&](CTxt& t) { return t.SaveToFile(path, append); });
}

int32_t nsvc_text_load_from_file(nsvc_text* text, const char* path) {
    if (path == nullptr) return NSVC_E_ARGUMENT;
    return OnText(text, [&](CTxt& t) { return t.LoadFromFile(path); });
}

} // extern "C"
