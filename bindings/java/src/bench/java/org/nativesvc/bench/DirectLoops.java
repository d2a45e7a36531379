// The native loops of the benchmark's helper library (direct C++ and through the C interface):
// each times n calls natively and gives the nanoseconds taken.
package org.nativesvc.bench;

final class DirectLoops {
    private DirectLoops() {}

    static native long daysInMonth(int n);
    static native long getField(byte[] record, byte separator, int field, int n);
    static native long toText(int n);
    /** The same two calls through the C interface. */
    static native long cGetField(byte[] record, byte separator, int field, int n);
    static native long cToText(int n);
}
