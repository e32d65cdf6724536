#include "engine/DeviceTables.h"

#include <benchmark/benchmark.h>

namespace {

// Processor texts that no specific row takes, so every row is tried and the
// catch-all row answers. The last one carries the literals of rows 1 to 8 in
// order, so those rows must run their expressions too.
const char *const fallingTexts[] = {
    "Intel(R) Core(TM) i9-14900K CPU @ 3.20GHz Pentium",
    "AMD Ryzen 9 7950X 16-Core Processor",
    "Pentium  III 600 700 733 850 866 1000 1266 MHz",
};

} // namespace

// Filling the tables runs once per process, during static initialisation.
static void BM_DeviceTablesFill(benchmark::State &state)
{
    for (auto _ : state) {
        DeviceTables tables;
        tables.fill();
        benchmark::DoNotOptimize(tables.cpu()->rowCount());
    }
}
BENCHMARK(BM_DeviceTablesFill)->Unit(benchmark::kMillisecond);

static void BM_CpuLookupWorstCase(benchmark::State &state)
{
    DeviceTables tables;
    tables.fill();
    const QString text = QString::fromLatin1(fallingTexts[state.range(0)]);
    int low = 0;
    int high = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.cpu()->lookup(text, &low, &high));
    if (low != 45)
        state.SkipWithError("text did not fall to the last row");
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_CpuLookupWorstCase)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same lookups on freshly filled tables: the one detection at start-up,
// which also compiles the expressions it runs.
static void BM_CpuLookupFirstCall(benchmark::State &state)
{
    const QString text = QString::fromLatin1(fallingTexts[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        auto *tables = new DeviceTables;
        tables->fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tables->cpu()->lookup(text));
        state.PauseTiming();
        delete tables;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CpuLookupFirstCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
