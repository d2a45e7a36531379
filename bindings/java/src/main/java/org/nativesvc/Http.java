// The HTTP GET client: one plain http:// resource, at most one redirect followed, failures
// reported by the result and by marker lines ("*ERR:...") in the body text.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.lang.ref.Cleaner;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Objects;

/**
 * HTTP GET through the library.
 *
 * <pre>{@code
 * Http.Result r = Http.get("http://127.0.0.1:8080/status");
 * if (r.code() == Http.OK && r.status() == 200) System.out.println(r.text());
 * byte[] image = Http.getBytes("http://127.0.0.1:8080/logo.png").body(); // every byte
 * try (Http.Body body = Http.getDirect(url)) {   // large bodies: no copy onto the heap
 *     channel.write(body.buffer());
 * }
 * }</pre>
 */
public final class Http {
    /** Result: the body was read (whatever the status: a 500's error page too). */
    public static final int OK = 0;
    /** Result: the first answer was a 404. */
    public static final int NOT_FOUND = -1;
    /** Result: the first answer was a 503; the body is its raw header block. */
    public static final int UNAVAILABLE = -2;
    /** Result: not a plain http:// URL. */
    public static final int NOT_HTTP_URL = 1;
    /** Result: any other failure (the text fetch's body: empty or one "*ERR:" line). */
    public static final int FAILED = 2;
    /** Result of {@link #getBytes}: the body is too long for one Java array (none is kept). */
    public static final int STOPPED = 3;

    /** The longest array the JVMs allocate. */
    private static final int MAX_ARRAY = Integer.MAX_VALUE - 8;
    /** The first room for a body whose length was not announced. */
    private static final int UNANNOUNCED_ROOM = 64 * 1024;
    /**
     * The most room taken on a peer's word alone: a larger announced length is taken whole
     * only once a quarter of it has arrived, so a peer that announces much and sends little
     * costs the host's heap at most four times what it sent (or this much).
     */
    private static final int TRUSTED_ROOM = 16 << 20;

    private Http() {}

    /**
     * The library's result, the first answer's status and the body.
     *
     * @param code {@link #OK}, {@link #NOT_FOUND}, {@link #UNAVAILABLE}, {@link #NOT_HTTP_URL},
     *     {@link #FAILED}, or for {@link #getBytes} also {@link #STOPPED}
     * @param status the HTTP status of the first answer (a redirect's 301 when one was
     *     followed), 0 when none arrived (no server, a refused URL)
     * @param body the bytes as received
     */
    public record Result(int code, int status, byte[] body) {
        /** The body as text in the system code page. */
        public String text() {
            return NativeText.s(body);
        }
    }

    /**
     * Fetches the URL as text and copies the body onto the Java heap. Each piece of the body is
     * kept up to its first NUL byte, so a binary body arrives cut: use {@link #getBytes}.
     */
    public static Result get(String url) {
        byte[][] body = new byte[1][];
        int[] status = new int[1];
        int code = Natives.httpGet(z(Objects.requireNonNull(url, "url")), body, status);
        return new Result(code, status[0], body[0] == null ? new byte[0] : body[0]);
    }

    /**
     * Fetches the URL and keeps every byte of the body (NULs too), straight into one array
     * sized from the announced length (up to 16 MiB at once; a longer one once a quarter of it
     * has arrived): a body up to 16 MiB is copied once, from the network's pieces. A failure
     * after part of the body arrived ({@link #FAILED}) gives the part received.
     */
    public static Result getBytes(String url) {
        ArraySink sink = new ArraySink();
        int[] status = new int[1];
        int code = Natives.httpGetTo(z(Objects.requireNonNull(url, "url")), sink, status);
        return new Result(code, status[0], code == STOPPED ? new byte[0] : sink.bytes());
    }

    /**
     * Collects a body into one array: sized once when its announced length is small, else grown
     * to that length once a quarter of it has arrived (see TRUSTED_ROOM).
     */
    private static final class ArraySink implements HttpSink {
        private byte[] data = new byte[0];
        private int size;
        private long announced = -1;

        @Override
        public int begin(int status, long length) {
            if (length > MAX_ARRAY)
                return 1;
            announced = length;
            data = new byte[length >= 0 ? (int) Math.min(length, TRUSTED_ROOM) : UNANNOUNCED_ROOM];
            return 0;
        }

        @Override
        public int piece(long address, int n) {
            if (n > data.length - size) {
                if (n > MAX_ARRAY - size)
                    return 1;
                long needed = (long) size + n;
                long room = Math.max(2L * data.length, needed);
                if (announced >= needed && (needed >= announced / 4 || room > announced))
                    room = announced; // the peer has shown its length is meant
                data = Arrays.copyOf(data, (int) Math.min(room, MAX_ARRAY));
            }
            Natives.copyBytes(address, data, size, n);
            size += n;
            return 0;
        }

        byte[] bytes() {
            return size == data.length ? data : Arrays.copyOf(data, size);
        }
    }

    /**
     * Fetches the URL and leaves the body in the library's memory, seen through a direct
     * buffer: a large body is then held once, not once natively and again on the heap.
     */
    public static Body getDirect(String url) {
        int[] codeAndStatus = new int[2];
        long text = Natives.httpGetDirect(z(Objects.requireNonNull(url, "url")), codeAndStatus);
        return new Body(codeAndStatus[0], codeAndStatus[1], text);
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
        private final int status;
        private final int length;
        private final Cleaner.Cleanable free;
        /** The read-only view buffers are duplicated from; null once closed. */
        private ByteBuffer view;
        /** Whether a buffer has left the body, so that only the collector may free the memory. */
        private boolean given;

        private Body(int code, int status, long text) {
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
            this.status = status;
            this.length = root.capacity();
            this.view = root.asReadOnlyBuffer();
        }

        /** The library's result, as {@link Result#code()}. */
        public int code() {
            return code;
        }

        /** The first answer's status, as {@link Result#status()}. */
        public int status() {
            return status;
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
