// The process test on this machine's real process list, for a name no process
// has (every process examined), beside the bare cost of reading /proc.
#include "engine/win32/Win32IsRunningProcess.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Short enough for pgrep, which matches at most 15 characters of a name.
const char absentName[] = "svnosuch.exe";

bool isPid(const char *name)
{
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

int processCount()
{
    int n = 0;
    DIR *dir = opendir("/proc");
    while (const dirent *e = readdir(dir))
        n += isPid(e->d_name);
    closedir(dir);
    return n;
}

// The floor: list /proc and read each process's executable link, nothing more.
bool bareProcScan(const char *wanted)
{
    bool found = false;
    DIR *dir = opendir("/proc");
    while (const dirent *e = readdir(dir)) {
        if (!isPid(e->d_name))
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/exe", e->d_name);
        char target[4096];
        const ssize_t n = readlink(path, target, sizeof target - 1);
        if (n < 0)
            continue;
        target[n] = '\0';
        const char *slash = std::strrchr(target, '/');
        found = found || strcasecmp(slash ? slash + 1 : target, wanted) == 0;
    }
    closedir(dir);
    return found;
}

void BM_IsRunning(benchmark::State &state)
{
    Win32IsRunningProcess test;
    DWORD id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(test.isRunning(absentName, &id));
    state.counters["processes"] = processCount();
}
BENCHMARK(BM_IsRunning)->Unit(benchmark::kMicrosecond);

void BM_ProcFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareProcScan(absentName));
    state.counters["processes"] = processCount();
}
BENCHMARK(BM_ProcFloor)->Unit(benchmark::kMicrosecond);

// For comparison: the system's own tool, started as a process each time.
void BM_PgrepX(benchmark::State &state)
{
    char pgrep[] = "pgrep";
    char exact[] = "-x";
    char name[sizeof absentName];
    std::memcpy(name, absentName, sizeof absentName);
    char *argv[] = {pgrep, exact, name, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pgrep", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("pgrep cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_PgrepX)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
