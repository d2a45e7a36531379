// The outcome of a call that gives a result code and a text (a field, a settings value, a
// clock message...): the code exactly as the library gives it, and the text.
package org.nativesvc;

/**
 * A result code and a text.
 *
 * @param code the library's result: 0 or a positive length or count for success, a small
 *     negative number for a failure, as the call documents
 * @param text the text the call produced (empty, never null, when it produced none)
 */
public record TextResult(int code, String text) {
    public TextResult {
        if (text == null)
            text = "";
    }

    /** true when the code is not negative. */
    public boolean ok() {
        return code >= 0;
    }
}
