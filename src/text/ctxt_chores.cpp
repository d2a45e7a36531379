// CTxt's small text chores: replacing, removing and trimming characters, Windows paths, and
// the reversible scramble of printable characters.
#include <cstdint>
#include <cstring>

#include <nativesvc/ctxt.h>

int CTxt::Replace(char a, char b) {
    int count = 0;
    for (int i = 0; i < m_length; ++i) {
        if (m_text[i] == a) {
            m_text[i] = b;
            ++count;
        }
    }
    return count;
}

void CTxt::MakeLower() {
    for (int i = 0; i < m_length; ++i)
        if (m_text[i] >= 'A' && m_text[i] <= 'Z') m_text[i] = static_cast<char>(m_text[i] + 32);
}

void CTxt::MakeWinPath() {
    if (m_length <= 0) return;
    for (int i = 0; i < m_length; ++i) {
        if (m_text[i] == '\\' && m_text[i + 1] == '\\')
            ++i; // a pair (such as a network path's leading one) stays as it is
        else if (m_text[i] == '/')
            m_text[i] = '\\';
    }
    while (m_length > 0 && m_text[m_length - 1] == '\\') --m_length;
    m_text[m_length] = '\0';
}

int CTxt::RemoveChars(const char* set) {
    if (m_length <= 0) return -1;
    if (set == nullptr || *set == '\0') return m_length;
    int kept = 0;
    for (int i = 0; i < m_length; ++i)
        if (std::strchr(set, m_text[i]) == nullptr || m_text[i] == '\0') m_text[kept++] = m_text[i];
    m_length = kept;
    m_text[kept] = '\0';
    return kept;
}

int CTxt::Remove(char c) {
    if (m_length <= 0) return -1;
    int kept = 0;
    for (int i = 0; i < m_length; ++i)
        if (m_text[i] != c) m_text[kept++] = m_text[i];
    m_length = kept;
    m_text[kept] = '\0';
    return kept;
}

int CTxt::Trim(char c) {
    if (m_length <= 0) return 0;
    int end = m_length;
    while (end > 0 && m_text[end - 1] == c) --end;
    int start = 0;
    while (start < end && m_text[start] == c) ++start;
    if (start > 0) std::memmove(m_text, m_text + start, static_cast<size_t>(end - start));
    m_length = end - start;
    m_text[m_length] = '\0';
    return m_length;
}

int CTxt::Scramble(int direction, int key) {
    ScrambleChars(m_text, m_length, direction, key);
    return m_length;
}

void ScrambleChars(char* chars, int length, int direction, int key) {
    if (key < 1) key = 1;
    // The shift at index i is +-((i + key) % 95), its sign alternating with i. Within a run
    // where the remainder does not wrap, the size grows by one per character: such runs are
    // written without branches on the characters, so that the compiler can do several at once.
    int up = direction != 0 ? 1 : 0;
    for (int i = 0; i < length;) {
        int start = static_cast<int>((static_cast<int64_t>(key) + i) % 95);
        int run = length - i < 95 - start ? length - i : 95 - start;
        unsigned char* p = reinterpret_cast<unsigned char*>(chars) + i;
        int parity = i & 1;
        for (int j = 0; j < run; ++j) {
            int c = p[j];
            int size = start + j;
            int positive = ((j + parity) & 1) ^ up;
            int v = c + (positive ? size : -size);
            v += (v < 32) * 95;
            v -= (v > 126) * 95;
            p[j] = static_cast<unsigned char>(static_cast<unsigned>(c - 32) <= 94u ? v : c);
        }
        i += run;
    }
}
