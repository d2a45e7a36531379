// Byte-array helpers for the tests that look for a code page's bytes in what the library wrote.
package org.nativesvc;

final class Bytes {
    private Bytes() {}

    /** Where {@code needle} first stands in {@code hay}, or -1. */
    static int indexOf(byte[] hay, byte[] needle) {
    outer:
        for (int i = 0; i + needle.length <= hay.length; ++i) {
            for (int j = 0; j < needle.length; ++j)
                if (hay[i + j] != needle[j])
                    continue outer;
            return i;
        }
        return -1;
    }
}
