// The shared library unloaded while a send it abandoned is still under way: a request to a
// listener whose accept queue is full leaves its send behind at the connect time-out (under
// Wine it goes on inside WinINet), the library is unloaded, and then the listener goes, which
// ends that send. Nothing of the library may run once it is unmapped: the process must live on,
// and the library must go once the send has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/httpserver.h"
#include "support/loadlibrary.h"
#include "support/platform_info.h"
#include "support/tempdir.h"
#include <nativesvc/settings.h>

namespace nsvc::test {
namespace {

using Clock = std::chrono::steady_clock;

struct CText; // nsvc_text of the C interface, only ever held by pointer here
using TextNewFn = CText* (*)();
using TextFreeFn = void (*)(CText*);
using TextDataFn = const char* (*)(const CText*);
using HttpGetFn = int32_t (*)(const char*, CText*);

constexpr int kConnectMs = 500;

TEST(SendAfterUnloadTest, AnAbandonedSendRunsNothingOfTheUnloadedLibrary) {
    if (!OnWindows()) GTEST_SKIP() << "only WinINet leaves a send behind on a thread of its own";
    auto queue = std::make_unique<FullAcceptQueue>();
    ASSERT_TRUE(queue->Ok()) << "the accept queue could not be filled";
    WriteSettingInt("INTERNET", "ConnectTimeoutMs", kConnectMs);
    WriteSettingInt("INTERNET", "HeaderTimeoutMs", kConnectMs);

    void* library = LoadSharedLibrary(ProgramFolder() + "/" + SharedLibraryName());
    ASSERT_NE(library, nullptr);
    auto textNew = reinterpret_cast<TextNewFn>(SharedLibrarySymbol(library, "nsvc_text_new"));
    auto textFree = reinterpret_cast<TextFreeFn>(SharedLibrarySymbol(library, "nsvc_text_free"));
    auto textData = reinterpret_cast<TextDataFn>(SharedLibrarySymbol(library, "nsvc_text_data"));
    auto httpGet = reinterpret_cast<HttpGetFn>(SharedLibrarySymbol(library, "nsvc_http_get"));
    ASSERT_TRUE(textNew && textFree && textData && httpGet);
    CText* text = textNew();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(httpGet(queue->Url("/late").c_str(), text), 2);
    EXPECT_EQ(std::string(textData(text)).substr(0, 11), "*ERR:12002:");
    textFree(text);
    ASSERT_TRUE(UnloadSharedLibrary(library));

    // The listener goes: the abandoned send fails now, and one that returned into unmapped code
    // would take the process down here.
    queue.reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto gone = Clock::now() + std::chrono::seconds(20);
    while (SharedLibraryLoaded() && Clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(SharedLibraryLoaded()) << "the library stayed loaded after its send ended";
    WriteSetting("INTERNET", "HeaderTimeoutMs", nullptr);
    WriteSetting("INTERNET", "ConnectTimeoutMs", nullptr);
}

} // namespace
} // namespace nsvc::test
