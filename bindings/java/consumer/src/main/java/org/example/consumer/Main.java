// The Maven consumer's program: calls the library through the jar from the local repository,
// so the jar's own native library is extracted and loaded as in any user's application.
package org.example.consumer;

import org.nativesvc.DateTime;
import org.nativesvc.Fields;
import org.nativesvc.Nativesvc;

public final class Main {
    private Main() {}

    /** Prints the library's version, a field and a date text. */
    public static void main(String[] args) {
        System.out.println("nativesvc " + Nativesvc.version());
        System.out.println("field " + Fields.get("20240305,ACME,Paid", ',', 2, 0).text());
        System.out.println("due " + DateTime.of(20240305, 140709).plusDays(30).toText(0));
    }
}
