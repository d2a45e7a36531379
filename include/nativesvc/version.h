// The library's version: the one place it is written. CMake reads the three numbers from here
// (project(nativesvc VERSION ...)) and refuses to configure when the text below disagrees.
#pragma once

#define NATIVESVC_VERSION_MAJOR 2
#define NATIVESVC_VERSION_MINOR 0
#define NATIVESVC_VERSION_PATCH 0
/// "major.minor.patch", the three numbers above.
#define NATIVESVC_VERSION_STRING "2.0.0"
/// One number that grows with every release: major * 10000 + minor * 100 + patch.
#define NATIVESVC_VERSION_NUMBER \
    (NATIVESVC_VERSION_MAJOR * 10000 + NATIVESVC_VERSION_MINOR * 100 + NATIVESVC_VERSION_PATCH)
