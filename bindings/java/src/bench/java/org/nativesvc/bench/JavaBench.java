// The Java peer benchmark: the binding's calls against direct C++ loops and against what a
// Java developer would write instead (String.split and indexOf, DateTimeFormatter, HttpClient),
// in one run, each pair checked to agree before it is timed. Prints a ratio table.
// Usage: JavaBench [--smoke]; the helper library of direct loops is named by the system
// property nativesvc.bench.direct. Peak memory of a download is measured in a fresh JVM each.
package org.nativesvc.bench;

import java.io.IOException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.ByteBuffer;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.zip.CRC32;
import org.nativesvc.DateTime;
import org.nativesvc.Fields;
import org.nativesvc.Http;

public final class JavaBench {
    /** 100 bytes, ten fields; the field read takes the seventh. */
    static final String RECORD =
        "20240305,ACME Trading Ltd,INV-004711,EUR,1250.75,2024-03-31,Paid in full,Main St 150,Springfield,USA";
    static final int FIELD = 7;

    private JavaBench() {}

    /** The binding's path on this JVM: foreign functions on Java 22+ unless JNI is asked for. */
    static final boolean FFM =
        Runtime.version().feature() >= 22 && !Boolean.getBoolean("nativesvc.jni");
    static final String PATH = FFM ? "FFM" : "JNI";

    public static void main(String[] args) throws Exception {
        if (args.length >= 3 && args[0].equals("--memory")) {
            memoryChild(args[1], args[2]);
            return;
        }
        boolean smoke = args.length > 0 && args[0].equals("--smoke");
        if (RECORD.length() != 100)
            throw new AssertionError("record is " + RECORD.length() + " bytes");
        System.load(
            Path.of(System.getProperty("nativesvc.bench.direct")).toAbsolutePath().toString());
        Harness h = smoke ? new Harness(3, 1_000_000) : new Harness(15, 100_000_000);
        System.out.println("path: " + PATH + " on Java " + Runtime.version());
        callOverhead(h);
        fieldRead(h);
        toText(h);
        download(h, smoke ? 1 << 20 : 100 << 20, smoke ? 2 : 5);
        h.print();
    }

    static void callOverhead(Harness h) {
        for (int i = 0; i < 768; ++i) {
            int y = 2000 + (i & 63), m = 1 + i % 12;
            agree("DaysInMonth", java.time.YearMonth.of(y, m).lengthOfMonth(),
                DateTime.daysInMonth(y, m));
        }
        double ours = h.time(i -> DateTime.daysInMonth(2000 + (i & 63), 1 + i % 12));
        double direct = h.timeNative(DirectLoops::daysInMonth);
        double yearMonth =
            h.time(i -> java.time.YearMonth.of(2000 + (i & 63), 1 + i % 12).lengthOfMonth());
        h.row("DaysInMonth ns/call", PATH, ours, "direct C++", direct, "<= 3x");
        h.row("DaysInMonth ns/call", PATH, ours, "YearMonth", yearMonth, "(for reference)");
    }

    static void fieldRead(Harness h) {
        byte[] bytes = RECORD.getBytes(charset());
        String expected = Fields.get(RECORD, ',', FIELD, 0).text();
        agree("field read split", RECORD.split(",")[FIELD - 1], expected);
        agree("field read indexOf", indexOfField(RECORD, ',', FIELD), expected);
        agree("field read bytes", Fields.get(bytes, (byte) ',', FIELD, 0).text(), expected);
        double ours = h.time(i -> Fields.get(RECORD, ',', FIELD, 0).text().length());
        double oursBytes = h.time(i -> Fields.get(bytes, (byte) ',', FIELD, 0).text().length());
        double split = h.time(i -> RECORD.split(",")[FIELD - 1].length());
        double indexOf = h.time(i -> indexOfField(RECORD, ',', FIELD).length());
        double direct = h.timeNative(n -> DirectLoops.getField(bytes, (byte) ',', FIELD, n));
        double cInterface = h.timeNative(n -> DirectLoops.cGetField(bytes, (byte) ',', FIELD, n));
        h.row("field read ns/call", "C interface", cInterface, "direct C++", direct, "<= 1.1x");
        h.row("field read ns/call", PATH + " String", ours, "direct C++", direct,
            FFM ? "<= 1.5x" : "<= 3x");
        h.row("field read ns/call", PATH + " String", ours, "String.split", split, "<= 1x");
        h.row("field read ns/call", PATH + " String", ours, "indexOf loop", indexOf, "<= 1x");
        h.row("field read ns/call", PATH + " byte[]", oursBytes, "direct C++", direct,
            FFM ? "<= 1.5x" : "<= 3x");
        h.row("field read ns/call", PATH + " byte[]", oursBytes, "indexOf loop", indexOf, "<= 1x");
    }

    /** The field as a Java developer would cut it without split. */
    static String indexOfField(String record, char sep, int field) {
        int start = 0;
        for (int f = 1; f < field; ++f) start = record.indexOf(sep, start) + 1;
        int end = record.indexOf(sep, start);
        return record.substring(start, end < 0 ? record.length() : end);
    }

