// The body of a CHttpFile's answer handed whole to a sink in one call, within the transfer's
// bounds (the internet seam's NetReceive): the library's own call beside CHttpFile::Read, kept
// off the exported class so that its interface stays as it is.
#pragma once
#include <nativesvc/internet.h>

#include "platform/internet.h"

/// Reads the body of \p file's answer into \p sink in pieces of \p pieceBytes (the last one
/// shorter), within the transfer's bounds, the largest body included (see NetReceive).
/// \returns how it ended (Done, Stopped or TooLarge, with the size); throws CInternetException*
/// when the transfer failed, after the pieces that came before.
nsvc::platform::NetReceived ReadTo(CHttpFile& file, const nsvc::platform::NetBodySink& sink,
                                   unsigned pieceBytes);
