// Windows types and constants used by the library's interfaces. On Windows they come from the
// system headers; elsewhere this header defines them itself, with the same sizes and values.
#pragma once

#if defined(_WIN32)
// The whole <windows.h>, as the including program would have it itself: <windows.h> is read once,
// so a lean one here would take ShellExecuteA and the rest from a program that includes it after
// us. NOMINMAX holds only while it is read, so that its min and max macros do not break
// std::min and std::max in that program; a program that wants them includes <windows.h> first.
#ifndef NOMINMAX
#define NOMINMAX
#define NSVC_WINTYPES_NOMINMAX
#endif
#include <windows.h>
#ifdef NSVC_WINTYPES_NOMINMAX
#undef NOMINMAX
#undef NSVC_WINTYPES_NOMINMAX
#endif
#else
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef DWORD REGSAM;
typedef void* LPSECURITY_ATTRIBUTES;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define MAX_PATH 260

// Predefined root keys: 32-bit constants, sign-extended into the handle value as on Windows.
#define NSVC_ROOT_KEY(v) ((HKEY)(intptr_t)(int32_t)(v))
#define HKEY_CLASSES_ROOT NSVC_ROOT_KEY(0x80000000)
#define HKEY_CURRENT_USER NSVC_ROOT_KEY(0x80000001)
#define HKEY_LOCAL_MACHINE NSVC_ROOT_KEY(0x80000002)
#define HKEY_USERS NSVC_ROOT_KEY(0x80000003)
#define HKEY_PERFORMANCE_DATA NSVC_ROOT_KEY(0x80000004)
#define HKEY_CURRENT_CONFIG NSVC_ROOT_KEY(0x80000005)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_OPTION_NON_VOLATILE 0x0
#define REG_OPTION_VOLATILE 0x1
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_FILE_CORRUPT 1392L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NOT_FOUND 1168L

#define STILL_ACTIVE 259
#define INFINITE 0xFFFFFFFF

#define MB_OK 0x00000000L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONERROR 0x00000010L
#define IDOK 1

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_RUNFULLSCREEN 0x00000020
#define SW_HIDE 0
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS 0x00000020

/// The broken-down time record: eight unsigned 16-bit fields in the platform's order.
typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;
#endif
