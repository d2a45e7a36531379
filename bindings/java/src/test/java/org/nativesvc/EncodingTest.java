// Non-ASCII text through every path of the binding, in the system code page the JVM runs with
// (CP1252, CP1251 or UTF-8): the bytes that reach the library are the code page's own, written
// here as a table rather than worked out with the binding's charset, and results come back
// decoded with it, the short-record, large-record (1,024 bytes and more) and byte[] paths alike.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class EncodingTest {
    /** A text the code page holds, with its bytes in that code page. */
    record Sample(String page, String text, String hex) {
        byte[] bytes() {
            return HexFormat.of().parseHex(hex);
        }
    }

    // In CP1251 the bytes of U+0080..U+00FF are other characters, so a Latin-1 decoding or raw
    // UTF-16 low bytes show; in CP1252 they would mostly pass unseen.
    private static final Sample[] SAMPLES = {
        new Sample("windows-1252", "Zoë€é", "5a6feb80e9"),
        new Sample("windows-1251", "ЖёБ№я", "c6b8c1b9ff"),
        new Sample("UTF-8", "Zoë€Ж", "5a6fc3abe282acd096"),
    };

    private static final Sample SAMPLE = sampleOfThisJvm();
    private static final Path DIR = TestState.folder(EncodingTest.class);
    private final Loopback server = new Loopback();

    private static Sample sampleOfThisJvm() {
        String page = NativeText.CHARSET.name();
        for (Sample s : SAMPLES)
            if (s.page().equals(page))
                return s;
        throw new AssertionError("no sample text for the code page " + page);
    }

    @AfterEach
    void stop() {
        server.close();
    }

    /** A record with the sample as field 2, its first field padded to pad ASCII characters. */
    private static String record(int pad) {
        return "x".repeat(pad) + "," + SAMPLE.text() + ",tail";
    }

    @Test
    void fieldsComeBackDecodedOnEveryRecordPath() {
        int n = SAMPLE.bytes().length;
        // Short and large records (the large ones past the thread's 1 KiB scratch), as String
        // and as code-page bytes; the field alone and with the rest of the record.
        for (int pad : new int[] {1, 200, 1023, 1024, 4000}) {
            String record = record(pad);
            byte[] bytes = NativeText.z(record);
            String where = "record of " + bytes.length + " bytes";
            assertEquals(new TextResult(n, SAMPLE.text()), Fields.get(record, ',', 2, 0), where);
            assertEquals(
                new TextResult(n, SAMPLE.text()), Fields.get(bytes, (byte) ',', 2, 0), where);
            assertEquals(new TextResult(n + 5, SAMPLE.text() + ",tail"),
                Fields.get(record, ',', 2, 99), where);
            assertEquals(3, Fields.count(record, ','), where);
            assertEquals(pad + 1, Fields.find(record, SAMPLE.text()), where + ": index in bytes");
        }
    }

    @Test
    void aLargeFieldWithTheSampleLateInItIsDecodedWhole() {
        // The field itself is past 1 KiB, its non-ASCII bytes at its end.
        String field = "y".repeat(1500) + SAMPLE.text();
        String record = "a," + field + ",b";
        assertEquals(field, Fields.get(record, ',', 2, 0).text());
        assertEquals(field, Fields.get(NativeText.z(record), (byte) ',', 2, 0).text());
    }

    @Test
    void textsReachFilesAsTheCodePagesBytes() throws Exception {
        Path settings = DIR.resolve("settings.ini");
        Settings.write("SYS", "Owner", SAMPLE.text(), settings);
        assertTrue(Bytes.indexOf(Files.readAllBytes(settings), SAMPLE.bytes()) >= 0,
            "the settings file holds " + SAMPLE.hex());
        assertEquals(SAMPLE.text(), Settings.read("SYS", "Owner", "", settings));
        String large = "v".repeat(2000) + SAMPLE.text();
        Settings.write("SYS", "Large", large, settings);
        assertEquals(large, Settings.read("SYS", "Large", "", settings), "grown output");

        Path file = DIR.resolve("text-" + SAMPLE.page() + ".txt");
        assertEquals(
            SAMPLE.bytes().length, TextFiles.save(file.toString(), SAMPLE.text(), false).code());
        assertArrayEquals(SAMPLE.bytes(), Files.readAllBytes(file));
        assertEquals(SAMPLE.text(), TextFiles.load(file.toString()).text());
    }

    @Test
    void theLogAndTheRegistryGetTheCodePagesBytes() throws Exception {
        String line = "enc " + SAMPLE.text();
        Path file = DIR.resolve("enc.log");
        Log.write("*CLOSE", null, 0);
        assertEquals(1, Log.write("*OPENLOG", file.toString(), 1));
        Log.write("Enc", line, 1);
        Log.write("*CLOSE", null, 0);
        byte[] log = Files.readAllBytes(file);
        assertTrue(
            Bytes.indexOf(log, NativeText.z(line)) >= 0 && Bytes.indexOf(log, SAMPLE.bytes()) >= 0,
            "the log holds " + SAMPLE.hex());

        try (RegistryKey key = RegistryKey.create(
                 RegistryKey.HKEY_CURRENT_USER, "Software\\Enc\\" + SAMPLE.text())) {
            key.setString("Name", SAMPLE.text());
            byte[] stored = key.query("Name").data();
            byte[] expected = java.util.Arrays.copyOf(SAMPLE.bytes(), SAMPLE.bytes().length + 1);
            assertArrayEquals(expected, stored, "the value's bytes and its zero");
            assertEquals(SAMPLE.text(), key.queryString("Name"));
        }
        assertEquals(0,
            RegistryKey.delete(RegistryKey.HKEY_CURRENT_USER, "Software\\Enc\\" + SAMPLE.text()));
    }

    @Test
    void bodiesAreDecodedWithTheCodePage() {
        byte[] small = SAMPLE.bytes();
        byte[] large = new byte[64 << 10];
        java.util.Arrays.fill(large, (byte) 'b');
        System.arraycopy(small, 0, large, large.length - small.length, small.length);
        server.answer("/small", 200, () -> small);
        server.answer("/large", 200, () -> large);
        assertEquals(SAMPLE.text(), Http.get(server.url("/small")).text());
        String text = Http.get(server.url("/large")).text();
        assertTrue(text.endsWith(SAMPLE.text()), text.substring(text.length() - 16));
        try (Http.Body body = Http.getDirect(server.url("/small"))) {
            byte[] got = new byte[body.length()];
            body.buffer().get(got);
            assertArrayEquals(small, got);
        }
    }

    @Test
    void sixteenThreadsSendTheSampleThroughAtOnce() throws Exception {
        final int threads = 16;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        List<Future<?>> done = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int me = t;
            done.add(pool.submit(() -> {
                Path settings = DIR.resolve("thread-" + me + ".ini");
                for (int i = 0; i < 200; ++i) {
                    // Short and large records in turn, so both result paths share the threads.
                    String mine = SAMPLE.text() + me + "-" + i;
                    String record = "p".repeat(i % 2 == 0 ? 3 : 1100) + "," + mine + ",z";
                    assertEquals(mine, Fields.get(record, ',', 2, 0).text());
                    assertEquals(mine, Fields.get(NativeText.z(record), (byte) ',', 2, 0).text());
                    if (i % 50 == 0) {
                        Settings.write("T", "V", mine, settings);
                        assertEquals(mine, Settings.read("T", "V", "", settings));
                    }
                }
                return null;
            }));
        }
        pool.shutdown();
        for (Future<?> f : done) f.get(120, TimeUnit.SECONDS);
        assertTrue(pool.awaitTermination(10, TimeUnit.SECONDS));
    }
}
