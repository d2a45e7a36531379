// Fuzz target: any bytes as a command line (a browser command comes from the registry or the
// settings file) through the argument splitter, and as one argument that quoting must carry
// through the splitter unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // a command line ends at its first zero byte
    std::vector<std::string> words = nsvc::formats::SplitCommandLine(text.c_str());
    size_t total = 0;
    for (const std::string& word : words) total += word.size();
    if (total > text.size()) std::abort(); // splitting only ever drops characters
    std::string line = "prog ";
    nsvc::formats::AppendQuotedArgument(line, text.c_str());
    std::vector<std::string> back = nsvc::formats::SplitCommandLine(line.c_str());
    if (back.size() != 2 || back[0] != "prog" || back[1] != text) std::abort();
    return 0;
}
