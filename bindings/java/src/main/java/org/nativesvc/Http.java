// The HTTP GET client: one plain http:// resource, at most one redirect followed, failures
// reported by the result and by marker lines ("*ERR:...") in the body text.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.lang.ref.Cleaner;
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

    /**
     * A body held in the library's memory.
     *
     * <p>The memory lives as long as anything can read it. {@link #close()} frees it at once
     * when no buffer was taken from the body; once {@link #buffer()} has been called, close()
     * only drops the body's own hold, and the memory is freed when the body and every buffer
     * taken from it (with their duplicates and slices) have become unreachable. A body never
     * closed is freed the same way. A buffer taken before close() therefore goes on reading the
     * body's bytes; after close(), {@link #buffer()} throws. On Java 22 and later (the
     * foreign-function path) the buffers are views of a memory segment whose arena close()
     * ends: the memory is freed at once, and a read through any buffer taken from the body
     * throws {@link IllegalStateException} instead.
     */
    public static final class Body implements AutoCloseable {
        private final int code;
        private final int length;
        private final Cleaner.Cleanable free;
        /** The read-only view buffers are duplicated from; null once closed. */
        private ByteBuffer view;
        /** Whether a buffer has left the body, so that only the collector may free the memory. */
        private boolean given;

        private Body(int code, long text) {
            ByteBuffer root;
            try {
                root = Natives.textBuffer(text);
                if (root == null) // a JVM without JNI access to direct buffers
                    throw new UnsupportedOperationException("no direct buffers through JNI");
                // Every buffer derived from the glue's buffer (duplicates, slices, read-only
                // views, and views of those) holds a reference to it, as the JDK's own direct
                // buffers keep their memory's owner, so it is unreachable only once no view of
                // the body remains.
                this.free = NativeCleaner.register(root, () -> Natives.textFree(text));
            } catch (RuntimeException | Error e) {
                Natives.textFree(text); // nothing was registered to free it
                throw e;
            }
            this.code = code;
            this.length = root.capacity();
            this.view = root.asReadOnlyBuffer();
        }

        /** The library's result, as {@link Result#code()}. */
        public int code() {
            return code;
        }

        /**
         * A read-only view of the body (its own position and limit), readable as long as it is
         * reachable, also after {@link #close()} (on Java 22 and later, until close()).
         *
         * @throws IllegalStateException once the body is closed
         */
        public synchronized ByteBuffer buffer() {
            if (view == null)
                throw new IllegalStateException("body closed");
            given = true;
            return view.duplicate();
        }

        /** The body's length in bytes (also after close). */
        public int length() {
            return length;
        }

        /** Frees the body now if no buffer was taken from it, else leaves that to the buffers. */
        @Override
        public synchronized void close() {
            if (view == null)
                return;
            view = null;
            // Views that end with the body (Java 22+: segments of an arena closed here) read
            // nothing after it, so the memory can go now.
            if (!given || Natives.viewsEndAtClose())
                free.clean();
        }
    }
}
