// Loading and saving a settings file with many per-user entries, beside a plain
// QDomDocument::setContent of the same decoded XML, the least any load must spend.
// Runs in a temporary home so nothing of the user's is touched.
#include "engine/SvEngine.h"

#include "TemporaryHome.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QString filePath()
{
    return QDir::homePath() + QStringLiteral("/.Solvane/userData.dat");
}

// Every user has both entries, as after an upload; every tenth name has a blank and an at
// sign, so it is written escaped. Plain setters only: saving needs no power scheme.
void fill(SvEngine &engine, int users)
{
    for (int i = 0; i < users; ++i) {
        const QString name = i % 10 ? QStringLiteral("user%1").arg(i)
                                    : QStringLiteral("user %1@mail.example").arg(i);
        engine.setLastSentStats(name, i * 0.125);
        engine.setLastSentStatsTime(name, QStringLiteral("Mon Jan 5 10:00:00 2009"));
    }
}

void writeFile(int users)
{
    SvEngine engine;
    fill(engine, users);
    engine.saveSettings();
}

QByteArray decodedFile()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromBase64(file.readAll());
}

void count(benchmark::State &state, const SvEngine &engine)
{
    state.counters["users"] = double(engine.getLastSentStatsMap().size());
    state.counters["bytes"] = double(decodedFile().size());
}

void BM_SetContentFloor(benchmark::State &state)
{
    writeFile(int(state.range(0)));
    const QByteArray xml = decodedFile();
    for (auto _ : state) {
        QDomDocument document;
        if (!document.setContent(xml, false))
            state.SkipWithError("the file does not parse");
    }
    state.counters["bytes"] = double(xml.size());
}

// Start-up's load into an engine that holds no users yet: read, decode, parse, hand every
// value to the engine (the stored times write its power scheme).
void BM_LoadSettings(benchmark::State &state)
{
    QFile::remove(filePath());
    SvEngine engine;
    if (!engine.initialise()) {
        state.SkipWithError("the engine does not start");
        return;
    }
    writeFile(int(state.range(0)));
    for (auto _ : state)
        engine.loadSettings();
    count(state, engine);
    if (engine.getLastSentStatsTimeMap().size() != qsizetype(state.range(0)))
        state.SkipWithError("users lost on loading");
    engine.uninitialise(false);
}

void BM_SaveSettings(benchmark::State &state)
{
    SvEngine engine;
    fill(engine, int(state.range(0)));
    for (auto _ : state)
        engine.saveSettings();
    count(state, engine);
}

// The sizes side by side: each load and save against the floor of the same size.
BENCHMARK(BM_SetContentFloor)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSettings)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettings)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TemporaryHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
