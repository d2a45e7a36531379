// HttpGet and the internet clock through the binding, against a loopback server the test
// starts: bodies on and off the heap, the failure codes and marker lines, and readings of a
// time page whose host the settings file beside the test JVM names.
package org.nativesvc;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.net.ServerSocket;
import java.nio.ByteBuffer;
import java.nio.charset.Charset;
import java.util.Random;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

class NetworkTest {
    private static final Charset CODE_PAGE = Charset.forName(System.getProperty("native.encoding"));
    private final Loopback server = new Loopback();

    @AfterEach
    void stop() {
        server.close();
        Settings.write("INTERNET", "TimeHost", "", null);
    }

    @Test
    void bodiesArriveWholeOnAndOffTheHeap() {
        byte[] body = new byte[3 << 20];
        new Random(7).nextBytes(body);
        for (int i = 0; i < body.length; ++i)
            if (body[i] == 0)
                body[i] = 1; // a NUL ends a chunk
        server.answer("/data", 200, () -> body);
        Http.Result r = Http.get(server.url("/data"));
        assertEquals(0, r.code());
        assertArrayEquals(body, r.body());
        try (Http.Body direct = Http.getDirect(server.url("/data"))) {
            assertEquals(0, direct.code());
            assertEquals(body.length, direct.length());
            ByteBuffer view = direct.buffer();
            assertTrue(view.isDirect() && view.isReadOnly());
            byte[] copy = new byte[view.remaining()];
            view.get(copy);
            assertArrayEquals(body, copy);
        }
    }

    @Test
    void getBytesOfABodyShortOfItsAnnouncedLengthGivesThePartThatCame() {
        // A peer announcing far more than it sends: the part that came, and a failure.
        byte[] sent = {1, 0, 2, 0, 3, 4, 5, 6, 7, 8};
        for (long announced : new long[] {100, 200L << 20}) {
            String path = "/short" + announced;
            server.answerShort(path, announced, sent);
            Http.Result r = Http.getBytes(server.url(path));
            assertEquals(Http.FAILED, r.code(), "announced " + announced);
            assertEquals(200, r.status(), "announced " + announced);
            assertArrayEquals(sent, r.body(), "announced " + announced);
        }
    }

    @Test
    void getBytesKeepsEveryByteOfABinaryBody() {
        byte[] binary = new byte[(1 << 20) + 12345];
        new Random(11).nextBytes(binary);
        for (int i = 0; i < binary.length; i += 1000)
            binary[i] = 0; // NULs in every piece: the text fetch cuts at each
        record Case(String name, boolean chunked, byte[] body) {}
        Case[] cases = {new Case("announced", false, binary), new Case("chunked", true, binary),
            new Case("small announced", false, new byte[] {0, 1, 0, 2}),
            new Case("small chunked", true, new byte[] {0, 0, 0})};
        for (int k = 0; k < cases.length; ++k) {
            Case c = cases[k];
            String path = "/bin" + k;
            if (c.chunked)
                server.answerChunked(path, 200, () -> c.body);
            else
                server.answer(path, 200, () -> c.body);
            Http.Result r = Http.getBytes(server.url(path));
            assertEquals(Http.OK, r.code(), c.name);
            assertEquals(200, r.status(), c.name);
            assertArrayEquals(c.body, r.body(), c.name);
            assertTrue(Http.get(server.url(path)).body().length < c.body.length,
                c.name + ": the text fetch drops bytes, as documented");
        }
    }

    @Test
    void theFirstAnswersStatusComesWithTheResult() throws Exception {
        server.answer("/ok", 200, () -> "fine".getBytes(CODE_PAGE));
        server.answer("/broken", 500, () -> "error page".getBytes(CODE_PAGE));
        server.answer("/gone", 404, () -> "missing".getBytes(CODE_PAGE));
        server.answer("/busy", 503, () -> "later".getBytes(CODE_PAGE));
        int closedPort;
        try (ServerSocket s = new ServerSocket(0)) {
            closedPort = s.getLocalPort();
        }
        record Case(String url, int code, int status) {}
        Case[] cases = {new Case(server.url("/ok"), Http.OK, 200),
            new Case(server.url("/broken"), Http.OK, 500),
            new Case(server.url("/gone"), Http.NOT_FOUND, 404),
            new Case(server.url("/busy"), Http.UNAVAILABLE, 503),
            new Case("http://127.0.0.1:" + closedPort + "/", Http.FAILED, 0),
            new Case("ftp://" + server.host() + "/", Http.NOT_HTTP_URL, 0)};
        for (Case c : cases) {
            Http.Result text = Http.get(c.url), bytes = Http.getBytes(c.url);
            assertEquals(c.code, text.code(), c.url);
            assertEquals(c.status, text.status(), c.url);
            assertEquals(c.code, bytes.code(), c.url);
            assertEquals(c.status, bytes.status(), c.url);
            try (Http.Body direct = Http.getDirect(c.url)) {
                assertEquals(c.code, direct.code(), c.url);
                assertEquals(c.status, direct.status(), c.url);
            }
            if (c.code != Http.FAILED)
                assertArrayEquals(text.body(), bytes.body(), c.url + ": the same body");
        }
        assertEquals("error page", Http.get(server.url("/broken")).text());
    }

