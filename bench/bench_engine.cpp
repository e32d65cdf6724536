// One savings-clock tick on this machine's real process list, with five never-shut-down
// names that no process bears, beside one scan of that list by the process test; and
// saving and loading the settings file. Runs in a temporary home so nothing of the
// user's is touched.
#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "engine/win32/Win32IsRunningProcess.h"

#include "TemporaryHome.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

SvEngine *engine = nullptr;

int processCount()
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toInt(&number);
        count += number ? 1 : 0;
    }
    return count;
}

void BM_StatCalcTick(benchmark::State &state)
{
    engine->setNoShutdownIf(
        state.range(0)
            ? QStringLiteral("nosuch1.exe, nosuch2.exe, nosuch3.exe, nosuch4.exe, nosuch5.exe")
            : QString());
    StatCalc calc;
    calc.start(engine);
    calc.setMonitorOffSeconds(300);
    calc.setDiskOffSeconds(900);
    calc.setPCOffSeconds(0);
    for (auto _ : state)
        calc.onOneSecondTimeout();
    state.counters["processes"] = processCount();
}
// With the five names, and with none for comparison.
BENCHMARK(BM_StatCalcTick)->Arg(5)->Arg(0)->Unit(benchmark::kMillisecond);

// The yardstick for the tick with five names: the process test's one pass over
// every process, for a name that none bears.
void BM_OneProcessScan(benchmark::State &state)
{
    Win32IsRunningProcess test;
    DWORD id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(test.isRunning("nosuch1.exe", &id));
    state.counters["processes"] = processCount();
}
BENCHMARK(BM_OneProcessScan)->Unit(benchmark::kMillisecond);

void BM_SaveSettings(benchmark::State &state)
{
    for (auto _ : state)
        engine->saveSettings();
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

// Loading applies the stored times, so each load also writes the power scheme.
void BM_LoadSettings(benchmark::State &state)
{
    engine->saveSettings();
    for (auto _ : state)
        engine->loadSettings();
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    TemporaryHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);

    SvEngine local;
    engine = &local;
    if (!local.initialise())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    local.uninitialise(false);
    return 0;
}
