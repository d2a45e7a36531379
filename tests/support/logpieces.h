// The lines of a log file as a test of cut and glued lines sees them: the pieces between CR LFs,
// and a check that each piece is one line, whole or cut, never two glued together.
#pragma once
#include <string>
#include <vector>

namespace nsvc::test {

/// The pieces of a log file between its CR LFs (the last one without its CR LF when the file
/// ends in the middle of a line).
std::vector<std::string> PiecesOf(const std::string& content);

/// Counts the cut lines among \p pieces and fails the test for a piece that is not one line,
/// whole or cut: one that holds the start of a second line is two lines glued together. Lines
/// are the writer's "INIT" lines and "Test" lines whose message ends in " end".
int CutLinesIn(const std::vector<std::string>& pieces);

} // namespace nsvc::test
