// How long a direct HTTP body's native memory lives: through JNI a buffer taken before close()
// keeps reading the body's bytes, on the foreign-function path close() ends every view (a read
// is an IllegalStateException); a body never closed is freed once unreachable, and close,
// buffer and reads racing on 16 threads neither crash nor read anything but the body.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class BodyLifetimeTest {
    private static final int MIB = 1 << 20;
    private final Loopback server = new Loopback();

    @BeforeEach
    void noBodyLeftByEarlierTests() {
        assertTrue(Gc.until(() -> Natives.liveBodies() == 0),
            "bodies still held before the test: " + Natives.liveBodies());
    }

    @AfterEach
    void stop() {
        server.close();
    }

    /** Random bytes without a NUL (a NUL ends a chunk of the body). */
    private static byte[] body(int size, long seed) {
        byte[] b = new byte[size];
        new Random(seed).nextBytes(b);
        for (int i = 0; i < b.length; ++i)
            if (b[i] == 0)
                b[i] = 1;
        return b;
    }

    private static byte[] bytesOf(ByteBuffer view) {
        byte[] out = new byte[view.remaining()];
        view.get(out);
        return out;
    }

    @Test
    void aBufferTakenBeforeCloseStillReadsTheBody() {
        assumeFalse(Natives.viewsEndAtClose(), "views end at close() on this path");
        // 4 MiB: freed, a block this size goes back to the system and a read of it faults.
        byte[] expected = body(4 * MIB, 11);
        server.answer("/big", 200, () -> expected);
        Http.Body b = Http.getDirect(server.url("/big"));
        ByteBuffer x = b.buffer();
        ByteBuffer slice = b.buffer().slice(MIB, 64);
        b.close();
        assertThrows(IllegalStateException.class, b::buffer);
        assertEquals(expected[0], x.get(0));
        assertEquals(expected[MIB + 63], slice.get(63));
        assertArrayEquals(expected, bytesOf(x));
        assertEquals(expected.length, b.length(), "the length outlives close()");
    }

    @Test
    void closingABodyWhoseBufferWasNeverTakenFreesItAtOnce() {
        server.answer("/b", 200, () -> body(MIB, 12));
        try (Http.Body b = Http.getDirect(server.url("/b"))) {
            assertEquals(MIB, b.length());
            assertEquals(1, Natives.liveBodies());
            assertEquals(MIB, Natives.liveBodyBytes());
        }
        assertEquals(0, Natives.liveBodies(), "no collection needed");
        assertEquals(0, Natives.liveBodyBytes());
    }

    @Test
    void aViewAloneKeepsTheMemoryUntilItIsUnreachable() {
        assumeFalse(Natives.viewsEndAtClose(), "views end at close() on this path");
        byte[] expected = body(2 * MIB, 13);
        server.answer("/v", 200, () -> expected);
        Http.Body b = Http.getDirect(server.url("/v"));
        // A slice of a duplicate of the buffer: the farthest view from the body.
        ByteBuffer view = b.buffer().duplicate().slice(MIB, 16).asReadOnlyBuffer();
        b.close();
        b = null;
        for (int i = 0; i < 5; ++i) System.gc();
        assertEquals(2 * MIB, Natives.liveBodyBytes(), "the view still holds the body");
        assertArrayEquals(java.util.Arrays.copyOfRange(expected, MIB, MIB + 16), bytesOf(view));
        view = null;
        assertTrue(Gc.until(() -> Natives.liveBodies() == 0), "freed once no view remains");
    }

    @Test
    void closeEndsEveryViewAndFreesTheBodyAtOnce() {
        assumeTrue(Natives.viewsEndAtClose(), "views outlive close() on this path");
        byte[] expected = body(4 * MIB, 11);
        server.answer("/big", 200, () -> expected);
        Http.Body b = Http.getDirect(server.url("/big"));
        ByteBuffer x = b.buffer();
        ByteBuffer far = b.buffer().duplicate().slice(MIB, 64).asReadOnlyBuffer();
        assertEquals(expected[MIB + 63], far.get(63));
        b.close();
        assertEquals(0, Natives.liveBodies(), "freed by close(), no collection needed");
        assertEquals(0, Natives.liveBodyBytes());
        assertThrows(IllegalStateException.class, b::buffer);
        // Every view, however far from the body, refuses instead of reading freed memory.
        assertThrows(IllegalStateException.class, () -> x.get(0));
        assertThrows(IllegalStateException.class, () -> far.get(63));
        assertThrows(IllegalStateException.class, () -> bytesOf(x.duplicate()));
        assertThrows(IllegalStateException.class, () -> far.mismatch(far.duplicate()));
        assertEquals(expected.length, b.length(), "the length outlives close()");
    }

    @Test
    void unclosedBodiesAreFreedOnceUnreachable() {
        server.answer("/m", 200, () -> body(MIB, 14));
        List<Http.Body> bodies = new ArrayList<>();
        for (int i = 0; i < 64; ++i) {
            Http.Body b = Http.getDirect(server.url("/m"));
            assertEquals(0, b.code());
            if (i % 2 == 0)
                assertEquals(MIB, b.buffer().remaining()); // half of them gave out a buffer
            bodies.add(b);
        }
        assertEquals(64, Natives.liveBodies());
        assertEquals(64L * MIB, Natives.liveBodyBytes());
        bodies = null;
        assertTrue(Gc.until(() -> Natives.liveBodies() == 0),
            "still held after collections: " + Natives.liveBodyBytes() + " bytes");
        assertEquals(0, Natives.liveBodyBytes());
    }

    @Test
    void getCloseAndReadsRaceOnSixteenThreads() throws Exception {
        final int threads = 16;
        final int rounds = 24;
        byte[] expected = body(256 << 10, 15);
        ByteBuffer want = ByteBuffer.wrap(expected).asReadOnlyBuffer();
        server.answer("/r", 200, () -> expected);
        String url = server.url("/r");
        Http.Body[] shared = new Http.Body[1];
        ConcurrentLinkedQueue<String> faults = new ConcurrentLinkedQueue<>();
        // Each round the last thread to arrive fetches the body all of them then share. A
        // barrier's action that throws breaks the barrier for every thread and hides its cause:
        // the cause is kept among the faults instead.
        CyclicBarrier start = new CyclicBarrier(
            threads, kept(faults, "the shared fetch", () -> shared[0] = Http.getDirect(url)));
        // In odd rounds all buffers are taken, the body closed, and then all of them read.
        CyclicBarrier taken =
            new CyclicBarrier(threads, kept(faults, "the shared close", () -> shared[0].close()));
        CyclicBarrier end = new CyclicBarrier(threads);
        AtomicInteger refused = new AtomicInteger();
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        List<Future<?>> done = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int me = t;
            done.add(pool.submit(() -> {
                for (int r = 0; r < rounds; ++r) {
                    // A body of its own: read and closed, or (every fourth round) dropped.
                    Http.Body own = Http.getDirect(url);
                    if (own.buffer().mismatch(want) != -1)
                        faults.add("own body of thread " + me + " round " + r);
                    if ((r + me) % 4 != 0)
                        own.close();
                    start.await(60, TimeUnit.SECONDS);
                    Http.Body body = shared[0];
                    try {
                        ByteBuffer view = body.buffer();
                        if (r % 2 == 1)
                            taken.await(60, TimeUnit.SECONDS);
                        else if (me == r % threads)
                            body.close(); // while the others take and read their buffers
                        if (view.mismatch(want) != -1)
                            faults.add("shared body, thread " + me + " round " + r);
                    } catch (IllegalStateException closed) {
                        refused.incrementAndGet();
                    }
                    // Where views end at close, the JVM ends a read racing the close through a
                    // handshake that leaves the reading thread's interrupt status set (whether
                    // or not the read then failed): it is the JVM's, not the test's, to keep.
                    if (Natives.viewsEndAtClose())
                        Thread.interrupted();
                    body.close(); // every thread closes it too: closing twice is fine
                    end.await(60, TimeUnit.SECONDS);
                }
                return null;
            }));
        }
        pool.shutdown();
        List<String> failures = new ArrayList<>();
        for (Future<?> f : done) {
            try {
                f.get(120, TimeUnit.SECONDS);
            } catch (ExecutionException e) {
                failures.add(String.valueOf(e.getCause()));
            }
        }
        assertTrue(faults.isEmpty() && failures.isEmpty(),
            String.join("; ", faults) + " | threads: " + String.join("; ", failures));
        assertTrue(refused.get() < threads * rounds, "some threads read the shared body");
        assertTrue(Gc.until(() -> Natives.liveBodies() == 0),
            "bodies held after the race: " + Natives.liveBodies());
    }

    /** Runs {@code action}, keeping what it throws among {@code faults} under {@code name}. */
    private static Runnable kept(
        ConcurrentLinkedQueue<String> faults, String name, Runnable action) {
        return () -> {
            try {
                action.run();
            } catch (RuntimeException | Error e) {
                faults.add(name + ": " + e);
            }
        };
    }
}
