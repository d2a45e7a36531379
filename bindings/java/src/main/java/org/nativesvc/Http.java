// The HTTP GET client: one plain http:// resource, at most one redirect followed, failures
// reported by the result and by marker lines ("*ERR:...") in the body text.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.nio.ByteBuffer;

/**
 * HTTP GET through the library.
 *
 * <pre>{@code
 * Http.Result r = Http.get("http://127.0.0.1:8080/status");
 * if (r.code() == 0) System.out.println(r.text());
 * try (Http.Body body = Http.getDirect(url)) {   // large bodies: no copy onto the heap
 *     channel.write(body.buffer());
 * }
 * }</pre>
 */
public final class Http {
    private Http() {}

    /**
     * The library's result and the body.
     *
     * @param code 0 body read; -1 first answer 404; -2 first answer 503 (body: its headers);
     *     1 not a plain http URL; 2 any other failure (body: empty or one "*ERR:" line)
     * @param body the bytes as received
     */
    public record Result(int code, byte[] body) {
        /** The body as text in the system code page. */
        public String text() {
            return NativeText.s(body);
        }
    }

    /** Fetches the URL and copies the body onto the Java heap. */
    public static Result get(String url) {
        byte[][] body = new byte[1][];
        int code = Natives.httpGet(z(url), body);
        return new Result(code, body[0] == null ? new byte[0] : body[0]);
    }

    /**
     * Fetches the URL and leaves the body in the library's memory, seen through a direct
     * buffer: a large body is then held once, not once natively and again on the heap.
     */
    public static Body getDirect(String url) {
        int[] code = new int[1];
        long text = Natives.httpGetDirect(z(url), code);
        return new Body(code[0], text);
    }

    /** A body held by the library; close it to free the memory (the buffer is then invalid). */
    public static final class Body implements AutoCloseable {
        private final int code;
        private long text;
        private final ByteBuffer buffer;

        private Body(int code, long text) {
            this.code = code;
            this.text = text;
            this.buffer = Natives.textBuffer(text).asReadOnlyBuffer();
        }

        /** The library's result, as {@link Result#code()}. */
        public int code() {
            return code;
        }

        /** A read-only view of the body; valid until {@link #close()}. */
        public ByteBuffer buffer() {
            if (text == 0)
                throw new IllegalStateException("body closed");
            return buffer.duplicate();
        }

        /** The body's length in bytes. */
        public int length() {
            return buffer.capacity();
        }

        @Override
        public synchronized void close() {
            if (text != 0) {
                Natives.textFree(text);
                text = 0;
            }
        }
    }
}
