// nsvc http get against a real loopback server: --binary and --out keep every byte where the
// text fetch cuts at a NUL, a failed fetch leaves no file, and on a terminal (a pseudo-terminal
// made by script(1)) the bytes received so far are shown on a line rewritten in place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/httpserver.h"
#include "support/launchchild.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::ChildResult;
using nsvc::test::HelperProgram;
using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;
using nsvc::test::RunChild;
using namespace std::string_literals;

ChildResult Nsvc(const std::vector<std::string>& args) {
    return RunChild(HelperProgram("nsvc"), args, {}, 60000);
}

HttpAnswer Page(int status, std::string body) {
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// A body of 60000 bytes dripped over about 2.5 s: long enough for the progress line to show.
HttpAnswer SlowBody() {
    // The first 1000 bytes come at once. The other 59000 need 25 drips of 2400 bytes, one each 100
    // ms, which makes the 2.5 s.
    HttpAnswer a;
    a.hostile = HttpAnswer::Hostile::DripBody;
    a.body = std::string(60000, 'd');
    a.stallAfterBytes = 1000;
    a.dripBytes = 2400;
    a.dripIntervalMs = 100;
    return a;
}

// What the text fetch keeps of \p body: each piece of 20000 bytes up to its first NUL.
std::string TextFetchOf(const std::string& body) {
    std::string kept;
    for (size_t at = 0; at < body.size(); at += 20000) {
        std::string piece = body.substr(at, 20000);
        // Without a NUL, find gives npos and substr keeps the whole piece. After a NUL the rest of
        // that piece is lost, but the next piece is kept again from its start.
        kept += piece.substr(0, piece.find('\0'));
    }
    return kept;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search goes on one byte after each match, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class NsvcHttpTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        // The base class goes first, since the tests take their file paths from it. A fatal
        // failure in SetUp keeps the test body from running.
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
    }
    LoopbackHttpServer server;
};

TEST_F(NsvcHttpTest, BinaryKeepsEveryByteTheTextFetchCutsAtItsNul) {
    // The s suffix keeps the literal's full 16 bytes. Built from a plain char pointer, the string
    // would end at the first NUL, after "head".
    std::string bytes = "head\0\x01\xFF\r\n\x1A tail\0"s;
    // 13 is odd, so i * 13 runs through all 256 byte values in every 256 steps. The body grows to
    // 30016 bytes, more than one piece of 20000. The text fetch keeps "head" from the first piece
    // and 240 bytes from the second, up to the NUL at offset 20240: 244 bytes in all.
    for (int i = 0; i < 30000; ++i) bytes += static_cast<char>(i * 13);
    server.Answer("/file", Page(200, bytes));
    const std::string url = server.Url("/file");
    const std::string out = File("out.bin");
    struct {
        const char* name;
        std::vector<std::string> args;
        std::string stdoutBytes;
        std::string fileBytes; ///< "" : no file is left
    } cases[] = {
        {"the text fetch", {"http", "get", url}, TextFetchOf(bytes), ""},
        {"--binary", {"http", "get", "--binary", url}, bytes, ""},
        {"--out", {"http", "get", "--out", out, url}, "", bytes},
        {"--binary --out after the URL",
         {"http", "get", url, "--binary", "--out=" + out},
         "",
         bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. A file left by an earlier case would make a later one look as
        // if it had written it, or fail a case that expects none.
        std::remove(out.c_str());
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.stdoutBytes);
        bool ok = false;
        std::string written = nsvc::test::ReadFileBytes(out, &ok);
        EXPECT_EQ(ok, !c.fileBytes.empty());
        EXPECT_EQ(written, c.fileBytes);
        // Only stderr is searched, because the body on stdout holds carriage returns of its own.
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line off a terminal";
    }
}

