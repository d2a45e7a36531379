// The pieces of a log file and the check that none of them is two lines glued together.
#include "support/logpieces.h"

#include <gtest/gtest.h>

namespace nsvc::test {
namespace {

const std::string kTestTag = "Test            |";
const std::string kInitTag = "INIT            |";

} // namespace

/// The pieces of a log file between its CR LFs (the last one without its CR LF when the file
/// ends in the middle of a line).
std::vector<std::string> PiecesOf(const std::string& content) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        pieces.push_back(content.substr(start, end - start));
    if (start < content.size()) pieces.push_back(content.substr(start));
    return pieces;
}

/// Counts the cut lines among \p pieces and fails the test for a piece that is not one line,
/// whole or cut: one that holds the start of a second line is two lines glued together.
int CutLinesIn(const std::vector<std::string>& pieces) {
    int cut = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        SCOPED_TRACE("piece " + std::to_string(i) + ": " + piece.substr(0, 60));
        auto starts = [&](const std::string& tag) {
            return piece.compare(0, tag.size(), tag) == 0 ||
                   tag.compare(0, piece.size(), piece) == 0;
        };
        auto ends = [&](const std::string& end) {
            return piece.size() >= end.size() &&
                   piece.compare(piece.size() - end.size(), end.size(), end) == 0;
        };
        bool init = starts(kInitTag);
        EXPECT_TRUE(init || starts(kTestTag)) << "a line must start with its tag";
        EXPECT_EQ(piece.find(kTestTag, 1), std::string::npos) << "two lines glued";
        EXPECT_EQ(piece.find(kInitTag, 1), std::string::npos) << "two lines glued";
        cut += (init ? ends(" ======") : ends(" end")) ? 0 : 1;
    }
    return cut;
}

} // namespace nsvc::test
