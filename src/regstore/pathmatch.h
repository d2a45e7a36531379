// A key path sought among the scrambled key paths of a store file's bytes: the case-folded
// compare that lookups make, done on the scrambled characters, with no record made and no text
// unscrambled. Private to the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

/// One sought key path, ready to be compared with key paths as the store file holds them
/// (scrambled with one key). Scrambling moves each character by an amount of its place alone,
/// so a scrambled character matches the sought one when it is the scrambled form of the sought
/// character's upper- or lower-case letter at that place.
class ScrambledPathMatch {
  public:
    /// \p keyPath (to its first zero) scrambled with \p key, in both letter cases.
    ScrambledPathMatch(const char* keyPath, int key);
    /// true when the counted-text record at \p counted (\p available bytes, its count checked
    /// already) holds a text that CompareText (mode 1) finds equal to the sought path.
    bool Matches(const unsigned char* counted, size_t available) const;

  private:
    /// true when each of the \p length characters at \p chars is one of its place's two forms.
    bool SameFolded(const unsigned char* chars, size_t length) const;

    std::string m_upper, m_lower; ///< the sought path scrambled, letters upper / lower case
};
