// An independent reading of the field rules for the field functions' tests, fuzzing and
// benchmarks: the record is first cut into all of its pieces, then the wanted ones are picked.
// It shares no code or structure with the library's single scan, so a fault in either shows.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace nsvc::test {

namespace field_oracle_detail {

/// The part of the record that the fields are cut from: with the blank as separator leading
/// blanks belong to no field; with any other separator they belong to field 1.
inline std::string_view Body(const char* record, char separator) {
    std::string_view body = record == nullptr ? std::string_view() : std::string_view(record);
    if (separator == ' ') body.remove_prefix(std::min(body.find_first_not_of(' '), body.size()));
    return body;
}

/// Every piece of the body: a field's text followed by the separator that closes it (with the
/// blank, the whole run of blanks, since only its last blank opens the next field). The last
/// piece is what follows the last opening separator, and may be empty.
inline std::vector<std::string_view> Pieces(std::string_view body, char separator) {
    std::vector<std::string_view> pieces;
    size_t begin = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        bool opens = body[i] == separator &&
                     !(separator == ' ' && i + 1 < body.size() && body[i + 1] == ' ');
        if (!opens) continue;
        pieces.push_back(body.substr(begin, i + 1 - begin));
        begin = i + 1;
    }
    pieces.push_back(body.substr(begin));
    return pieces;
}

/// The number of fields among the pieces: the last piece counts unless it is empty (the record
/// ended on a separator) or, with a separator other than the blank, holds only blanks (trailing
/// blanks are not a field). A record with no text but blanks has no field.
inline int CountOf(const std::vector<std::string_view>& pieces, char separator) {
    std::string_view last = pieces.back();
    bool lastIsField = !last.empty() &&
                       !(separator != ' ' && last.find_first_not_of(' ') == std::string_view::npos);
    return static_cast<int>(pieces.size()) - (lastIsField ? 0 : 1);
}

} // namespace field_oracle_detail

inline int OracleFieldCount(const char* record, char separator) {
    using namespace field_oracle_detail;
    return CountOf(Pieces(Body(record, separator), separator), separator);
}

inline int OracleGetField(const char* record, char separator, int from, int to, char* out,
                          int outSize) {
    using namespace field_oracle_detail;
    bool canStore = out != nullptr && outSize > 0;
    if (canStore) out[0] = '\0';
    long long first = from, last = to == 0 ? from : to;
    if (first != 0 && first > last) return -1;
    std::vector<std::string_view> pieces = Pieces(Body(record, separator), separator);
    const long long n = CountOf(pieces, separator);
    if (n < 99 && (first == 99 || first == -99)) first = first > 0 ? n : -n;
    if (std::llabs(first) > n) return -2;
    last = std::clamp(last, -n, n);
    if (first < 0) first += n + 1;
    if (last < 0) last += n + 1;
    // Field 0 is the record's beginning, as field 1 is.
    std::string_view text;
    if (first <= last && last >= 1) {
        size_t begin = static_cast<size_t>(std::max(first, 1LL) - 1);
        const char* start = pieces[begin].data();
        const char* end = pieces[static_cast<size_t>(last - 1)].data() +
                          pieces[static_cast<size_t>(last - 1)].size();
        text = std::string_view(start, static_cast<size_t>(end - start));
    }
    if (!canStore) return 0;
    text = text.substr(0, static_cast<size_t>(outSize - 1));
    if (!text.empty() && text.back() == separator) text.remove_suffix(1);
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return static_cast<int>(text.size());
}

} // namespace nsvc::test
