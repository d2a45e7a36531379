// The registry file of the POSIX registry: its keys and values held in memory (a hive), and
// the text form they are kept in. Portable code only: no operating-system calls.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>

namespace nsvc::formats::regfile {

/// One value of a key: its name as written ("" for the default value), REG_* type and bytes.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

/// One key: its full path as created ("HKEY_LOCAL_MACHINE\Software\..."), and its values.
struct Key {
    std::string path;
    std::vector<Value> values;
};

/// The keys by folded path (see Fold): keys and values are found regardless of the case of
/// ASCII letters, and keep the case they were created with.
using Hive = std::map<std::string, Key>;

/// \p text with the ASCII letters a to z raised to A to Z.
std::string Fold(std::string_view text);

/// The value named \p name (case ignored) of \p key, or null.
Value* FindValue(Key& key, std::string_view name);
const Value* FindValue(const Key& key, std::string_view name);

/// Sets a value of \p key: an existing value of that name (case ignored) keeps its name and takes
/// the type and data; otherwise the value is added at the end.
void PutValue(Key& key, Value value);

/// true when \p hive holds a key strictly below the folded path \p folded.
bool HasSubKeys(const Hive& hive, const std::string& folded);

/// Reads the text form into \p hive (emptied first). Lines that are not a key header or a value
/// line of a key are skipped, so a damaged line loses only itself.
///
///     [HKEY_LOCAL_MACHINE\Software\QMT\RDB]
///     "RDBUse"=sz:"1"
///     @=sz:"the default value, \"quoted\""
///     "Bias"=dword:0000012c
///     "Blob"=hex(3):01,02,ff
void Parse(std::string_view content, Hive& hive);

/// The text form of \p hive, keys in the order of their folded paths, values in their order.
std::string Write(const Hive& hive);

} // namespace nsvc::formats::regfile
