// A key opened or created through the registry facade (the store or the registry, as the
// library's options say): values read and written, closed by try-with-resources.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.lang.ref.Cleaner;
import java.lang.ref.Reference;
import java.util.Arrays;
import java.util.Objects;
import java.util.Optional;
import java.util.function.LongToIntFunction;

/**
 * An open registry key.
 *
 * <pre>{@code
 * try (RegistryKey key = RegistryKey.create(RegistryKey.HKEY_CURRENT_USER, "Software\\Tool")) {
 *     key.setString("Name", "value");
 *     String name = key.queryString("Name");
 * }
 * }</pre>
 */
public final class RegistryKey implements AutoCloseable {
    /** Root keys: the Windows values, sign-extended to 64 bits as handles hold them. */
    public static final long HKEY_CLASSES_ROOT = 0xFFFFFFFF80000000L;
    public static final long HKEY_CURRENT_USER = 0xFFFFFFFF80000001L;
    public static final long HKEY_LOCAL_MACHINE = 0xFFFFFFFF80000002L;
    public static final long HKEY_USERS = 0xFFFFFFFF80000003L;
    /** Value types. */
    public static final int REG_SZ = 1;
    public static final int REG_BINARY = 3;
    public static final int REG_DWORD = 4;
    /** Access: everything, or reading only. */
    public static final int KEY_ALL_ACCESS = 0xF003F;
    public static final int KEY_READ = 0x20019;
    /**
     * Added to an access: the 32-bit view of the Windows registry, where the store's options
     * live. The POSIX stand-in has one view, and the store none: there it has no effect.
     */
    public static final int KEY_WOW64_32KEY = 0x0200;
    /** Windows codes the facade gives (all of them: {@link WindowsError}). */
    public static final int ERROR_SUCCESS = 0;
    public static final int ERROR_FILE_NOT_FOUND = 2;
    public static final int ERROR_PATH_NOT_FOUND = 3;
    public static final int ERROR_INVALID_HANDLE = 6;
    public static final int ERROR_MORE_DATA = 234;
    /** Dispositions of {@link #create}. */
    public static final int REG_CREATED_NEW_KEY = 1;
    public static final int REG_OPENED_EXISTING_KEY = 2;

    /** The library's handle; 0 once closed. */
    private long handle;
    private final int disposition;
    private final Cleaner.Cleanable closer;

    private RegistryKey(long handle, int disposition) {
        this.handle = handle;
        this.disposition = disposition;
        // A key dropped without close() is closed once unreachable.
        this.closer = NativeCleaner.register(this, () -> Natives.regCloseKey(handle));
    }

    /** A value's type and bytes (a REG_SZ's bytes carry their terminating zero). */
    public record Value(int type, byte[] data) {
        /** The value as text: the bytes up to the first zero, in the system code page. */
        public String text() {
            int n = 0;
            while (n < data.length && data[n] != 0) ++n;
            return new String(data, 0, n, NativeText.CHARSET);
        }
    }

    /**
     * Opens an existing key.
     *
     * @throws NativeServiceException with the Windows code; a missing key is
     *     ERROR_FILE_NOT_FOUND (2) from the registry and ERROR_PATH_NOT_FOUND (3) from the
     *     store, both {@link NativeServiceException#isNotFound()} (or use {@link #find})
     */
    public static RegistryKey open(long root, String subKey, int access) {
        long[] out = new long[2];
        check(Natives.regOpenKey(root, sub(subKey), access, out), "open " + subKey);
        return new RegistryKey(out[0], 0);
    }

    /**
     * Opens an existing key, or gives none when it does not exist (either not-found code).
     *
     * @throws NativeServiceException for any other failure
     */
    public static Optional<RegistryKey> find(long root, String subKey, int access) {
        long[] out = new long[2];
        int code = Natives.regOpenKey(root, sub(subKey), access, out);
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Optional.empty();
        check(code, "open " + subKey);
        return Optional.of(new RegistryKey(out[0], 0));
    }

    /** Opens or creates a key with all access. @throws NativeServiceException */
    public static RegistryKey create(long root, String subKey) {
        return create(root, subKey, KEY_ALL_ACCESS);
    }

    /** Opens or creates a key with the access given. @throws NativeServiceException */
    public static RegistryKey create(long root, String subKey, int access) {
        long[] out = new long[2];
        check(Natives.regCreateKey(root, sub(subKey), access, out), "create " + subKey);
        return new RegistryKey(out[0], (int) out[1]);
    }

