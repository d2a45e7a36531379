// Where Natives.httpGetTo hands a body: the first answer's status and announced length once,
// then every piece as it arrives, read from the library's memory during the call only.
package org.nativesvc;

interface HttpSink {
    /** Once, before any piece: length is -1 when none was announced. Nonzero stops. */
    int begin(int status, long length);

    /** A piece of size bytes at address, valid only during this call. Nonzero stops. */
    int piece(long address, int size);
}
