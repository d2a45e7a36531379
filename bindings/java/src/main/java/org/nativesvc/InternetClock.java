// The internet clock: the New York time read from the time page named by the setting
// "INTERNET"/"TimeHost", and US Eastern time from the computer's own clock.
package org.nativesvc;

/** Time from the time page and Eastern time. */
public final class InternetClock {
    /** Codes of {@link #sync}. */
    public static final int READ = 0, INTERNET_OPEN_ERROR = -1, URL_OPEN_ERROR = -2,
                            URL_READ_ERROR = -3, NO_READING = -5;

    private InternetClock() {}

    /**
     * The outcome of a reading.
     *
     * @param code 0 read; -1 internet open error, -2 URL open error, -3 URL reading error,
     *     -5 no reading accepted within the limit
     * @param value the reading (empty unless code is 0)
     * @param message the reading in style 0, or the library's message
     */
    public record Reading(int code, DateTime value, String message) {}

    /** Reads the page's time; mode 1 waits for the page's clock to move on first. */
    public static Reading sync(int mode) {
        int[] code = new int[1];
        byte[][] message = new byte[1][];
        long value = Natives.syncTime(mode, code, message);
        return new Reading(code[0], DateTime.unpack(value), NativeText.s(message[0]));
    }

    /** The current US Eastern time. */
    public static DateTime nowEst() {
        return DateTime.unpack(Natives.nowEst());
    }

    /** The Eastern offset from UTC in seconds: -14400 in daylight-saving time, else -18000. */
    public static int estOffset() {
        return Natives.estOffset();
    }
}
