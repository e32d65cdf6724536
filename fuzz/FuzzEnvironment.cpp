/*
 * Prepares a fuzzing process once, then gives each input a known machine. `start` makes a
 * throwaway home under TMPDIR, points HOME and the XDG folders there and builds an offscreen
 * QApplication. It also sets message boxes to answer at once and keeps the simulated Windows state
 * in memory. `freshMachine` resets that simulation to one active power scheme. The settings
 * helpers keep the file base64-encoded under the temporary home, `checkFigures` rejects non-finite
 * engine figures, and `fail` ends the run as a finding.
 */
#include "FuzzEnvironment.h"

#include "engine/SvEngine.h"
#include "skin/DialogSeam.h"
#include "winapi/sim.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FuzzEnvironment {

namespace {

// Empty until `start` makes the folder, so `removeHome` does nothing before then.
QString home;

void removeHome()
{
    if (!home.isEmpty())
        QDir(home).removeRecursively();
}

QString settingsPath()
{
    // Follows HOME as `start` set it, so the file lies inside the temporary home.
    return QDir::homePath() + QStringLiteral("/.Solvane/userData.dat");
}

void start()
{
    const QByteArray tmp =
        qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    // mkdtemp replaces the trailing six X's in place, so `pattern` then holds the created folder's
    // path.
    QByteArray pattern = tmp + "/solvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        fail("cannot make a home folder under $TMPDIR");
    home = QString::fromLocal8Bit(pattern);
    // Runs only at a normal exit; the std::abort in `fail` skips it and leaves the folder behind.
    std::atexit(removeHome);
    for (const char *dir : {"config", "data", "cache", "runtime"})
        QDir(home).mkdir(QLatin1String(dir));
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before the QApplication below is made, so Qt's paths and platform plugin see them.
    qputenv("HOME", pattern);
    qputenv("XDG_CONFIG_HOME", pattern + "/config");
    qputenv("XDG_DATA_HOME", pattern + "/data");
    qputenv("XDG_CACHE_HOME", pattern + "/cache");
    qputenv("XDG_RUNTIME_DIR", pattern + "/runtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);

    // Static: QApplication keeps references to argc and argv, so they must outlive this function.
    static int argc = 1;
    static char name[] = "solvane-fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);

    // A message box would wait for a click; this way it returns, and the program's exit
    // after the power error ends the run as a finding.
    DialogSeam::setAnswer(0);
    sim::enable();
    sim::keepStateInMemory(true);
}

} // namespace

void freshMachine()
{
    sim::reset();
    // A fixed identifier, so every input meets the same user scheme, the only one and the active
    // one.
    const GUID user = sim::guid("5b1e2a8c-3d4f-4a6b-9c8d-7e6f5a4b3c2d");
    sim::setPowerSchemes({sim::makePowerScheme(user, u"Home/Office Desk", 0, 0, 0, 0)}, user);
}

void writeSettingsFile(const QByteArray &document)
{
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Solvane"));
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the settings file");
    // Stored encoded; `readSettingsFile` decodes it, so callers deal with the plain document.
    file.write(document.toBase64());
}

QByteArray readSettingsFile()
{
    QFile file(settingsPath());
    // A missing or unreadable file gives an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromBase64(file.readAll());
}

void removeSettingsFile()
{
    QFile::remove(settingsPath());
}

void checkFigures(const SvEngine &engine)
{
    const double figures[] = {engine.getPowerSaved(),   engine.getTreesSaved(),
                              engine.getOilSaved(),     engine.getLastLocalStats(),
                              engine.getAccountPower(), engine.getAccountTrees(),
                              engine.getAccountOil()};
    // Any NaN or infinity aborts the run.
    for (double figure : figures) {
        if (!std::isfinite(figure))
            fail("a figure that is no finite number reached the engine");
    }
    for (double figure : engine.getLastSentStatsMap()) {
        if (!std::isfinite(figure))
            fail("a per-user figure that is no finite number reached the engine");
    }
}

void fail(const char *what)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what);
    std::fflush(stderr);
    // The abort makes the fuzzer record the input as a crash.
    std::abort();
}

} // namespace FuzzEnvironment

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Runs once before the first input.
    FuzzEnvironment::start();
    return 0;
}
