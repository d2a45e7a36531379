// The span of a field range inside its record, for callers inside the library that must know a
// range's whole length before they copy it (the C interface's caller-buffer rule).
#pragma once
#include <cstddef>

namespace nsvc::text {

/// Where fields \p from to \p to of \p record lie, by GetField's rules, without copying and
/// without a size limit: \p start and \p length (a separator that ends the range left out).
/// \returns 0, or GetField's -1 (a reversed range) or -2 (no first field) with the empty span.
int FieldSpan(const char* record, char separator, int from, int to, const char*& start,
              size_t& length);

} // namespace nsvc::text
