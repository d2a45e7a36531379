// FileLaunch against the bare process calls: a start with waiting ("<!") against posix_spawn
// and waitpid of the same shell command, and against polling the exit status every 100 ms (how
// waiting was first written); a start without waiting ("!") against a bare spawn and reap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <nativesvc/launch.h>
#include "ratio_report.h"

extern char** environ;

namespace {

char kShell[] = "/bin/sh";
char kDashC[] = "-c";
char kTrue[] = "/bin/true";

pid_t SpawnShellTrue() {
    char* argv[] = {kShell, kDashC, kTrue, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kShell, nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

void WaitExit_Ours(benchmark::State& state) {
    for (auto _ : state)
        if (FileLaunch("<!/bin/true", 0) != 0) state.SkipWithError("the command did not exit 0");
}

void WaitExit_SpawnWaitpid(benchmark::State& state) {
    for (auto _ : state) {
        int status = 0;
        waitpid(SpawnShellTrue(), &status, 0);
    }
}

void WaitExit_Poll100ms(benchmark::State& state) {
    for (auto _ : state) {
        pid_t pid = SpawnShellTrue();
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void StartDetached_Ours(benchmark::State& state) {
    for (auto _ : state)
        if (FileLaunch("!/bin/true", 0) != 1) state.SkipWithError("the command did not start");
}

void StartDetached_SpawnReap(benchmark::State& state) {
    char* argv[] = {kTrue, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        posix_spawn(&pid, kTrue, nullptr, nullptr, argv, environ);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

} // namespace

BENCHMARK(WaitExit_Ours)->Name("wait_exit/ours");
BENCHMARK(WaitExit_SpawnWaitpid)->Name("wait_exit/spawn_waitpid");
BENCHMARK(WaitExit_Poll100ms)->Name("wait_exit/poll_100ms");
BENCHMARK(StartDetached_Ours)->Name("start_detached/ours");
BENCHMARK(StartDetached_SpawnReap)->Name("start_detached/spawn_reap");

int main(int argc, char** argv) {
    return nsvc::bench::RunWithRatios(argc, argv);
}
