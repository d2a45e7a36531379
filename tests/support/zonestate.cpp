// ScopedZoneState: TZ rules with daylight-saving time all year (or none) on POSIX; the values
// "Bias" and "ActiveTimeBias" of the time-zone registry key on Windows.
#include "support/zonestate.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <ctime>
#endif

namespace nsvc::test {

#if defined(_WIN32)

namespace {
// Saves the machine's or process's zone setting, replaces it while the object lives, and puts it
// back in the destructor. Each platform branch defines its own saved state behind the same class.
// A failure is kept as text instead of thrown, so a test must ask whether the state was set before
// relying on it.
constexpr const char* kZoneKey = "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
// The order matches the indexes of had, value and wanted.
constexpr const char* kNames[] = {"Bias", "ActiveTimeBias"};
} // namespace

struct ScopedZoneState::Saved {
    HKEY key = nullptr;
    // Tells a missing value from a stored 0, so that restoring deletes what was not there before.
    bool had[2] = {false, false};
    DWORD value[2] = {0, 0};
};

ScopedZoneState::ScopedZoneState(int biasMinutes, bool daylight) : m_saved(new Saved) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kZoneKey, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY,
                      &m_saved->key) != ERROR_SUCCESS) {
        m_error = "cannot open the time-zone key for writing";
        // A null key tells the destructor that there is nothing to restore or close.
        m_saved->key = nullptr;
        return;
    }
    // A bias of 300 with daylight time gives 300 and 240; without it, both are 300. A negative
    // bias is stored as its two's complement.
    DWORD wanted[2] = {static_cast<DWORD>(biasMinutes),
                       static_cast<DWORD>(biasMinutes - (daylight ? 60 : 0))};
    for (int i = 0; i < 2; ++i) {
        DWORD size = sizeof(DWORD), type = 0;
        // The old value must be read before the write below replaces it.
        m_saved->had[i] =
            RegQueryValueExA(m_saved->key, kNames[i], nullptr, &type,
                             reinterpret_cast<BYTE*>(&m_saved->value[i]), &size) == ERROR_SUCCESS;
        if (RegSetValueExA(m_saved->key, kNames[i], 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&wanted[i]),
                           sizeof(DWORD)) != ERROR_SUCCESS)
            m_error = "cannot write the time-zone values";
    }
}

ScopedZoneState::~ScopedZoneState() {
    if (m_saved->key != nullptr) {
        for (int i = 0; i < 2; ++i) {
            if (m_saved->had[i])
                RegSetValueExA(m_saved->key, kNames[i], 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&m_saved->value[i]), sizeof(DWORD));
            else
                RegDeleteValueA(m_saved->key, kNames[i]);
        }
        RegCloseKey(m_saved->key);
    }
    delete m_saved;
}

#else

struct ScopedZoneState::Saved {
    // Keeps an unset TZ apart from an empty one.
    bool had = false;
    std::string tz;
};

// "XST5" is five hours behind UTC; the rule ",0/0,J365/25" keeps daylight-saving time all year.
ScopedZoneState::ScopedZoneState(int biasMinutes, bool daylight) : m_saved(new Saved) {
    const char* old = std::getenv("TZ");
    m_saved->had = old != nullptr;
    // Copied, because setenv may invalidate the pointer from getenv.
    if (old != nullptr) m_saved->tz = old;
    std::string hours = std::to_string(biasMinutes / 60);
    std::string zone = "XST" + hours + (daylight ? "XDT,0/0,J365/25" : "");
    // Only whole hours are taken: 300 with daylight time gives "XST5XDT,0/0,J365/25" and -120
    // without it gives "XST-2", while 90 sets the error and leaves TZ untouched.
    if (biasMinutes % 60 != 0 || setenv("TZ", zone.c_str(), 1) != 0) m_error = "cannot set TZ";
    tzset();
}

ScopedZoneState::~ScopedZoneState() {
    if (m_saved->had)
        setenv("TZ", m_saved->tz.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it last read, so it must read TZ again after the restore.
    tzset();
    delete m_saved;
}

#endif

} // namespace nsvc::test
