// A small native buffer per thread that the glue writes short results into by address, so
// that a call with a short text result makes no call back into the JVM (each such call costs a
// change of thread state, about as much as formatting a date).
package org.nativesvc;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;

final class Scratch {
    /** Bytes a result may take here, its terminator included; longer ones use byte arrays. */
    static final int SIZE = 1024;

    private static final ThreadLocal<Scratch> MINE = ThreadLocal.withInitial(Scratch::new);

    private final ByteBuffer buffer = ByteBuffer.allocateDirect(SIZE);
    /** Where the glue writes. */
    final long address = Natives.bufferAddress(buffer);
    private final byte[] bytes = new byte[SIZE];

    private Scratch() {}

    static Scratch get() {
        return MINE.get();
    }

    /** A field read's result: the code (NON_ASCII taken off) and the text written here. */
    TextResult result(int codeAndFlag) {
        int code = codeAndFlag > 0 ? codeAndFlag & ~Natives.NON_ASCII : codeAndFlag;
        return new TextResult(code, code > 0 ? text(codeAndFlag) : "");
    }

    /**
     * The result of the glue, its length carrying Natives.NON_ASCII as NativeText.result reads it.
     */
    String text(int lengthAndFlag) {
        int n = lengthAndFlag & ~Natives.NON_ASCII;
        buffer.get(0, bytes, 0, n);
        if ((lengthAndFlag & Natives.NON_ASCII) == 0 && NativeText.ASCII_COMPATIBLE) {
            return new String(bytes, 0, n, StandardCharsets.ISO_8859_1);
        }
        return new String(bytes, 0, n, NativeText.CHARSET);
    }
}
