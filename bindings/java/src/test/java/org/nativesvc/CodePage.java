// The tag of tests written for the CP1252 code page (their expected bytes are its own): the
// runs under other code pages leave them out, and EncodingTest checks every page instead.
package org.nativesvc;

final class CodePage {
    /** The tag's name, as the runs' --exclude-tag gives it. */
    static final String CP1252 = "cp1252";

    private CodePage() {}
}
