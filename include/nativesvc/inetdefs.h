// The internet layer's numbers (flags, options, query levels, error numbers: WinINet's values)
// and its handle type, as the class library's internet classes take them.
#pragma once
#include <nativesvc/wintypes.h>

namespace nsvc {

/// Flags, option numbers, query levels and error numbers of the internet layer. The values are
/// WinINet's; the names differ from its macros so that both can be seen in one file.
namespace inet {
// Access types of a session.
constexpr DWORD kOpenTypePreconfig = 0; ///< the system's own proxy settings
constexpr DWORD kOpenTypeDirect = 1;    ///< never through a proxy
// Session and request flags.
constexpr DWORD kFlagReload = 0x80000000;          ///< never answer from the cache
constexpr DWORD kFlagExistingConnect = 0x20000000; ///< reuse a connection when one is open
constexpr DWORD kFlagNoCacheWrite = 0x04000000;    ///< never store the answer in the cache
constexpr DWORD kFlagDontCache = 0x04000000;       ///< same bit, the session's name for it
constexpr DWORD kFlagNoAutoRedirect = 0x00200000;  ///< hand redirects to the caller
// Options of a handle (values in milliseconds).
constexpr DWORD kOptionConnectTimeout = 2;
constexpr DWORD kOptionSendTimeout = 5;
constexpr DWORD kOptionReceiveTimeout = 6;
// Query levels and modifiers.
constexpr DWORD kQueryStatusCode = 19;
constexpr DWORD kQueryRawHeadersCrlf = 22;
constexpr DWORD kQueryFlagNumber = 0x20000000;
constexpr DWORD kAddReqFlagAddIfNew = 0x10000000;
constexpr DWORD kAddReqFlagAdd = 0x20000000;
constexpr DWORD kAddReqFlagReplace = 0x80000000;
constexpr unsigned kDefaultHttpPort = 80;
// Error numbers.
constexpr DWORD kErrorOutOfHandles = 12001;
constexpr DWORD kErrorTimeout = 12002;
constexpr DWORD kErrorExtendedError = 12003;
constexpr DWORD kErrorInternalError = 12004;
constexpr DWORD kErrorInvalidUrl = 12005;
constexpr DWORD kErrorUnrecognizedScheme = 12006;
constexpr DWORD kErrorNameNotResolved = 12007;
constexpr DWORD kErrorInvalidOption = 12009;
constexpr DWORD kErrorOperationCancelled = 12017;
constexpr DWORD kErrorIncorrectHandleType = 12018;
constexpr DWORD kErrorIncorrectHandleState = 12019;
constexpr DWORD kErrorCannotConnect = 12029;
constexpr DWORD kErrorConnectionAborted = 12030;
constexpr DWORD kErrorConnectionReset = 12031;
constexpr DWORD kErrorHeaderNotFound = 12150;
constexpr DWORD kErrorHeaderAlreadyExists = 12155;
constexpr DWORD kErrorInvalidServerResponse = 12152;
constexpr DWORD kErrorRedirectFailed = 12156;
constexpr DWORD kErrorSecureChannel = 12157;
} // namespace inet

/// What an internet class keeps of its open session, connection or request (opaque); null when
/// it is closed.
typedef struct InternetObject* InternetHandle;

} // namespace nsvc
