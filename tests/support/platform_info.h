// Which target the tests run on, for the few tests that need something only one side has.
#pragma once

namespace nsvc::test {

/// true in the Windows build (run under Wine in CI).
constexpr bool OnWindows() {
#if defined(_WIN32)
    return true;
#else
    return false;
#endif
}

/// true when a file marked read-only really refuses to be opened for writing here. It does not
/// for the super-user on POSIX, nor under Wine run by the super-user.
bool ReadOnlyFilesBind();

} // namespace nsvc::test
