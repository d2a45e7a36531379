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
#include "support/platform_info.h"
#include "support/tempdir.h"
#include <nativesvc/settings.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace nsvc::test {
namespace {

using Clock = std::chrono::steady_clock;

struct CText; // nsvc_text of the C interface, only ever held by pointer here
using TextNewFn = CText* (*)();
using TextFreeFn = void (*)(CText*);
using TextDataFn = const char* (*)(const CText*);
using HttpGetFn = int32_t (*)(const char*, CText*);

constexpr int kConnectMs = 500;

#if defined(_WIN32)
const char* const kLibraryName = "nativesvc.dll";
void* Load(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}
void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
bool Unload(void* library) {
    return FreeLibrary(static_cast<HMODULE>(library)) != FALSE;
}
bool StillLoaded() {
    return GetModuleHandleA(kLibraryName) != nullptr;
}
#else
const char* const kLibraryName = "libnativesvc.so";
void* Load(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* Symbol(void* library, const char* name) {
    return dlsym(library, name);
}
bool Unload(void* library) {
    return dlclose(library) == 0;
}
bool StillLoaded() {
    void* again = dlopen((ProgramFolder() + "/" + kLibraryName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again != nullptr) dlclose(again);
    return again != nullptr;
}
#endif

TEST(SendAfterUnloadTest, AnAbandonedSendRunsNothingOfTheUnloadedLibrary) {
    if (!OnWindows()) GTEST_SKIP() << "only WinINet leaves a send behind on a thread of its own";
    auto queue = std::make_unique<FullAcceptQueue>();
    ASSERT_TRUE(queue->Ok()) << "the accept queue could not be filled";
    WriteSettingInt("INTERNET", "ConnectTimeoutMs", kConnectMs);
    WriteSettingInt("INTERNET", "HeaderTimeoutMs", kConnectMs);

    void* library = Load(ProgramFolder() + "/" + kLibraryName);
    ASSERT_NE(library, nullptr);
    auto textNew = reinterpret_cast<TextNewFn>(Symbol(library, "nsvc_text_new"));
    auto textFree = reinterpret_cast<TextFreeFn>(Symbol(library, "nsvc_text_free"));
    auto textData = reinterpret_cast<TextDataFn>(Symbol(library, "nsvc_text_data"));
    auto httpGet = reinterpret_cast<HttpGetFn>(Symbol(library, "nsvc_http_get"));
    ASSERT_TRUE(textNew && textFree && textData && httpGet);
    CText* text = textNew();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(httpGet(queue->Url("/late").c_str(), text), 2);
    EXPECT_EQ(std::string(textData(text)).substr(0, 11), "*ERR:12002:");
    textFree(text);
    ASSERT_TRUE(Unload(library));

    // The listener goes: the abandoned send fails now, and one that returned into unmapped code
    // would take the process down here.
    queue.reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto gone = Clock::now() + std::chrono::seconds(20);
    while (StillLoaded() && Clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(StillLoaded()) << "the library stayed loaded after its send ended";
    WriteSetting("INTERNET", "HeaderTimeoutMs", nullptr);
    WriteSetting("INTERNET", "ConnectTimeoutMs", nullptr);
}

} // namespace
} // namespace nsvc::test
