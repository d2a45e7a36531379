// A loopback HTTP/1.1 server for the download benchmark that is never the bottleneck: it reads
// a request's header block and answers with a fixed-length body written from one direct
// buffer, then closes the connection. One thread per connection.
package org.nativesvc.bench;

import java.io.IOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;

final class BodyServer implements AutoCloseable {
    private final ServerSocketChannel listener;
    private final ByteBuffer chunk;
    private final long size;

    /** Serves a body of {@code size} bytes, letters a..z repeated, at any path. */
    BodyServer(long size) throws IOException {
        this.size = size;
        chunk = ByteBuffer.allocateDirect(1 << 20);
        for (int i = 0; i < chunk.capacity(); ++i) chunk.put((byte) ('a' + i % 26));
        listener = ServerSocketChannel.open().bind(
            new InetSocketAddress(InetAddress.getLoopbackAddress(), 0));
        Thread acceptor = new Thread(this::acceptLoop, "body-server");
        acceptor.setDaemon(true);
        acceptor.start();
    }

    String url() throws IOException {
        return "http://127.0.0.1:" + ((InetSocketAddress) listener.getLocalAddress()).getPort()
            + "/body";
    }

    private void acceptLoop() {
        try {
            for (;;) {
                SocketChannel c = listener.accept();
                Thread t = new Thread(() -> answer(c), "body-answer");
                t.setDaemon(true);
                t.start();
            }
        } catch (IOException closed) {
            // the benchmark is done
        }
    }

    private void answer(SocketChannel c) {
        try (c) {
            ByteBuffer in = ByteBuffer.allocate(8192);
            while (!headerEnded(in))
                if (c.read(in) < 0)
                    return;
            c.write(
                ByteBuffer.wrap(("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                    + size + "\r\nConnection: close\r\n\r\n")
                                    .getBytes(StandardCharsets.US_ASCII)));
            for (long left = size; left > 0;) {
                ByteBuffer piece = chunk.duplicate().clear();
                piece.limit((int) Math.min(left, piece.capacity()));
                left -= piece.remaining();
                while (piece.hasRemaining()) c.write(piece);
            }
        } catch (IOException gone) {
            // the client stopped reading
        }
    }

    private static boolean headerEnded(ByteBuffer in) {
        String seen = new String(in.array(), 0, in.position(), StandardCharsets.US_ASCII);
        return seen.contains("\r\n\r\n");
    }

    @Override
    public void close() throws IOException {
        listener.close();
    }
}
