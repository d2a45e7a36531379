// Many Java threads calling at once: each thread checks its own results, so a call that
// tramples another thread's state (the log writer, the settings files, the registry store,
// the shared text buffers of the glue) shows as a wrong value, a lost line or a crash.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class ThreadsTest {
    private static final int THREADS = 16;
    private static final int ROUNDS = 200;
    private final Path dir = TestState.folder(ThreadsTest.class);

    /** Runs {@code work(thread)} on every thread at once and rethrows the first failure. */
    private static void onAllThreads(java.util.function.IntConsumer work) throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        CountDownLatch start = new CountDownLatch(1);
        List<Future<?>> done = new ArrayList<>();
        for (int t = 0; t < THREADS; ++t) {
            int thread = t;
            Callable<Void> task = () -> {
                start.await();
                work.accept(thread);
                return null;
            };
            done.add(pool.submit(task));
        }
        start.countDown();
        try {
            for (Future<?> f : done) f.get(120, TimeUnit.SECONDS);
        } finally {
            pool.shutdownNow();
        }
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void statelessCallsGiveEachThreadItsOwnAnswer() throws Exception {
        onAllThreads(t -> {
            for (int i = 0; i < ROUNDS; ++i) {
                String record = "t" + t + ",é" + i + ",x";
                assertEquals("é" + i, Fields.get(record, ',', 2, 0).text());
                DateTime d = DateTime.of(20240101, 0).plusDays(t * 31 + i);
                assertEquals(d.dateAsInt(), DateTime.parseDate(d.toText(1)));
                assertEquals(d, DateTime.fromText(d.toText(0)).value());
            }
        });
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void logLinesFromEveryThreadArriveWhole() throws Exception {
        Path log = dir.resolve("threads.log");
        Log.write("*CLOSE", null, 0);
        assertEquals(1, Log.write("*OPENLOG", log.toString(), 1));
        onAllThreads(t -> {
            for (int i = 0; i < ROUNDS; ++i)
                Log.write("T" + t, "line " + i + " of thread " + t + " ü", 1);
        });
        Log.write("*CLOSE", null, 0);
        List<String> lines =
            Files.readAllLines(log, Charset.forName(System.getProperty("native.encoding")));
        for (int t = 0; t < THREADS; ++t) {
            String tag = String.format("%-16s|", "T" + t);
            long count = lines.stream().filter(l -> l.startsWith(tag) && l.endsWith(" ü")).count();
            assertEquals(ROUNDS, count, "whole lines of thread " + t);
        }
    }

    @Test
    void settingsAndRegistryKeepEveryThreadsValues() throws Exception {
        Path file = dir.resolve("shared.ini");
        onAllThreads(t -> {
            String key = "Software\\NativesvcJava\\Thread" + t;
            for (int i = 0; i < ROUNDS / 4; ++i) {
                Settings.writeInt("T" + t, "Round", i, file);
                assertEquals(i, Settings.readInt("T" + t, "Round", -1, file));
                try (RegistryKey k = RegistryKey.create(RegistryKey.HKEY_CURRENT_USER, key)) {
                    k.setString("Round", "r" + i);
                    assertEquals("r" + i, k.queryString("Round"));
                } catch (NativeServiceException e) {
                    // A store handle lasts until the next reload, which another thread's create
                    // may cause: the registry then says the handle is no longer valid.
                    assertEquals(RegistryKey.ERROR_INVALID_HANDLE, e.code(), e.getMessage());
                }
            }
        });
        for (int t = 0; t < THREADS; ++t)
            assertEquals(ROUNDS / 4 - 1, Settings.readInt("T" + t, "Round", -1, file));
    }
}
