// The client's bodies: what HttpGet makes of the pieces the internet seam hands over (the text,
// each piece cut at its first NUL) and what HttpGetTo hands its receiver, with the client's own
// results and log lines for a body refused or stopped.
#pragma once
#include <nativesvc/httpget.h>
#include <nativesvc/internet.h>

namespace nsvc::net {

/// The size of every piece of a body (the last one shorter), as the client reads it.
constexpr unsigned kPieceBytes = 20000;

/// Logs "The receiver stopped the transfer" and throws the client's stop (kHttpGetStopped).
[[noreturn]] void StopTransfer();

/// Appends the body of \p file's answer to \p text, each piece up to its first NUL byte and
/// shown whole to \p watcher first (when set, with \p firstStatus at Begin). Throws as the
/// client fails: CHttpGetException* 2 with "*ERR:BODYSIZE:%lld\r\n" in \p text for a body
/// beyond the largest or than the text can take, kHttpGetStopped for a stop,
/// CInternetException* for the transfer's failure; what \p watcher throws, as it was.
void ReceiveText(CHttpFile& file, CTxt& text, CHttpBodySink* watcher, DWORD firstStatus);

/// Hands the body of \p file's answer to \p receiver, every byte, Begin with \p firstStatus.
/// Throws as ReceiveText does, with no text for a marker.
void ReceiveTo(CHttpFile& file, CHttpBodySink& receiver, DWORD firstStatus);

} // namespace nsvc::net
