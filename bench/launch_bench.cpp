// FileLaunch against the bare process calls: a start with waiting ("<!") against posix_spawn
// and waitpid of the same shell command, and against polling the exit status every 100 ms (how
// waiting was first written); a start without waiting ("!") against a bare spawn and reap.
// Before timing, each way must give the same exit code for the same command.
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
char kExit3[] = "exit 3"; // the command every waiting case runs: its exit code shows
char kTrue[] = "/bin/true";

pid_t SpawnShellExit3() {
    char* argv[] = {kShell, kDashC, kExit3, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kShell, nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SpawnWaitpid() {
    int status = 0;
    waitpid(SpawnShellExit3(), &status, 0);
    return ExitCodeOf(status);
}

int SpawnPoll100ms() {
    pid_t pid = SpawnShellExit3();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ExitCodeOf(status);
}

// A start without waiting: 1 when started, as FileLaunch gives.
int SpawnReap() {
    char* argv[] = {kTrue, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kTrue, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return 1;
}

void WaitExit_Ours(benchmark::State& state) {
    for (auto _ : state)
        if (FileLaunch("<!exit 3", 0) != 3) state.SkipWithError("the command did not exit 3");
}

void WaitExit_SpawnWaitpid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SpawnWaitpid());
}

void WaitExit_Poll100ms(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SpawnPoll100ms());
}

void StartDetached_Ours(benchmark::State& state) {
    for (auto _ : state)
        if (FileLaunch("!/bin/true", 0) != 1) state.SkipWithError("the command did not start");
}

void StartDetached_SpawnReap(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SpawnReap());
}

void CheckAll() {
    int ours = FileLaunch("<!exit 3", 0);
    nsvc::bench::Agree("wait_exit", "spawn_waitpid", ours, SpawnWaitpid());
    nsvc::bench::Agree("wait_exit", "poll_100ms", ours, SpawnPoll100ms());
    nsvc::bench::Agree("start_detached", "spawn_reap", FileLaunch("!/bin/true", 0), SpawnReap());
}

} // namespace

BENCHMARK(WaitExit_Ours)->Name("wait_exit/ours");
BENCHMARK(WaitExit_SpawnWaitpid)->Name("wait_exit/spawn_waitpid");
BENCHMARK(WaitExit_Poll100ms)->Name("wait_exit/poll_100ms");
BENCHMARK(StartDetached_Ours)->Name("start_detached/ours");
BENCHMARK(StartDetached_SpawnReap)->Name("start_detached/spawn_reap");

int main(int argc, char** argv) {
    CheckAll();
    return nsvc::bench::RunWithRatios(argc, argv);
}
