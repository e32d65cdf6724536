#pragma once

#include <QObject>
#include <QTimer>

class SvEngine;

double kWhToTrees(double kWh);
double kWhToOil(double kWh);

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
