// A key opened or created through the registry facade (the store or the registry, as the
// library's options say): values read and written, closed by try-with-resources.
package org.nativesvc;

import static org.nativesvc.NativeText.z;

import java.lang.ref.Cleaner;
import java.lang.ref.Reference;
import java.util.Arrays;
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
    /** Windows codes the facade gives. */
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

    /** Opens an existing key. @throws NativeServiceException with the Windows code */
    public static RegistryKey open(long root, String subKey, int access) {
        long[] out = new long[2];
        check(Natives.regOpenKey(root, z(subKey), access, out), "open " + subKey);
        return new RegistryKey(out[0], 0);
    }

    /** Opens or creates a key with all access. @throws NativeServiceException */
    public static RegistryKey create(long root, String subKey) {
        long[] out = new long[2];
        check(Natives.regCreateKey(root, z(subKey), KEY_ALL_ACCESS, out), "create " + subKey);
        return new RegistryKey(out[0], (int) out[1]);
    }

    /** Deletes a key (not those below it): the Windows code, 0 also when there was none. */
    public static int delete(long root, String subKey) {
        return Natives.regDeleteKey(root, z(subKey));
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
        byte[] text = value.getBytes(NativeText.CHARSET);
        byte[] data = Arrays.copyOf(text, text.length + 1); // a REG_SZ carries its zero
        byte[] n = z(name);
        check(call(key -> Natives.regSetValue(key, n, REG_SZ, data, data.length)), "set " + name);
    }

    /** Writes a REG_BINARY value. @throws NativeServiceException */
    public void setBinary(String name, byte[] value) {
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

    private static void check(int code, String what) {
        if (code != ERROR_SUCCESS)
            throw new NativeServiceException(code, "registry " + what);
    }
}
