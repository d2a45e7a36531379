// The library as a whole: the version of the build that is loaded, next to the version a
// caller was compiled against (nativesvc/version.h).
#pragma once
#include <nativesvc/api.h>
#include <nativesvc/version.h>

/// The version of the loaded library, "major.minor.patch". It may differ from
/// NATIVESVC_VERSION_STRING, the version the caller was compiled against, when a newer DLL or
/// shared library was put in place later.
///
///     if (std::strcmp(NativesvcVersion(), NATIVESVC_VERSION_STRING) != 0) ...
NSVC_API const char* NativesvcVersion();

/// The loaded library's NATIVESVC_VERSION_NUMBER (major * 10000 + minor * 100 + patch).
NSVC_API int NativesvcVersionNumber();
