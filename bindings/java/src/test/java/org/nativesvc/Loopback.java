// A real HTTP server on 127.0.0.1 (the JDK's own) for the network tests: each path answers
// with a status and body the test scripts; stopped by try-with-resources.
package org.nativesvc;

import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.util.concurrent.Executors;
import java.util.function.Supplier;

final class Loopback implements AutoCloseable {
    private final HttpServer server;

    Loopback() {
        try {
            server =
                HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 50);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        server.setExecutor(Executors.newFixedThreadPool(8));
        server.start();
    }

    /** Answers {@code path} with the status and the body the supplier gives at each request. */
    Loopback answer(String path, int status, Supplier<byte[]> body) {
        server.createContext(path, exchange -> {
            byte[] bytes = body.get();
            exchange.getResponseHeaders().add("Content-Type", "text/plain");
            exchange.sendResponseHeaders(status, bytes.length == 0 ? -1 : bytes.length);
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(bytes);
            }
        });
        return this;
    }

    /** Announces {@code announced} bytes, sends {@code bytes} and ends the connection. */
    Loopback answerShort(String path, long announced, byte[] bytes) {
        server.createContext(path, exchange -> {
            exchange.sendResponseHeaders(200, announced);
            OutputStream out = exchange.getResponseBody();
            out.write(bytes);
            out.flush();
            exchange.close(); // short of its length: the server ends the connection
        });
        return this;
    }

    /** The same with no Content-Length: the body is sent in chunks. */
    Loopback answerChunked(String path, int status, Supplier<byte[]> body) {
        server.createContext(path, exchange -> {
            byte[] bytes = body.get();
            exchange.sendResponseHeaders(status, 0);
            try (OutputStream out = exchange.getResponseBody()) {
                for (int at = 0; at < bytes.length; at += 7000)
                    out.write(bytes, at, Math.min(7000, bytes.length - at));
            }
        });
        return this;
    }

    /** "127.0.0.1:PORT". */
    String host() {
        return "127.0.0.1:" + server.getAddress().getPort();
    }

    String url(String path) {
        return "http://" + host() + path;
    }

    @Override
    public void close() {
        server.stop(0);
        ((java.util.concurrent.ExecutorService) server.getExecutor()).shutdownNow();
    }
}