    /**
     * Deletes a key (not those below it): the Windows code as a value, ERROR_SUCCESS also when
     * there was none.
     */
    public static int delete(long root, String subKey) {
        return Natives.regDeleteKey(root, sub(subKey));
    }

    /**
     * Opens a group of the store on the calling thread (groups nest): the registry calls this
     * thread makes until {@link Group#close()} run as one step for other threads and
     * processes, and their changes are saved once, when the outermost group closes. The store's
     * file stays locked for other processes meanwhile: keep groups short.
     *
     * <pre>{@code
     * try (RegistryKey.Group group = RegistryKey.group();
     *      RegistryKey key = RegistryKey.create(RegistryKey.HKEY_CURRENT_USER, "Software\\T")) {
     *     key.setString("A", "1");
     *     key.setString("B", "2");
     * }   // one save of both
     * }</pre>
     */
    public static Group group() {
        Natives.storeLock();
        return new Group(Thread.currentThread());
    }

    /** A group of the store opened by {@link #group()}, closed on the thread that opened it. */
    public static final class Group implements AutoCloseable {
        private final Thread owner;
        private boolean closed;

        private Group(Thread owner) {
            this.owner = owner;
        }

        /**
         * Ends the group; the outermost saves the group's changes. A second close does nothing.
         *
         * @throws IllegalStateException on another thread than the one that opened it
         * @throws NativeServiceException with the save's Windows code when the save failed (the
         *     store is then back as its file holds it; the reason in {@link #storeMessage()})
         */
        @Override
        public void close() {
            if (Thread.currentThread() != owner)
                throw new IllegalStateException(
                    "a store group is closed by the thread that opened it");
            if (closed)
                return;
            closed = true;
            int code = Natives.storeUnlock();
            if (code != ERROR_SUCCESS)
                throw new NativeServiceException(code, "store group save: " + storeMessage());
        }
    }

    /** The last diagnostic of the store's loading or saving. */
    public static String storeMessage() {
        return Buffers.text(Natives::storeMessage);
    }

    /** The 64-bit handle the library gave. */
    public long handle() {
        return handle;
    }

    /** REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY after {@link #create}; 0 after open. */
    public int disposition() {
        return disposition;
    }

    /** Reads a value. @throws NativeServiceException with the Windows code */
    public Value query(String name) {
        byte[] n = z(name);
        int[] typeAndLength = new int[2];
        byte[] data = new byte[Buffers.START];
        for (;;) {
            typeAndLength[1] = data.length;
            byte[] room = data;
            int code = call(key -> Natives.regQueryValue(key, n, typeAndLength, room));
            if (code == ERROR_MORE_DATA) {
                data = new byte[typeAndLength[1]];
                continue;
            }
            check(code, "query " + name);
            return new Value(typeAndLength[0], Arrays.copyOf(data, typeAndLength[1]));
        }
    }

    /** Reads a value as text. */
    public String queryString(String name) {
        return query(name).text();
    }

    /** Writes a REG_SZ value. @throws NativeServiceException */
    public void setString(String name, String value) {
        byte[] text = Objects.requireNonNull(value, "value").getBytes(NativeText.CHARSET);
        byte[] data = Arrays.copyOf(text, text.length + 1); // a REG_SZ carries its zero
        byte[] n = z(name);
        check(call(key -> Natives.regSetValue(key, n, REG_SZ, data, data.length)), "set " + name);
    }

    /** Writes a REG_BINARY value. @throws NativeServiceException */
    public void setBinary(String name, byte[] value) {
        Objects.requireNonNull(value, "value");
        byte[] n = z(name);
        check(call(key -> Natives.regSetValue(key, n, REG_BINARY, value, value.length)),
            "set " + name);
    }

    /** Closes the key (store handles need it not, registry handles do; both are fine). */
    @Override
    public synchronized void close() {
        if (handle != 0) {
            handle = 0;
            closer.clean();
        }
    }

    /**
     * Runs a call on the open handle. The key's lock keeps close() on another thread from
     * closing the handle during the call, and the fence keeps the key reachable until the call
     * returns, so the Cleaner cannot close the handle under it either.
     */
    private synchronized int call(LongToIntFunction op) {
        if (handle == 0)
            throw new IllegalStateException("registry key closed");
        try {
            return op.applyAsInt(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    private static byte[] sub(String subKey) {
        return z(Objects.requireNonNull(subKey, "subKey"));
    }

    private static void check(int code, String what) {
        if (code != ERROR_SUCCESS)
            throw new NativeServiceException(code, "registry " + what);
    }
}
