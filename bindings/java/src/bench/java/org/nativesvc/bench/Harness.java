// A small benchmark harness (JMH is not packaged here): warm-up, then repetitions of a timed
// loop, the median of the repetitions' nanoseconds per call; and the ratio table.
package org.nativesvc.bench;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntToLongFunction;

final class Harness {
    /** Sums results so the JIT cannot drop the calls. */
    static long sink;

    final int repetitions;
    final long targetNanos;
    private final List<String[]> rows = new ArrayList<>();

    Harness(int repetitions, long targetNanos) {
        this.repetitions = repetitions;
        this.targetNanos = targetNanos;
    }

    /** A loop body: the call made with i, its result to keep. */
    @FunctionalInterface
    interface Call {
        long run(int i);
    }

    /** Median ns per call of {@code call}, after a warm-up that also sizes the loop. */
    double time(Call call) {
        int n = 1;
        for (;;) { // warm-up: grow the loop until one pass takes the target time
            long t = loop(call, n);
            if (t >= targetNanos || n >= (1 << 30))
                break;
            n = (int) Math.min(1L << 30, n * 2L);
        }
        double[] perCall = new double[repetitions];
        for (int r = 0; r < repetitions; ++r) perCall[r] = (double) loop(call, n) / n;
        return median(perCall);
    }

    /** Median ns per call of a loop timed natively (the n calls to make given). */
    double timeNative(IntToLongFunction nanosForN) {
        int n = 1;
        while (nanosForN.applyAsLong(n) < targetNanos && n < (1 << 30)) n *= 2;
        double[] perCall = new double[repetitions];
        for (int r = 0; r < repetitions; ++r) perCall[r] = (double) nanosForN.applyAsLong(n) / n;
        return median(perCall);
    }

    private static long loop(Call call, int n) {
        long sum = 0;
        long start = System.nanoTime();
        for (int i = 0; i < n; ++i) sum += call.run(i);
        long elapsed = System.nanoTime() - start;
        sink += sum;
        return elapsed;
    }

    static double median(double[] values) {
        double[] v = values.clone();
        Arrays.sort(v);
        return v.length % 2 == 1 ? v[v.length / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    }

    /** A row: what, ours, the anchor, ours / anchor, and the goal it is held against. */
    void row(
        String what, String oursName, double ours, String anchorName, double anchor, String goal) {
        rows.add(new String[] {what, oursName, fmt(ours), anchorName, fmt(anchor),
            String.format("%.2fx", ours / anchor), goal});
    }

    void print() {
        String[] head = {"case", "ours", "value", "anchor", "value", "ours/anchor", "goal"};
        int[] w = new int[head.length];
        List<String[]> all = new ArrayList<>();
        all.add(head);
        all.addAll(rows);
        for (String[] r : all)
            for (int i = 0; i < w.length; ++i) w[i] = Math.max(w[i], r[i].length());
        for (String[] r : all) {
            StringBuilder b = new StringBuilder();
            for (int i = 0; i < w.length; ++i) b.append(String.format("%-" + w[i] + "s  ", r[i]));
            System.out.println(b.toString().stripTrailing());
        }
    }

    private static String fmt(double v) {
        return v >= 100 ? String.format("%.0f", v) : String.format("%.2f", v);
    }
}
