// The direct C++ loops of the benchmark's helper library: each times n calls natively and
// gives the nanoseconds taken.
package org.nativesvc.bench;

final class DirectLoops {
    private DirectLoops() {}

    static native long daysInMonth(int n);
    static native long getField(byte[] record, byte separator, int field, int n);
    static native long toText(int n);
}
