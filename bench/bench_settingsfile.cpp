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

// An engine of its own for each size, since nothing takes entries out of its maps. Every
// user has both entries, as after an upload; every tenth name has a blank and an at sign,
// so it is written escaped. The file is saved once before the timing starts.
struct Users
{
    explicit Users(benchmark::State &state)
    {
        // Starting loads the file, so the previous size's file goes first.
        QFile::remove(filePath());
        if (!engine.initialise())
            state.SkipWithError("the engine does not start");
        engine.setDefaults();
        for (int i = 0; i < state.range(0); ++i) {
            const QString name = i % 10 ? QStringLiteral("user%1").arg(i)
                                        : QStringLiteral("user %1@mail.example").arg(i);
            engine.setLastSentStats(name, i * 0.125);
            engine.setLastSentStatsTime(name, QStringLiteral("Mon Jan 5 10:00:00 2009"));
        }
        engine.saveSettings();
    }
    ~Users() { engine.uninitialise(false); }
    SvEngine engine;
};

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
    Users users(state);
    const QByteArray xml = decodedFile();
    for (auto _ : state) {
        QDomDocument document;
        if (!document.setContent(xml, false))
            state.SkipWithError("the file does not parse");
    }
    count(state, users.engine);
}

// Start-up's load: read, decode, parse, hand every value to the engine.
void BM_LoadSettings(benchmark::State &state)
{
    Users users(state);
    for (auto _ : state)
        users.engine.loadSettings();
    count(state, users.engine);
    if (users.engine.getLastSentStatsTimeMap().size() != qsizetype(state.range(0)))
        state.SkipWithError("users lost on loading");
}

void BM_SaveSettings(benchmark::State &state)
{
    Users users(state);
    for (auto _ : state)
        users.engine.saveSettings();
    count(state, users.engine);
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