    @Tag(CodePage.CP1252) // expected bytes and texts of CP1252; EncodingTest covers every page
    @Test
    void textBodiesDecodeInTheCodePage() {
        server.answer("/t", 200, () -> "Grüße €".getBytes(CODE_PAGE));
        assertEquals("Grüße €", Http.get(server.url("/t")).text());
    }

    @Test
    void failuresGiveTheirCodes() throws Exception {
        server.answer("/gone", 404, () -> "missing".getBytes(CODE_PAGE));
        server.answer("/busy", 503, () -> "later".getBytes(CODE_PAGE));
        Http.Result notFound = Http.get(server.url("/gone"));
        assertEquals(-1, notFound.code());
        assertEquals(0, notFound.body().length);
        Http.Result busy = Http.get(server.url("/busy"));
        assertEquals(-2, busy.code());
        assertTrue(busy.text().startsWith("HTTP/1.1 503"), busy.text());
        assertEquals(1, Http.get("https://" + server.host() + "/").code());
        int closedPort;
        try (ServerSocket s = new ServerSocket(0)) {
            closedPort = s.getLocalPort();
        }
        Http.Result refused = Http.get("http://127.0.0.1:" + closedPort + "/");
        assertEquals(2, refused.code());
        assertTrue(refused.text().startsWith("*ERR:"), refused.text());
        Http.Body gone = Http.getDirect(server.url("/gone"));
        assertEquals(-1, gone.code());
        assertEquals(0, gone.length());
        gone.close();
        gone.close(); // twice is fine
        assertThrows(IllegalStateException.class, gone::buffer);
    }

    @Test
    void clockReadsTheLoopbackTimePage() {
        String line =
            "<td><div id=\"twd\">10:42:07</div> <a href=\"/cal\" title=\"Click for calendar\">"
            + "Friday, January 5, 2024</a></td>";
        String page = "<html><head><title>New York</title></head>\r\n<body>\r\n<table><tr>\r\n"
            + line + "\r\n</tr></table>\r\n</body></html>\r\n";
        server.answer("/New_York", 200, () -> page.getBytes(CODE_PAGE));
        Settings.write("INTERNET", "TimeHost", server.host(), null);
        InternetClock.Reading r = InternetClock.sync(0);
        assertEquals(0, r.code(), r.message());
        assertEquals("20240105 10:42:07", r.message());
        assertEquals(DateTime.of(20240105, 104207), r.value());
    }

    @Test
    void clockFailuresGiveMessages() throws Exception {
        int closedPort;
        try (ServerSocket s = new ServerSocket(0)) {
            closedPort = s.getLocalPort();
        }
        Settings.write("INTERNET", "TimeHost", "127.0.0.1:" + closedPort, null);
        InternetClock.Reading r = InternetClock.sync(0);
        assertTrue(r.code() < 0, "code " + r.code());
        assertTrue(r.message().startsWith("SyncTime: "), r.message());
        assertTrue(r.value().isEmpty());
    }

    @Test
    void easternTime() {
        int offset = InternetClock.estOffset();
        assertTrue(offset == -14400 || offset == -18000, "offset " + offset);
        DateTime est = InternetClock.nowEst();
        assertTrue(est.isValid());
        long fromUtc = java.time.LocalDateTime.now(java.time.ZoneOffset.ofTotalSeconds(offset))
                           .toEpochSecond(java.time.ZoneOffset.UTC);
        long got =
            java.time.LocalDateTime
                .of(est.year(), est.month(), est.day(), est.hour(), est.minute(), est.second())
                .toEpochSecond(java.time.ZoneOffset.UTC);
        assertTrue(Math.abs(got - fromUtc) <= 2, "UTC shifted by the offset");
    }
}
