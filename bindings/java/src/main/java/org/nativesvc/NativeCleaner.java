// The binding's one Cleaner: the native memory and handles of objects that become unreachable
// without being closed are released on its thread, and close() runs the same release at once.
package org.nativesvc;

import java.lang.ref.Cleaner;

final class NativeCleaner {
    private static final Cleaner CLEANER = Cleaner.create(work -> {
        Thread t = new Thread(work, "nativesvc-cleaner");
        t.setDaemon(true);
        return t;
    });

    private NativeCleaner() {}

    /**
     * Runs {@code release} once {@code owner} is unreachable, or earlier through the returned
     * Cleanable's clean(); never twice. The release must not refer to the owner, or the owner
     * would never become unreachable.
     */
    static Cleaner.Cleanable register(Object owner, Runnable release) {
        return CLEANER.register(owner, release);
    }
}
