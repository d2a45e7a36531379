// nsvc's command-line parsing: options anywhere on the line ("--name", "--name VALUE" or
// "--name=VALUE"), "--" ending them, and the checks of each command's operands.
#include <cstring>
#include <string>

#include "command.h"

namespace nsvc::tool {
namespace {

// --json and --help are taken by main before a command runs; every command accepts them.
constexpr const char* kCommonOptions = "--json --help";

// Whether \p options (blank-separated) holds \p name; \p takesValue says if it ends in "=".
bool Declares(const char* options, const std::string& name, bool& takesValue) {
    if (options == nullptr) return false;
    for (const char* at = options; *at != '\0';) {
        size_t length = std::strcspn(at, " ");
        std::string declared(at, length);
        takesValue = !declared.empty() && declared.back() == '=';
        if (takesValue) declared.pop_back();
        if (declared == name) return true;
        at += length;
        while (*at == ' ') ++at;
    }
    return false;
}

// A word is an option when it begins with "--" and has a name: "-1" and "-" are operands.
bool IsOption(const char* word) {
    return std::strncmp(word, "--", 2) == 0 && word[2] != '\0';
}

} // namespace

bool Args::Has(const char* name) const {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}

const char* Args::Value(const char* name) const {
    for (const auto& option : options)
        if (option.first == name) return option.second;
    return nullptr;
}

int ParseArgs(const Command& command, int argc, char** argv, Args& args) {
    bool operandsOnly = false;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (!operandsOnly && std::strcmp(word, "--") == 0) {
            operandsOnly = true;
            continue;
        }
        if (operandsOnly || !IsOption(word)) {
            args.operands.push_back(word);
            continue;
        }
        const char* equals = std::strchr(word, '=');
        std::string name = equals ? std::string(word, equals) : std::string(word);
        bool takesValue = false;
        if (!Declares(command.options, name, takesValue) &&
            !Declares(kCommonOptions, name, takesValue))
            return BadUsage("unknown option %s", name.c_str());
        if (!takesValue && equals != nullptr)
            return BadUsage("option %s takes no value", name.c_str());
        const char* value = nullptr;
        if (takesValue) {
            if (equals == nullptr && i + 1 >= argc)
                return BadUsage("option %s needs a value", name.c_str());
            value = equals != nullptr ? equals + 1 : argv[++i];
            if (*value == '\0') return BadUsage("option %s needs a value", name.c_str());
        }
        args.options.emplace_back(name, value);
    }
    return kExitOk;
}

int ExpectOperands(const Args& args, size_t first, std::initializer_list<const char*> names,
                   std::initializer_list<const char*> optional) {
    size_t given = args.Count() > first ? args.Count() - first : 0;
    if (given < names.size()) return BadUsage("missing %s", names.begin()[given]);
    if (given > names.size() + optional.size())
        return BadUsage("unexpected argument '%s'", args[first + names.size() + optional.size()]);
    return kExitOk;
}

} // namespace nsvc::tool
