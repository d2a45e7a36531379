// Export macro for the library's public classes and functions, and the printf-format
// attribute for its formatting calls. The only target switch outside the platform layer.
//
// NSVC_BUILDING_LIBRARY: compiling the library itself (symbols exported).
// NSVC_STATIC: linking the library's objects statically (the tests, the nsvc tool).
// Neither: a consumer of the shared library (symbols imported from the DLL on Windows).
#pragma once

#if defined(_WIN32)
#if defined(NSVC_BUILDING_LIBRARY)
#define NSVC_API __declspec(dllexport)
#elif defined(NSVC_STATIC)
#define NSVC_API
#else
#define NSVC_API __declspec(dllimport)
#endif
#if defined(__clang__) // clang knows no gnu_printf; its printf is the C99 one on MinGW too
#define NSVC_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define NSVC_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#endif
#else
#define NSVC_API __attribute__((visibility("default")))
#define NSVC_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif
