// Short outputs: the library writes into a byte array the caller gives and reports the size
// needed when it does not fit (nothing partial is written); these helpers grow and retry.
package org.nativesvc;

import java.util.Arrays;

final class Buffers {
    /** Start size for outputs of unknown length; most of the library's short texts fit. */
    static final int START = 256;

    private Buffers() {}

    /** A call that fills out and returns its length, or -(needed + 1) when it is too small. */
    @FunctionalInterface
    interface Fill {
        int into(byte[] out);
    }

    /** The text the call gives, grown until it fits. */
    static String text(Fill call) {
        return text(call, START);
    }

    /** The same, starting with a buffer of size bytes (the call's longest usual text). */
    static String text(Fill call, int size) {
        byte[] out = new byte[size];
        int n = call.into(out);
        if (n >= 0)
            return NativeText.s(out, n);
        return NativeText.s(bytes(call, -(n + 1)));
    }

    /** The bytes the call gives, starting with a buffer of size bytes. */
    static byte[] bytes(Fill call, int size) {
        byte[] out = new byte[Math.max(size, 1)];
        for (;;) {
            int n = call.into(out);
            if (n >= 0)
                return n == out.length ? out : Arrays.copyOf(out, n);
            int needed = -(n + 1);
            if (needed <= out.length)
                throw new IllegalStateException("output size not reported");
            out = new byte[needed];
        }
    }
}