    static void toText(Harness h) {
        DateTime[] ours = new DateTime[60];
        LocalDateTime[] theirs = new LocalDateTime[60];
        DateTimeFormatter style0 = DateTimeFormatter.ofPattern("yyyyMMdd HH:mm:ss");
        for (int s = 0; s < 60; ++s) {
            ours[s] = DateTime.of(20240305, 140700 + s);
            theirs[s] = LocalDateTime.of(2024, 3, 5, 14, 7, s);
            agree("ToText style 0", style0.format(theirs[s]), ours[s].toText(0));
        }
        double binding = h.time(i -> ours[i % 60].toText(0).length());
        double formatter = h.time(i -> style0.format(theirs[i % 60]).length());
        double direct = h.timeNative(DirectLoops::toText);
        double cInterface = h.timeNative(DirectLoops::cToText);
        h.row("ToText style 0 ns/call", "C interface", cInterface, "direct C++", direct, "<= 1.1x");
        h.row("ToText style 0 ns/call", PATH, binding, "direct C++", direct,
            FFM ? "<= 2.5x" : "<= 3x");
        h.row("ToText style 0 ns/call", PATH, binding, "DateTimeFormatter", formatter, "<= 1x");
    }

    static void download(Harness h, int size, int reps) throws Exception {
        try (BodyServer server = new BodyServer(size)) {
            String url = server.url();
            HttpClient client =
                HttpClient.newBuilder().version(HttpClient.Version.HTTP_1_1).build();
            HttpRequest request = HttpRequest.newBuilder(URI.create(url)).GET().build();
            long expected = crc(ByteBuffer.wrap(
                client.send(request, HttpResponse.BodyHandlers.ofByteArray()).body()));
            try (Http.Body body = Http.getDirect(url)) {
                agree("HttpGet direct", expected,
                    body.code() == 0 && body.length() == size ? crc(body.buffer()) : -1);
            }
            Http.Result heap = Http.get(url);
            agree("HttpGet", expected, heap.code() == 0 ? crc(ByteBuffer.wrap(heap.body())) : -1);

            double direct = medianSeconds(reps, () -> {
                try (Http.Body body = Http.getDirect(url)) {
                    Harness.sink += body.length();
                }
            });
            double copied = medianSeconds(reps, () -> Harness.sink += Http.get(url).body().length);
            double anchor = medianSeconds(reps,
                ()
                    -> Harness.sink +=
                client.send(request, HttpResponse.BodyHandlers.ofByteArray()).body().length);
            double mib = size / (double) (1 << 20);
            h.row("HttpGet MiB/s (higher wins)", PATH + " direct", mib / direct, "HttpClient",
                mib / anchor, ">= 1.5x");
            h.row("HttpGet MiB/s (higher wins)", PATH + " byte[]", mib / copied, "HttpClient",
                mib / anchor, ">= 1.5x");
            for (String variant : new String[] {"direct", "heap", "httpclient"}) {
                double peak = memoryInChild(variant, url) / (double) size;
                h.row("download peak memory / body", PATH + " " + variant, peak, "body", 1.0,
                    "<= 1.2x");
            }
        }
    }

    interface Download {
        void run() throws Exception;
    }

    static double medianSeconds(int reps, Download d) throws Exception {
        d.run(); // warm-up
        double[] s = new double[reps];
        for (int r = 0; r < reps; ++r) {
            long start = System.nanoTime();
            d.run();
            s[r] = (System.nanoTime() - start) / 1e9;
        }
        return Harness.median(s);
    }

    /** Runs one download in a fresh JVM and reads back its peak resident growth in bytes. */
    static long memoryInChild(String variant, String url) throws Exception {
        String java = ProcessHandle.current().info().command().orElse("java");
        // The child takes this JVM's path.
        List<String> cmd = new ArrayList<>(List.of(java, "--enable-native-access=ALL-UNNAMED",
            "-Dnativesvc.jni=" + Boolean.getBoolean("nativesvc.jni"), "-cp",
            System.getProperty("java.class.path")));
        cmd.addAll(List.of(JavaBench.class.getName(), "--memory", variant, url));
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes()).trim();
        if (p.waitFor() != 0)
            throw new IllegalStateException("memory child failed: " + out);
        return Long.parseLong(out.substring(out.lastIndexOf('\n') + 1).trim());
    }

    /** In the child: warm up with a small fetch, reset the peak, fetch once, print the growth. */
    static void memoryChild(String variant, String url) throws Exception {
        HttpClient client = HttpClient.newBuilder().version(HttpClient.Version.HTTP_1_1).build();
        HttpRequest request = HttpRequest.newBuilder(URI.create(url)).GET().build();
        Download fetch = switch (variant) {
            case "direct" -> () -> {
                try (Http.Body body = Http.getDirect(url)) {
                    Harness.sink += body.buffer().get(body.length() - 1);
                }
            };
            case "heap" -> () -> Harness.sink += Http.get(url).body().length;
            default -> () -> Harness.sink += client.send(request, HttpResponse.BodyHandlers.ofByteArray()).body().length;
        };
        DateTime.daysInMonth(2024, 1); // loads the library
        HttpClient.newHttpClient();    // and the client's classes
        System.gc();
        long before = status("VmRSS");
        Files.writeString(Path.of("/proc/self/clear_refs"), "5"); // peak := now
        fetch.run();
        System.out.println(status("VmHWM") - before);
    }

    static long status(String field) throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                    if (line.startsWith(field + ":")) {
                        return Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
                    }
                }
                throw new IllegalStateException(field);
        }

        static long crc(ByteBuffer b) {
            CRC32 c = new CRC32();
            c.update(b.duplicate());
            return c.getValue();
        }

        static Charset charset() {
            return Charset.forName(System.getProperty("native.encoding"));
        }

        static void agree(String what, Object expected, Object got) {
            if (!expected.equals(got)) {
                throw new AssertionError(what + ": anchors disagree: " + expected + " vs " + got);
            }
        }
    }
