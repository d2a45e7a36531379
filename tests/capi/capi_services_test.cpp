// The C interface's calls that need a partner a C program cannot start itself: HttpGet and
// SyncTime against a real loopback server, and ViewInBrowser with a real child as the browser.
#include <nativesvc/nativesvc.h>

#include <gtest/gtest.h>

#include <string>

#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/httpserver.h"
#include "support/launchchild.h"
#include "support/registry_sandbox.h"
#include "support/tempdir.h"

using namespace nsvc::test;

namespace {

/// An nsvc_text owned for one test.
struct Text {
    Text() : t(nsvc_text_new()) {}
    ~Text() { nsvc_text_free(t); }
    std::string Str() const { return std::string(nsvc_text_data(t), nsvc_text_length(t)); }
    nsvc_text* t;
};

class CapiHttpTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", 5000);
        WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 5000);
    }
    std::string Url(const char* path) const { return "http://" + server.Host() + path; }
    LoopbackHttpServer server;
};

TEST_F(CapiHttpTest, BodiesOfAnySizeLandInTheLibraryText) {
    HttpAnswer big;
    big.body = "0123456789abcdef";
    big.bodySize = 3 * 1024 * 1024 + 5; // far beyond any caller buffer a C host would size
    server.Answer("/big", big);
    server.Answer("/small", HttpAnswer{200, "", {}, "hello"});
    Text body;
    ASSERT_EQ(nsvc_text_assign(body.t, "kept:"), 0);
    EXPECT_EQ(nsvc_http_get(Url("/small").c_str(), body.t), 0);
    EXPECT_EQ(body.Str(), "kept:hello"); // appended, as the client appends to its CTxt
    ASSERT_EQ(nsvc_text_clear(body.t), 0);
    EXPECT_EQ(nsvc_http_get(Url("/big").c_str(), body.t), 0);
    ASSERT_EQ(nsvc_text_length(body.t), static_cast<int32_t>(big.bodySize));
    EXPECT_EQ(body.Str().substr(0, 20), "0123456789abcdef0123");
}

TEST_F(CapiHttpTest, ResultsAndMarkerLinesAreTheClients) {
    server.Answer("/missing", HttpAnswer{404, "", {}, "gone"});
    HttpAnswer moved{302, "", {"Location: " + Url("/teapot")}, ""};
    server.Answer("/moved", moved);
    server.Answer("/teapot", HttpAnswer{418, "", {}, "no"});
    Text body;
    EXPECT_EQ(nsvc_http_get(Url("/missing").c_str(), body.t), -1);
    EXPECT_EQ(body.Str(), "");
    EXPECT_EQ(nsvc_http_get(Url("/moved").c_str(), body.t), 2);
    EXPECT_EQ(body.Str(), "*ERR:HTTPSTATUS:418\r\n");
}

TEST_F(CapiHttpTest, SyncTimeReadsTheTimePage) {
    server.Answer("/New_York",
                  HttpAnswer{200,
                             "",
                             {},
                             "<html>\r\n" + ClockPageLine("10:42:07", "Monday, January 5, 2024") +
                                 "\r\n</html>\r\n"});
    WriteSetting("INTERNET", "TimeHost", server.Host().c_str());
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", 5000);
    nsvc_datetime value{};
    Text message;
    EXPECT_EQ(nsvc_clock_sync_time(&value, message.t, 0), 0);
    EXPECT_EQ(message.Str(), "20240105 10:42:07");
    EXPECT_EQ(nsvc_datetime_date_as_int(&value, 0), 20240105);
    EXPECT_EQ(nsvc_datetime_time_as_int(&value), 104207);
}

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

TEST(CapiLaunchTest, ViewInBrowserStartsTheRegisteredBrowser) {
    TempDir dir;
    PrivateRegistry registry;
    const char* handlerKey = "Software\\Classes\\http\\shell\\open\\command";
    std::string marker = dir.File("browser-marker");
    // The launch child as the http handler, written the way a handler is (backslashes).
    std::string handler = Concat({Quoted(Backslashed(LaunchChildPath())), " --marker ",
                                  Quoted(Backslashed(marker)), " \"%1\""});
    ASSERT_EQ(SetTextValue(HKEY_LOCAL_MACHINE, handlerKey, "", handler.c_str(), KEY_WOW64_32KEY),
              0);
    EXPECT_EQ(nsvc_launch_view_in_browser("http://127.0.0.1/page", 1), 0);
    ChildMarker seen;
    EXPECT_TRUE(ReadChildMarker(marker, seen, 20000));
    ASSERT_FALSE(seen.args.empty());
    EXPECT_EQ(seen.args.back(), "http://127.0.0.1/page");
    DeleteKeys(HKEY_LOCAL_MACHINE, {handlerKey}, "Software\\Classes", KEY_WOW64_32KEY);
    WriteSetting("INTERNET", "Browser", nullptr);
}

// The C program's store cases, in a child started with the store in use (the library reads
// its options when it is loaded).
TEST(CapiStoreTest, StoreHandlesCrossTheInterfaceWhole) {
    PrivateRegistry registry;
    TempDir dir;
    const char* options = "Software\\QMT\\RDB";
    ASSERT_EQ(SetTextValue(HKEY_LOCAL_MACHINE, options, "RDBUse", "1", KEY_WOW64_32KEY), 0);
    ChildResult child = RunChild(HelperProgram("capi_cases"), {"--store"},
                                 {"NATIVESVC_STORE_FILE=" + dir.File("store/RDB.dat")});
    DeleteKeys(HKEY_LOCAL_MACHINE, {options}, "Software\\QMT", KEY_WOW64_32KEY);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("store cases: 0 failed checks"), std::string::npos) << child.out;
}

} // namespace
