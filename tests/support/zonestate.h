// Puts the local time zone into a chosen state for a test: POSIX through the TZ variable,
// Windows through the registry's time-zone values that the library reads.
#pragma once
#include <string>

namespace nsvc::test {

/// While it lives, the local zone has the standard bias \p biasMinutes (UTC = local + bias) and
/// is on daylight-saving time (one hour ahead) or not. The previous state comes back after.
class ScopedZoneState {
  public:
    ScopedZoneState(int biasMinutes, bool daylight);
    ~ScopedZoneState();
    ScopedZoneState(const ScopedZoneState&) = delete;
    ScopedZoneState& operator=(const ScopedZoneState&) = delete;

    /// false when the state could not be set (the reason is in Error()).
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

  private:
    std::string m_error;
    struct Saved;
    Saved* m_saved = nullptr;
};

} // namespace nsvc::test
