#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SvEngine;

double kWhToTrees(double kWh);
double kWhToOil(double kWh);
// A figure of a server reply or the settings file: text that is no finite number reads as 0.
double readFigure(const QString &text);
// A kWh total as a server reply or the settings file gives it. Text that is no finite number,
// and a figure of 5e24 or more in magnitude, reads as 0: an upload sends the difference of
// two totals in at most 39 characters of "%0.12f", which fits while both stay below that.
double readKWh(const QString &text);

// The savings clock: once a second turns the user's idle time into saved energy, and
// records the moment, saves and shuts down when the idle time reaches the PC-off time.
class StatCalc : public QObject
{
    Q_OBJECT

public:
    StatCalc();
    ~StatCalc() override;

    void start(SvEngine *engine);
    void setMonitorOffSeconds(int seconds);
    void setDiskOffSeconds(int seconds);
    void setPCOffSeconds(int seconds);

public slots:
    void onOneSecondTimeout();

private:
    QTimer timer;
    SvEngine *engine;
    int monitorOffSeconds;
    int diskOffSeconds;
    int pcOffSeconds;
};
