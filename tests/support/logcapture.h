// Captures the log writer's lines: sends the process's log to a fresh file of the test's own and
// gives back the messages written under one tag.
#pragma once
#include <string>
#include <vector>

namespace nsvc::test {

/// While it lives, the process's log goes to \p path (started afresh); the log is closed again
/// when it goes.
class LogCapture {
  public:
    explicit LogCapture(const std::string& path);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// true when the file was opened.
    bool Ok() const { return m_ok; }
    /// The messages of the lines written under \p tag since the capture began, in order (the
    /// tag and time columns cut off). Lines read earlier are not given again.
    std::vector<std::string> Take(const std::string& tag);

  private:
    std::string m_path;
    size_t m_consumed = 0;
    bool m_ok = false;
};

} // namespace nsvc::test