TEST_F(NsvcHttpTest, AFailedBinaryFetchLeavesNoFileAndSaysWhy) {
    server.Answer("/gone", Page(404, "not here"));
    // Nine bytes arrive before the connection ends short of the 1000 announced, so the fetch fails
    // after part of the body has come. The file must be absent even then.
    HttpAnswer cut;
    cut.hostile = HttpAnswer::Hostile::ShortBody;
    cut.body = "only part";
    cut.announcedLength = 1000;
    server.Answer("/cut", cut);
    const std::string out = File("out.bin");
    struct {
        const char* name;
        std::vector<std::string> args;
        const char* errStart;
    } cases[] = {
        {"404",
         {"http", "get", "--out", out, server.Url("/gone")},
         "nsvc http: HttpGet result -1 (failed: the server answered 404 Not Found"},
        {"a body cut off",
         {"http", "get", "--out", out, server.Url("/cut")},
         "nsvc http: HttpGet result 2 ("},
        {"a file that cannot be made",
         {"http", "get", "--out", Dir() + "/no/such/folder/x", server.Url("/cut")},
         "nsvc http: cannot write '"},
        {"an empty --out",
         {"http", "get", "--out=", server.Url("/cut")},
         "nsvc http: option --out needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = Nsvc(c.args);
        EXPECT_NE(r.exitCode, 0);
        // rfind from position 0 can match only at the start, so this is a prefix test. The rest of
        // the message may vary, and a failure prints it whole.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        EXPECT_FALSE(nsvc::test::Exists(out));
    }
}

TEST_F(NsvcHttpTest, OnATerminalTheBytesReceivedAreShownAndClearedAtTheEnd) {
    if (nsvc::test::OnWindows())
        GTEST_SKIP() << "no pseudo-terminal for a Windows program under Wine";
    if (!nsvc::test::Exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
    server.Answer("/slow", SlowBody());
    const std::string out = File("slow.bin");
    // script hands this string to a shell, so the output path is quoted against spaces.
    const std::string command =
        HelperProgram("nsvc") + " http get --out '" + out + "' " + server.Url("/slow");
    auto started = std::chrono::steady_clock::now();
    // With -e script returns the command's own exit code, which the ASSERT below relies on. With
    // -q it adds no start and end notices to the captured output, and /dev/null takes the
    // typescript.
    ChildResult r =
        RunChild("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, {}, 60000);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(nsvc::test::ReadFileBytes(out), std::string(60000, 'd'));
    // Everything the terminal got: the notice, then the line rewritten in place.
    const std::string& tty = r.out;
    // The body goes to the file, so the terminal gets only the program's messages and can be
    // searched as text.
    EXPECT_NE(tty.find("nsvc: waiting for " + server.Url("/slow")), std::string::npos) << tty;
    EXPECT_NE(tty.find(" of 60000 bytes received ("), std::string::npos) << tty;
    size_t redraws = Count(tty, "\rnsvc: ");
    EXPECT_GE(redraws, 2u) << tty;
    // The time covers the child's whole run, so the limit is on the generous side. A run of 2.6 s
    // allows 10 + 2 = 12 redraws.
    EXPECT_LE(redraws, static_cast<size_t>(seconds * 4) + 2) << "at most four redraws a second";
    size_t last = tty.rfind("\rnsvc: ");
    ASSERT_NE(last, std::string::npos);
    // The clearing is a carriage return, spaces over the old text, and a carriage return that
    // brings the cursor back. The first of them is the next '\r' after the last redraw.
    size_t cleared = tty.find('\r', last + 1);
    ASSERT_NE(cleared, std::string::npos) << "the line is cleared at the end";
    // Subtracting 2 leaves out the '\r' at cleared and the final one. With 100 bytes in all and
    // cleared at 59, the 39 bytes from 60 to 98 must be spaces, and byte 99 is the last '\r'.
    EXPECT_EQ(tty.substr(cleared + 1, tty.size() - cleared - 2),
              std::string(tty.size() - cleared - 2, ' '));
    EXPECT_EQ(tty.back(), '\r');
}

} // namespace
