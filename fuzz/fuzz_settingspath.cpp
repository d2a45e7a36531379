// Fuzz target for the settings file's location worked out from the executable's path
// (ProgramFolderOf, SettingsPathOf): any bytes as the path, either letter-case rule, any buffer
// size. Nothing may crash or write past the buffer, and both answers must equal those of an
// oracle that follows the rules in another way: separators made '/' first, then plain suffix
// tests on the texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nativesvc/settings.h>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           Lower(text.substr(text.size() - ending.size())) == Lower(ending);
}

struct Expected {
    std::string folder;
    std::string settings;
};

/// The rules: drive "X:", folder up to the last separator, name up to the extension's dot;
/// the folder lower-cased by the rule, less a last "debug" and then a last "release" folder,
/// less its final separator; the name less "Debug" and then "Release".
Expected Oracle(std::string path, bool lowerCase) {
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string drive = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
    std::string rest = path.substr(drive.size());
    size_t slash = rest.rfind('/');
    std::string folder = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
    std::string name = file.substr(0, file.rfind('.'));
    if (lowerCase) folder = Lower(folder);
    for (const char* last : {"/debug/", "/release/"})
        if (EndsWithIgnoringCase(folder, last)) folder.resize(folder.size() - std::strlen(last));
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    for (const char* ending : {"Debug", "Release"})
        if (EndsWithIgnoringCase(name, ending)) name.resize(name.size() - std::strlen(ending));
    Expected expected;
    expected.folder = drive + folder;
    expected.settings = expected.folder + "/" + name + ".ini";
    return expected;
}

/// Calls \p call into a buffer of exactly \p size bytes (so that a write past it is caught) and
/// checks the result against \p expected cut to the buffer.
template <class Call>
void Check(Call call, const std::string& expected, int size) {
    std::vector<char> out(static_cast<size_t>(size > 0 ? size : 1), '\x7f');
    int n = call(size > 0 ? out.data() : nullptr, size);
    size_t want = size <= 0 ? 0 : std::min(expected.size(), static_cast<size_t>(size - 1));
    if (n != static_cast<int>(want)) std::abort();
    if (size > 0 && (std::memcmp(out.data(), expected.data(), want) != 0 || out[want] != '\0'))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    bool lowerCase = input.ConsumeBool();
    bool small = input.ConsumeBool();
    int bufferSize = small ? input.ConsumeIntegralInRange<int>(0, 12)
                           : input.ConsumeIntegralInRange<int>(0, 1200);
    std::string path = input.ConsumeRemainingBytesAsString();
    path = path.c_str(); // what a C caller can pass
    Expected expected = Oracle(path, lowerCase);
    Check([&](char* out, int n) { return ProgramFolderOf(path.c_str(), lowerCase, out, n); },
          expected.folder, bufferSize);
    Check([&](char* out, int n) { return SettingsPathOf(path.c_str(), lowerCase, out, n); },
          expected.settings, bufferSize);
    return 0;
}
