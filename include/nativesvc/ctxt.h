// CTxt: the library's growable narrow text, with its small chores (trim, remove, Windows
// paths, scramble, whole-file save and load, counted-text records).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include <nativesvc/api.h>

/// A growable, zero-terminated narrow text whose block comes from task memory.
///
/// The block always has room for two bytes more than the text (terminator and one spare), so
/// capacity >= length + 2 while there is storage; without storage the text pointer is null and
/// length and capacity are 0. Appending grows the block geometrically, so building a text from
/// many pieces costs time linear in its length. File operations report failure with -1 and put
/// the error message into the text itself. A text holds at most INT_MAX - 2 characters: every
/// length and sum is checked before anything is read or allocated, and an operation whose result
/// would be longer (or a negative length) leaves the text as it was, as when memory runs out.
///
///     CTxt t("abc");
///     t += "de";                   // "abcde"
///     t.Format("%s-%d", t.Text(), 7); // "abcde-7": the old content may be an argument
class NSVC_API CTxt {
  public:
    CTxt() = default;
    /// Builds the text from \p text; null gives a text without storage.
    CTxt(const char* text);
    /// Deep copy: the new text has a block of its own.
    CTxt(const CTxt& other);
    /// Takes over the other text's block; \p other is left without storage.
    CTxt(CTxt&& other) noexcept;
    ~CTxt();

    CTxt& operator=(const CTxt& other);
    CTxt& operator=(CTxt&& other) noexcept;
    /// Assign(text).
    CTxt& operator=(const char* text);
    /// Append(text).
    CTxt& operator+=(const char* text);

    /// The content becomes a copy of \p text; null releases the block (Free). A block that is
    /// big enough is reused, so assigning a shorter text never shrinks it.
    void Assign(const char* text);
    /// Same, from \p length bytes at \p text (which need not be terminated).
    void Assign(const char* text, int length);
    /// Adds \p text at the end; null adds nothing.
    void Append(const char* text);
    /// Adds \p length bytes at \p text at the end.
    void Append(const char* text, int length);
    /// The content becomes the printf-style formatted text. The text's own characters may be
    /// among the arguments. The result is never cut: a result longer than 100,000 characters
    /// comes out whole. \returns the new length, or -1 when formatting fails (content kept).
    int Format(const char* format, ...) NSVC_PRINTF(2, 3);
    /// Format with a va_list.
    int FormatV(const char* format, va_list args);

    /// The characters, never null: a text without storage first takes the empty text.
    const char* Text();
    /// The characters, or "" for a text without storage (no storage is taken).
    const char* Text() const;
    /// The characters, or null when there is no storage.
    const char* RawText() const { return m_text; }
    /// The writable block, or null when there is no storage. Callers keep within Capacity().
    char* Buffer() { return m_text; }
    /// \returns true when the length is 0 or less.
    bool IsEmpty() const { return m_length <= 0; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }

    /// Releases the block: null text, length 0, capacity 0.
    void Free();
    /// Makes room for at least \p length characters (capacity >= length + 2).
    /// \returns 0, or -1 when memory runs out (the text is unchanged).
    int Reserve(int length);
    /// Cuts the text to \p length characters (a no-op when it is not shorter).
    void Truncate(int length);
    /// Makes the text the first \p length characters of its block, for a caller that wrote
    /// them into Buffer() itself; the block must have room (length + 2 <= Capacity()).
    /// \returns false, changing nothing, when it has not.
    bool SetLength(int length);

    /// Every \p a becomes \p b. \returns the number of replacements (0 for an empty text).
    int Replace(char a, char b);
    /// Letters A to Z become a to z.
    void MakeLower();
    /// Every '/' becomes '\', a leading pair of backslashes stays, trailing backslashes go.
    void MakeWinPath();
    /// Removes every character found in \p set. \returns the new length, -1 for an empty text.
    int RemoveChars(const char* set);
    /// Removes every \p c. \returns the new length, or -1 for an empty text.
    int Remove(char c);
    /// Removes leading and trailing runs of \p c. \returns the new length, 0 for an empty text.
    int Trim(char c);
    /// Reversible transformation of the printable characters (32 to 126) in place; a key
    /// below 1 acts as 1. Direction non-zero then direction 0 with the same key restores the
    /// text, and so does the reverse order. This obfuscates; it does not encrypt.
    /// \returns the length.
    int Scramble(int direction, int key);

    /// Writes the characters (no terminator) to \p path, appending when \p append is 1.
    /// \returns the length, or -1 with the message ("Missing filename", "Cannot open '%s' (%s)"
    /// or "Cannot write '%s' (%s)") as the content.
    int SaveToFile(const char* path, int append);
    /// The content becomes the file's bytes. \returns the length, or -1 with the message
    /// ("Cannot open '%s' (%s)", "Cannot read the size of '%s'", "File too large '%s'",
    /// "Cannot read '%s' (%s)") as the content.
    int LoadFromFile(const char* path);

    /// The content becomes the text of the counted-text record at \p record (4-byte
    /// little-endian N = length + 1, then N bytes). The caller guarantees N + 4 bytes.
    /// A count of 0 gives the empty text. \returns the bytes taken (N + 4, or 4 for N = 0).
    int ReadCounted(const void* record);
    /// Same, reading at most \p available bytes: a record that runs past them leaves the text
    /// unchanged and gives -1.
    int ReadCounted(const void* record, int64_t available);
    /// Writes the text as a counted-text record (a text without storage is written as N = 1 and
    /// one zero byte). \returns N + 4, -1 when the count could not be written, -2 when the
    /// characters could not.
    int WriteCounted(std::FILE* file) const;

  private:
    char* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};

/// CTxt::Scramble on \p length characters at \p chars, in place (for texts held elsewhere).
NSVC_API void ScrambleChars(char* chars, int length, int direction, int key);
