#include "engine/StatCalc.h"

#include "engine/Clock.h"
#include "engine/SvEngine.h"
#include "engine/win32/Win32Shutdown.h"

#include <cmath>

double kWhToTrees(double kWh)
{
    return kWh * 0.053;
}

double kWhToOil(double kWh)
{
    return kWh * 0.48;
}

QString figureText(double value)
{
    // QString::number ignores the locale.
    return QString::number(value, 'g', 12);
}

double readFigure(const QString &text)
{
    // "nan" and "inf" are no numbers here; text that is no number converts to 0.
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

double readKWh(const QString &text)
{
    // Below 5e24 each, two totals differ by less than 1e25: 25 digits before the point, a
    // sign, the point and 12 decimals. Rounding to 12 digits keeps the order of figures and
    // leaves 5e24 as it is, so a figure whose written form is below the limit is below it too.
    const double value = readFigure(text);
    return std::fabs(readFigure(figureText(value))) < 5e24 ? value : 0.0;
}

StatCalc::StatCalc() : engine(nullptr), monitorOffSeconds(0), diskOffSeconds(0), pcOffSeconds(0)
{
    // Once for the clock's life: a later start only starts the timer again.
    connect(&timer, SIGNAL(timeout()), this, SLOT(onOneSecondTimeout()));
}

StatCalc::~StatCalc() {}

void StatCalc::start(SvEngine *owner)
{
    engine = owner;
    timer.start(1000);
}

void StatCalc::setMonitorOffSeconds(int seconds)
{
    monitorOffSeconds = seconds;
}

void StatCalc::setDiskOffSeconds(int seconds)
{
    diskOffSeconds = seconds;
}

void StatCalc::setPCOffSeconds(int seconds)
{
    pcOffSeconds = seconds;
}

void StatCalc::onOneSecondTimeout()
{
    engine->checkNoShutdown();
    const int idle = engine->powerSettings.getIdleSeconds();
    double kW = 0.0;

    if (idle >= diskOffSeconds && diskOffSeconds != 0 && engine->hwInfo.isDiskOff())
        kW = (engine->hwInfo.diskWatts(false) - engine->hwInfo.diskWatts(true)) / 1000.0;
    if (idle >= monitorOffSeconds && monitorOffSeconds != 0)
        kW += (engine->hwInfo.monitorWatts(false) - engine->hwInfo.monitorWatts(true)) / 1000.0;

    const QDateTime lastShutdown = engine->getLastShutdown();
    const QDateTime now = Clock::currentDateTime();

    if (lastShutdown.isValid() && idle < pcOffSeconds && pcOffSeconds != 0) {
        // 64-bit: a PC that was off for months overflows a 32-bit product.
        const qint64 seconds = lastShutdown.secsTo(now);
        kW += double(seconds * qint64(engine->getTotalWatts())) / 1000.0;
        engine->setLastShutdown(QDateTime());
    }

    // Once the user's own scheme is back in force, the PC is the user's to switch off.
    if (idle >= pcOffSeconds && pcOffSeconds != 0 && !lastShutdown.isValid() &&
        engine->getPCOffController()->getAppliedTime(true) != 0 && !engine->restored) {
        engine->setLastShutdown(now);
        engine->saveSettings();
        if (engine->isShutdownAction())
            Win32Shutdown::shutDown();
    }

    const double powerSaved = engine->getPowerSaved() + kW / 60.0 / 60.0;
    engine->setPowerSaved(powerSaved);
    engine->setTreesSaved(kWhToTrees(powerSaved));
    engine->setOilSaved(kWhToOil(powerSaved));
}
