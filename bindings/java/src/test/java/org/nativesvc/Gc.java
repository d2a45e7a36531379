// The collector run until what it frees shows: for the tests of native memory and handles
// released by the binding's Cleaner once their owners are unreachable.
package org.nativesvc;

import java.util.function.BooleanSupplier;

final class Gc {
    private Gc() {}

    /** Runs the collector until the condition holds, for at most about ten seconds. */
    static boolean until(BooleanSupplier condition) {
        for (int round = 0; round < 500 && !condition.getAsBoolean(); ++round) {
            System.gc();
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return false;
            }
        }
        return condition.getAsBoolean();
    }
}
